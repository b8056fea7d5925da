#ifndef TIVRO_HOSTLINK_H
#define TIVRO_HOSTLINK_H

// The link back to the host application that renders into the viewer: its
// command port (announced by a render stream; -1 while none is known) and
// the commands sent to it ("fcur", "closeport", "chkeymv").  Commands go to
// the local machine on the port mapped into 10000..65534, one per
// connection, each ended by a NUL; the host replies and closes.

#include <string>

class TIVRO_HostLink
{
public:
    // Adopts a port (1..65535), or forgets it with -1; other values change
    // nothing.  A known port that differs from the new one is first sent
    // "closeport <old>".  The first known port also arranges that the
    // port still known at exit gets its "closeport".
    static void setHostPort(int port);
    static int getHostPort();
    // Sends one command and waits for the reply; true when the exchange
    // succeeded.  False at once when no port is known.
    static bool sendHostCommand(const char *command);
    // The action that sets the host's frame: "fcur <frame>".  False with
    // the message and its detail for the user when it could not be done.
    static bool setHostFrame(int frame, std::string &message, std::string &detail);

private:
    static void exitCallback(void *);
};

#endif
