/*
 * Turns UDP packets from one tracker into numbered frames of a shared memory block. run() checks
 * the command line, opens its sockets, drops a few warm-up packets, attaches or creates the block,
 * then loops: receive() waits for a datagram, TRACK_Channels updates the values it carries,
 * TRACK_Block publishes them, and the first 96 are printed. The signal handler and the loop share
 * theStop, which receive() polls; theCreated lets the handler remove a segment this process made.
 * Once myShm exists, each return from run() passes through end(), directly or by way of fail().
 */
#include "TRACK_Relay.h"

#include "TRACK_Block.h"
#include "TRACK_Channels.h"
#include "UT_LegacyFile.h"
#include "UT_SharedMem.h"
#include "UT_Signal.h"

#include "UT_Exit.h"
#include "UT_Process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

volatile sig_atomic_t theStop = 0;
// The block this process created, removed by the fatal-signal path.
UT_SharedMem *volatile theCreated = nullptr;

const int theStopSignals[] = {SIGINT, SIGHUP, SIGTERM, 0};
const int theWarmupPackets = 5;
const int thePollMs = 100;

void
stopHandler(UTsignalHandlerArg arg)
{
    theStop = 1;
    // A fatal signal ends the process right after its handlers: remove our
    // segment now (two system calls; the block lock is never held here,
    // those signals are blocked while it is).
    if (UT_Signal::isFatal(arg.getSignal()) && theCreated)
        theCreated->destroy();
}

// A port operand: a whole decimal number from 1 to 65535, used as given
// (in network order) whether or not the services database names it.
bool
parsePort(const char *text, in_port_t &port)
{
    char *end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // An empty text leaves end at text, "80x" leaves it at the x, and a number too long for a long
    // sets errno. With 65536 refused as well, the cast below cannot wrap.
    if (end == text || *end || errno || number < 1 || number > 65535)
        return false;
    port = htons((uint16_t)number);
    return true;
}

// A failed receive is reported; the relay goes on.
void
receiveFailed(int err)
{
    std::fprintf(stderr, "trackrelay: receive from tracker: %s\n", std::strerror(err));
    std::fflush(stderr);
}

