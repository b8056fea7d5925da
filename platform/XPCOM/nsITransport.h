/*
 * Declares a transport that hands out an input stream and reports to an event sink. The queue
 * given along with the sink lets reports be delivered as events on that queue.
 */
#ifndef nsITransport_h
#define nsITransport_h

#include "nsISupports.h"

class nsIInputStream;
class nsITransportEventSink;
class nsIEventQueue;

// Moves a stream's bytes, reporting its status to a sink.
class nsITransport : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x8276b926, 0x0d32, 0x4d6f, {0x89, 0x15, 0xcf, 0x20, 0x80, 0xce, 0x59, 0xea}})

    virtual nsresult SetEventSink(nsITransportEventSink *sink, nsIEventQueue *queue) = 0;
    virtual nsresult OpenInputStream(PRUint32 flags, PRUint32 segmentSize, PRUint32 segmentCount, nsIInputStream **stream) = 0;
};

#endif
