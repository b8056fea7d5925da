#ifndef PORT_CLIENT_H
#define PORT_CLIENT_H

// portcmd: sends command-script commands to a running host application's
// command port and copies the replies to standard output.
//
//   portcmd [-c] [-h host] port_number [command]
//
// Without command words every line of standard input is sent as one
// command (one connection each).  -c then sends an empty command to check
// that the port is still open.

#include <cstdio>

class PORT_Client
{
public:
    // Runs the program once; returns its exit status (0, or 1 for a usage
    // error, a failed exchange or a closed port).
    int run(int argc, char *argv[]);

private:
    void usage(const char *program, FILE *out = stderr);
};

#endif