void
line(const char *text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

TRACK_Relay::TRACK_Relay() : myShm(nullptr), myRecv(-1), myTracker(-1)
{
    std::memset(&myRemote, 0, sizeof(myRemote));
}

TRACK_Relay::~TRACK_Relay()
{
    if (myRecv >= 0)
        ::close(myRecv);
    if (myTracker >= 0)
        ::close(myTracker);
    delete myShm;
}

int
TRACK_Relay::fail(const char *fmt, ...)
{
    std::fputs("trackrelay: ", stderr);
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    // The caller's strerror(errno) argument was printed above, so whatever end() does to errno
    // cannot alter the message.
    end();
    return 1;
}

int
TRACK_Relay::end()
{
    if (myShm && myShm->isAttached() && !myShm->createdSegment())
    {
        // Someone else's block (perhaps made between our two attempts):
        // leave it, also when the object is destroyed.
        myShm->detach();
        myShm->setSize(0);
    }
    else if (myShm)
        myShm->destroy();
    return 0;
}

bool
TRACK_Relay::receive(char *buffer, int &length)
{
    // A datagram from another address, or an interrupted read, starts the wait over, so the caller
    // sees only tracker packets, a failure or a stop.
    for (;;)
    {
        struct pollfd pfd = {myRecv, POLLIN, 0};
        while (!theStop)
        {
            // The timeout bounds how long a stop can go unseen when its signal lands between the
            // flag test and poll(): about 100 ms. A timeout or EINTR goes back to the test;
            // another error goes on to recvfrom().
            int r = ::poll(&pfd, 1, thePollMs);
            if (r > 0 || (r < 0 && errno != EINTR))
                break;
        }
        if (theStop)
            return false;
        struct sockaddr_in from;
        socklen_t fromlen = sizeof(from);
        ssize_t n = ::recvfrom(myRecv, buffer, TRACK_Channels::MAX_PACKET, 0,
                               (struct sockaddr *)&from, &fromlen);
        if (n < 0)
        {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            // True with length -1 means a failure, not a stop; the caller reads errno next, so no
            // call that changes it may come between.
            length = -1;
            return true;
        }
        // Only the tracker's address counts (from any of its ports).
        if (fromlen < sizeof(from) || from.sin_family != AF_INET ||
            from.sin_addr.s_addr != myRemote.sin_addr.s_addr)
            continue;
        // An empty datagram gives length 0: parse() takes nothing from it, yet it still counts as
        // a frame.
        length = (int)n;
        return true;
    }
}

int
TRACK_Relay::run(int argc, char *argv[])
{
    char packet[2049];
    std::memset(packet, 0, sizeof(packet));

    char *keyfile = findLegacyFile("gbin");
    myShm = new UT_SharedMem(keyfile, 0, 0);
    std::free(keyfile);

    // Looked for before getopt(), whose option string has no h and would report -h as an error.
    // The scan ends at "--", so later words are operands.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
        {
            std::printf("Usage: %s [-b] remoteaddress remoteport localport\n", argv[0]);
            end();
            return UT_Exit::checkStandardOutput("trackrelay", 0);
        }
    bool binary = false;
    int opt;
    ::opterr = 1;
    bool usage = false;
    while ((opt = ::getopt(argc, argv, "b")) != -1)
    {
        if (opt == 'b')
            binary = true;
        else
            usage = true;
    }
    if (usage || argc - ::optind != 3)
    {
        std::fprintf(stderr, "Usage: %s [-b] remoteaddress remoteport localport\n", argv[0]);
        end();
        return 1;
    }
    const char *remote_text = argv[::optind];
    const char *remote_port_text = argv[::optind + 1];
    const char *local_port_text = argv[::optind + 2];
    TRACK_Channels channels(binary);

    // Without its key file the block cannot be found: say so before waiting
    // for packets.
    if (!myShm->getPath() || ::access(myShm->getPath(), R_OK) != 0)
    {
        // none of the places has it: name them all, in the order looked
        if (errno == ENOENT)
            return fail("key file gbin not found in %s", legacyFilePlaces("gbin").c_str());
        return fail("key file %s: %s", myShm->getPath() ? myShm->getPath() : "gbin",
                    std::strerror(errno));
    }

    struct sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!parsePort(local_port_text, local.sin_port))
        return fail("%s: bad port (a number from 1 to 65535)", local_port_text);

    struct in_addr addr;
    // Only numeric addresses get past inet_aton(); a host name gives null here. The address must
    // also be known to the reverse lookup, or the relay refuses it.
    struct hostent *hp = ::inet_aton(remote_text, &addr)
                             ? ::gethostbyaddr(&addr, 4, AF_INET)
                             : nullptr;
    if (!hp || hp->h_addrtype != AF_INET || hp->h_length != 4 || !hp->h_addr_list[0])
        return fail("%s: unknown address", remote_text);
    myRemote.sin_family = AF_INET;
    std::memcpy(&myRemote.sin_addr, hp->h_addr_list[0], 4);
    if (!parsePort(remote_port_text, myRemote.sin_port))
        return fail("%s: bad port (a number from 1 to 65535)", remote_port_text);

    myRecv = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (myRecv < 0)
        return fail("opening datagram socket: %s", std::strerror(errno));
    if (::bind(myRecv, (struct sockaddr *)&local, sizeof(local)) != 0)
        return fail("binding socket to port %s: %s", local_port_text, std::strerror(errno));

    myTracker = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (myTracker < 0)
        return fail("opening datagram socket: %s", std::strerror(errno));
    // Connecting a datagram socket only fixes its peer and sends nothing, so success does not show
    // that a tracker is listening.
    if (::connect(myTracker, (struct sockaddr *)&myRemote, sizeof(myRemote)) != 0)
    {
        int err = errno;
        ::close(myTracker);
        myTracker = -1;
        return fail("connect to tracker %s port %s: %s", remote_text, remote_port_text,
                    std::strerror(err));
    }
    int flags = ::fcntl(myTracker, F_GETFL, 0);
    if (flags < 0 || ::fcntl(myTracker, F_SETFL, flags | O_NONBLOCK) < 0)
        return fail("fcntl F_SETFL, FNDELAY: %s", std::strerror(errno));

    std::printf("Connection established with %s\n", remote_text);
    std::fflush(stdout);
    std::printf("Ready to receive data on port %d\n", (int)ntohs(local.sin_port));
    std::fflush(stdout);
    UTnap(3000);
    line("");
    line("");

    int status = 0;
    {
        UT_Signal stop(theStopSignals, stopHandler, false);

        int length = 0;
        for (int i = 0; i < theWarmupPackets && !theStop; ++i)
        {
            if (receive(packet, length) && length < 0)
                receiveFailed(errno);
        }

        void *memory = theStop ? nullptr : myShm->getMemory(1);
        if (!memory && !theStop)
        {
            // The first attempt ran with size 0, for a block that exists already; the size is set
            // only now so that the second can create one.
            myShm->setSize(TRACK_Block::SIZE);
            memory = myShm->getMemory(1);
            if (!memory)
                std::fprintf(stderr, "trackrelay: cannot attach the tracker block (key file %s): %s\n",
                             myShm->getPath(), std::strerror(errno));
        }
        // A block made elsewhere can be smaller, and clear() writes 4096 bytes from its start.
        if (memory && myShm->getAttachedSize() < TRACK_Block::SIZE)
        {
            std::fprintf(stderr, "trackrelay: tracker block is %lld bytes, %d needed\n",
                         (long long)myShm->getAttachedSize(), (int)TRACK_Block::SIZE);
            memory = nullptr;
        }
        if (!memory)
        {
            // The signal set goes first, then the orderly end; a stop
            // during the warm-up is no failure.
            status = theStop ? -2 : -1;
        }
        else
        {
            // Only a segment made here is offered to the handler, so a fatal signal leaves another
            // program's block in place.
            if (myShm->createdSegment())
                theCreated = myShm;
            TRACK_Block block(memory);
            block.clear();

            sigset_t stopset, saved;
            sigemptyset(&stopset);
            for (const int *s = theStopSignals; *s; ++s)
                sigaddset(&stopset, *s);

            for (int frame = 0; !theStop; ++frame)
            {
                if (frame % 9000 == 0)
                    line(".");
                if (!receive(packet, length))
                    break;
                // After a failed receive the old values go out again under the new frame number.
                if (length < 0)
                    receiveFailed(errno);
                else
                    channels.parse(packet, length);

                ::sigprocmask(SIG_BLOCK, &stopset, &saved);
                // With the stop signals blocked, SIGTERM cannot end the process between lock() and
                // unlock() and leave the lock word at 1 for the readers. A signal that arrives
                // meanwhile is delivered when the old mask returns.
                block.publish(frame, channels.values());
                ::sigprocmask(SIG_SETMASK, &saved, nullptr);

                // Sixteen rows of six are channels 0 to 95; the last pair of the table starts at
                // channel 90, which is row 15.
                for (int j = 0; j < 16; ++j)
                {
                    for (int k = 0; k < 6; ++k)
                        std::printf("%g ", (double)channels.value(6 * j + k));
                    line("");
                }
                line("");
            }
        }
    }
    theCreated = nullptr;
    end();
    // A stop during the warm-up leaves -2, which exits with 0 like a normal stop; only -1 becomes
    // 1.
    return status == -1 ? 1 : 0;
}

