#include "TRACK_Relay.h"

#include "TRACK_Block.h"
#include "TRACK_Channels.h"
#include "UT_LegacyFile.h"
#include "UT_SharedMem.h"
#include "UT_Signal.h"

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

// The port from the services database, in network order; false when the
// number has no entry.
bool
servicePort(long number, int &port)
{
    if (number < 0 || number > 65535)
        return false;
    struct servent *sp = ::getservbyport(htons((uint16_t)number), nullptr);
    if (!sp)
        return false;
    port = sp->s_port;
    return true;
}

void
errnoMessage(int err, const char *what)
{
    std::fprintf(stderr, "%d ", err);
    std::fflush(stderr);
    errno = err;
    std::perror(what);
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
    for (;;)
    {
        struct pollfd pfd = {myRecv, POLLIN, 0};
        while (!theStop)
        {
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
            length = -1;
            return true;
        }
        // Only the tracker's own packets count.
        if (fromlen < sizeof(from) || from.sin_family != AF_INET ||
            from.sin_addr.s_addr != myRemote.sin_addr.s_addr ||
            from.sin_port != myRemote.sin_port)
            continue;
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

    bool binary = false;
    int opt;
    ::opterr = 1;
    while ((opt = ::getopt(argc, argv, "b")) != -1)
    {
        if (opt == 'b')
            binary = true;
        else
        {
            std::fprintf(stderr, "Usage: %s [-b] remoteaddress remoteport localport\n", argv[0]);
            return end();
        }
    }
    if (argc - ::optind != 3)
    {
        std::fprintf(stderr, "Usage: %s [-b] remoteaddress remoteport localport\n", argv[0]);
        return end();
    }
    const char *remote_text = argv[::optind];
    const long remote_number = std::strtol(argv[::optind + 1], nullptr, 10);
    const long local_number = std::strtol(argv[::optind + 2], nullptr, 10);
    TRACK_Channels channels(binary);

    struct sockaddr_in local;
    std::memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    int port = 0;
    if (!servicePort(local_number, port))
    {
        std::fprintf(stderr, "%ld: unknown port\n", local_number);
        return end();
    }
    local.sin_port = (in_port_t)port;

    in_addr_t addr = ::inet_addr(remote_text);
    struct hostent *hp = ::gethostbyaddr(&addr, 4, AF_INET);
    if (!hp || hp->h_addrtype != AF_INET || hp->h_length != 4 || !hp->h_addr_list[0])
    {
        std::fprintf(stderr, "%s: unknown address\n", remote_text);
        return end();
    }
    myRemote.sin_family = AF_INET;
    std::memcpy(&myRemote.sin_addr, hp->h_addr_list[0], 4);
    if (!servicePort(remote_number, port))
    {
        std::fprintf(stderr, "%ld: unknown port\n", remote_number);
        return end();
    }
    myRemote.sin_port = (in_port_t)port;

    myRecv = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (myRecv < 0)
    {
        std::perror("opening datagram socket");
        return end();
    }
    if (::bind(myRecv, (struct sockaddr *)&local, sizeof(local)) != 0)
    {
        errnoMessage(errno, "binding socket");
        return 0;
    }

    myTracker = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (myTracker < 0)
    {
        std::perror("opening datagram socket");
        return end();
    }
    if (::connect(myTracker, (struct sockaddr *)&myRemote, sizeof(myRemote)) != 0)
    {
        int err = errno;
        ::close(myTracker);
        myTracker = -1;
        errnoMessage(err, "connect to tracker");
        return end();
    }
    int flags = ::fcntl(myTracker, F_GETFL, 0);
    if (flags < 0 || ::fcntl(myTracker, F_SETFL, flags | O_NONBLOCK) < 0)
    {
        std::perror("fcntl F_SETFL, FNDELAY");
        return end();
    }

    std::printf("Connection established with %s\n", remote_text);
    std::fflush(stdout);
    std::printf("Ready to receive data on port %ld\n", local_number);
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
                errnoMessage(errno, "receive from tracker");
        }

        void *memory = theStop ? nullptr : myShm->getMemory(1);
        if (!memory && !theStop)
        {
            myShm->setSize(TRACK_Block::SIZE);
            memory = myShm->getMemory(1);
        }
        if (memory && myShm->getAttachedSize() < TRACK_Block::SIZE)
        {
            std::fprintf(stderr, "Tracker block is %lld bytes, %d needed\n",
                         (long long)myShm->getAttachedSize(), (int)TRACK_Block::SIZE);
            memory = nullptr;
        }
        if (!memory)
        {
            // The signal set goes first, then the orderly end.
            status = -1;
        }
        else
        {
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
                if (length < 0)
                    errnoMessage(errno, "receive from tracker");
                else
                    channels.parse(packet, length);

                ::sigprocmask(SIG_BLOCK, &stopset, &saved);
                block.publish(frame, channels.values());
                ::sigprocmask(SIG_SETMASK, &saved, nullptr);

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
    if (status < 0)
        return end();
    end();
    return 0;
}

