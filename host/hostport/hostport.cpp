// hostport: the host stand-in's command port on loopback, for the browser
// components and the companion programs. Prints the port on the first line
// of standard output and serves until it is stopped.

#include "HOST_CommandPort.h"

#include <UT_Exit.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The type a signal handler may write to, and volatile so that the serving loop reads it anew each
// time. Zero means no signal yet.
volatile sig_atomic_t theSignal = 0;

void
onSignal(int sig)
{
    theSignal = sig;
}

void
usage(FILE *fp)
{
    fprintf(fp, "Usage: hostport [-p port] [-l library]...\n"
                "\t-p port     the port to listen on (default: one the system picks)\n"
                "\t-l library  an operator type library that otcontentsave reads\n");
}
}

int
main(int argc, char *argv[])
{
    HOST_CommandPort port;
    int number = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char *a = argv[i];
        if (!strcmp(a, "-h") || !strcmp(a, "--help"))
        {
            usage(stdout);
            return UT_Exit::checkStandardOutput("hostport", 0);
        }
        // An -p or -l at the very end has no value and falls through to the usage text and status
        // 1.
        if ((!strcmp(a, "-p") || !strcmp(a, "-l")) && i + 1 < argc)
        {
            const char *v = argv[++i];
            if (a[1] == 'l')
            {
                port.addLibrary(v);
                continue;
            }
            char *end = nullptr;
            const long n = strtol(v, &end, 10);
            // Zero is allowed and leaves the choice to the system. A number too large for long
            // comes back as the largest long, which the range check refuses.
            if (!*v || *end || n < 0 || n > 65535)
            {
                fprintf(stderr, "hostport: bad port %s\n", v);
                return 1;
            }
            number = (int)n;
            continue;
        }
        usage(stderr);
        return 1;
    }
    if (!port.open(number))
    {
        fprintf(stderr, "hostport: cannot listen on port %d: %s\n", number, strerror(errno));
        return 1;
    }
    // The handlers are in place before the port is printed, so a caller may send a signal as soon
    // as it has read the port.
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // Writing to a connection the client has closed then gives an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    printf("%d\n", port.getPort());
    // Output to a pipe is buffered, and without the flush a waiting reader would not see the port.
    if (fflush(stdout) != 0)
        return 1;
    while (!theSignal)
        port.serveOne(200);
    port.close();
    // The shell's convention for an end by signal: SIGTERM, 15, gives 143.
    return 128 + theSignal;
}
