#ifndef TRACK_RELAY_H
#define TRACK_RELAY_H

// trackrelay: receives tracker packets over UDP and publishes each as one
// frame of the tracker block (TRACK_Block), keyed by ftok of the file that
// findLegacyFile("gbin") names.
//
//   trackrelay [-b] remoteaddress remoteport localport
//
// Packets are taken only from remoteaddress (from any of its ports).  SIGINT and
// SIGHUP stop the relay (also while no packets arrive); SIGTERM ends it at
// once.  The block is removed on the way out when the relay created it.

#include <netinet/in.h>

class UT_SharedMem;

class TRACK_Relay
{
public:
    TRACK_Relay();
    ~TRACK_Relay();

    TRACK_Relay(const TRACK_Relay &) = delete;
    TRACK_Relay &operator=(const TRACK_Relay &) = delete;

    // Runs the program once; returns its exit status: 0 after SIGINT or
    // SIGHUP, 1 after a bad command line or a failure (SIGTERM ends the
    // process from its handler with status 1).
    int run(int argc, char *argv[]);

private:
    // Orderly end: the block detached, or removed when we made it.
    int end();
    // The orderly end after a failure: the message (prefixed with the
    // program name) on standard error, status 1.
    int fail(const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    // Waits for a packet from the tracker; false once the stop flag is
    // set.  length is -1 after a failed receive (errno kept).
    bool receive(char *buffer, int &length);

    UT_SharedMem *myShm;
    int myRecv;
    int myTracker;
    struct sockaddr_in myRemote;
};

#endif
