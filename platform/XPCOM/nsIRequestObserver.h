/*
 * Declares the two callbacks that bracket a request. Only the stop callback carries a status, so
 * that is where an observer learns how it ended.
 */
#ifndef nsIRequestObserver_h
#define nsIRequestObserver_h

#include "nsISupports.h"

class nsIRequest;

// Told when a request starts and stops.
class nsIRequestObserver : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x987e9a5d, 0x7939, 0x4582, {0x85, 0x77, 0x3a, 0x46, 0x84, 0xc2, 0x58, 0x10}})

    virtual nsresult OnStartRequest(nsIRequest *request, nsISupports *context) = 0;
    virtual nsresult OnStopRequest(nsIRequest *request, nsISupports *context, nsresult status) = 0;
};

#endif
