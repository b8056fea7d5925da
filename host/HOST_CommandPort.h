#ifndef HOST_COMMANDPORT_H
#define HOST_COMMANDPORT_H

// The host application's command port: a TCP server that, per connection,
// reads one command text ended by a NUL (or by the client closing its
// side), runs it, writes the reply and closes the connection.  Commands
// run through runCommand, which subclasses replace; the stand-in knows:
//   ""            an empty reply (clients use it to test the port)
//   echo words    the words and a newline
// and answers anything else with "Unknown command: <word>\n".

#include "UT_WorkBuffer.h"

class UT_NetSocket;

class HOST_CommandPort
{
public:
    // Longest command text accepted; a longer one drops the connection.
    enum { MAX_COMMAND = 1 << 20 };

    HOST_CommandPort();
    virtual ~HOST_CommandPort();

    HOST_CommandPort(const HOST_CommandPort &) = delete;
    HOST_CommandPort &operator=(const HOST_CommandPort &) = delete;

    // Listens on port (0: the system picks one) of the loopback interface,
    // or of bind_address.
    bool open(int port, const char *bind_address = nullptr);
    void close();
    bool isOpen() const { return myServer != nullptr; }
    int getPort() const;

    // Answers one connection, waiting up to timeout_ms for it (negative:
    // without limit).  False when none came or it failed.
    bool serveOne(int timeout_ms);
    // Answers connections until count have been served or none came within
    // timeout_ms; returns the number served.
    int serve(int count, int timeout_ms);

    // Commands answered so far.
    int getCommandCount() const { return myCount; }

protected:
    virtual void runCommand(const char *command, UT_WorkBuffer &reply);

private:
    UT_NetSocket *myServer;
    int myCount;
};

#endif
