// Command-port round trips: UT_NetSocket::sendCommandAndGetResult against a
// bare connect/send/recv/close loop, both talking to the same loopback
// server, which reads the command up to its NUL, answers with a short text
// and a NUL, and closes.
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The bare loop sends this with sizeof, so the terminating NUL goes along; the server holds its
// answer back until that NUL arrives.
const char theCommand[] = "opparm /obj/geo1 tx 1";
const char theReply[] = "ok 1.000\n"; // sent with its NUL

// Serves one connection at a time on its own thread. The socket is already listening when the
// constructor returns, so a client may connect before the thread first polls.
class ReplyServer
{
public:
    ReplyServer()
    {
        myFd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(myFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        struct sockaddr_in sa;
        // The zeroed port asks the system for any free one; getsockname then reads back which it
        // was, for port() to hand out.
        std::memset(&sa, 0, sizeof(sa));
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        if (::bind(myFd, (struct sockaddr *)&sa, sizeof(sa)) != 0 ||
            ::listen(myFd, 128) != 0 ||
            ::getsockname(myFd, (struct sockaddr *)&sa, &len) != 0)
        {
            ::close(myFd);
            // A failed socket call ends here too, since bind then fails. The -1 makes ok() false
            // and keeps the destructor from closing the descriptor again.
            myFd = -1;
            return;
        }
        myPort = ntohs(sa.sin_port);
        // Started last, because serve() reads myFd without a lock; it must not change while the
        // thread runs.
        myThread = std::thread([this] { serve(); });
    }
    ~ReplyServer()
    {
        // The order matters: flag, join, then close, as the thread uses myFd until it ends.
        myStop = true;
        if (myThread.joinable())
            myThread.join();
        if (myFd >= 0)
            ::close(myFd);
    }
    int port() const { return myPort; }
    bool ok() const { return myFd >= 0; }

private:
    void serve()
    {
        char buf[1024];
        while (!myStop.load(std::memory_order_relaxed))
        {
            // The 100 ms timeout lets an idle thread look at myStop again; a blocking accept would
            // keep the destructor's join waiting.
            struct pollfd p = {myFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            int fd = ::accept(myFd, nullptr, nullptr);
            if (fd < 0)
                continue;
            // TCP may deliver the command in pieces, so each piece is searched for the NUL. The
            // next piece overwrites buf, as the text itself is not used.
            bool got_nul = false;
            while (!got_nul)
            {
                ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                // The client closed or the receive failed before a NUL: the connection is closed
                // without an answer.
                if (n <= 0)
                    break;
                got_nul = std::memchr(buf, '\0', (size_t)n) != nullptr;
            }
            if (got_nul)
                ::send(fd, theReply, sizeof(theReply), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    int myFd = -1;
    int myPort = 0;
    std::atomic<bool> myStop{false};
    std::thread myThread;
};

// Points to main's local server, set before the benchmarks run; they use it without a null check.
ReplyServer *theServer = nullptr;

void
BM_SendCommandAndGetResult(benchmark::State &state, const char *host)
{
    UT_WorkBuffer result;
    for (auto _ : state)
    {
        if (!UT_NetSocket::sendCommandAndGetResult(theServer->port(), theCommand,
                                                   result, host))
        {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(result.buffer());
    }
}

// The limit: the same bytes over the same server with an address resolved
// once, and nothing but the system calls.
void
BM_BareExchange(benchmark::State &state)
{
    struct sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)theServer->port());
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char buf[8192];
    for (auto _ : state)
    {
        // Each iteration needs a new connection, since the server closes after one reply.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        bool ok = fd >= 0 &&
                  ::connect(fd, (struct sockaddr *)&sa, sizeof(sa)) == 0 &&
                  ::send(fd, theCommand, sizeof(theCommand), MSG_NOSIGNAL) ==
                      (ssize_t)sizeof(theCommand);
        size_t got = 0;
        while (ok)
        {
            ssize_t n = ::recv(fd, buf + got, sizeof(buf) - got, 0);
            if (n <= 0)
                break;
            got += (size_t)n;
            // Stops at the reply's NUL without waiting for the server's close. A positive n keeps
            // got - 1 in range, and the second test avoids a receive of zero length.
            if (buf[got - 1] == '\0' || got == sizeof(buf))
                break;
        }
        if (fd >= 0)
            ::close(fd);
        // Only the length is checked: nine characters and the NUL make 10 bytes. A failed connect
        // or send skips the loop.
        if (!ok || got != sizeof(theReply))
        {
            state.SkipWithError("bare exchange failed");
            break;
        }
        benchmark::DoNotOptimize(buf);
    }
}

// All three registrations share the microsecond unit, because printRatio divides their times
// directly and prints them as "us".
BENCHMARK_CAPTURE(BM_SendCommandAndGetResult, localhost, (const char *)nullptr)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SendCommandAndGetResult, numeric, "127.0.0.1")
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);
BENCHMARK(BM_BareExchange)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Console output plus the ratio of each exchange's time to the bare loop.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the run.
        for (const Run &r : runs)
        {
            if (r.error_occurred)
                continue;
            std::string name = r.run_name.str();
            // run_name leaves out the aggregate's suffix, so a median lands on the same key as its
            // repetitions and replaces their time; myMedian then stops later single runs from
            // overwriting it.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
            {
                myTimes[name] = r.GetAdjustedRealTime();
                myMedian[name] = true;
            }
            else if (r.run_type == Run::RT_Iteration && !myMedian[name])
                myTimes[name] = r.GetAdjustedRealTime();
        }
    }
    void printRatio() const
    {
        const double *bare = nullptr;
        // Matched by prefix, since the library appends settings such as the minimum time to the
        // name.
        for (const auto &t : myTimes)
            if (t.first.rfind("BM_BareExchange", 0) == 0)
                bare = &t.second;
        // The bare loop may have been filtered out or have failed; then there is nothing to divide
        // by. Otherwise 60 us against 40 us prints 1.50.
        if (!bare || *bare <= 0)
            return;
        for (const auto &t : myTimes)
            if (t.first.rfind("BM_SendCommandAndGetResult", 0) == 0)
                std::printf("%s / bare exchange time ratio: %.2f (%.1f us vs %.1f us)\n",
                            t.first.c_str(), t.second / *bare, t.second, *bare);
    }

private:
    std::map<std::string, double> myTimes;
    std::map<std::string, bool> myMedian;
};
} // namespace

int
main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Lives until main returns, so it outlasts every benchmark run; its destructor then joins the
    // thread.
    ReplyServer server;
    if (!server.ok())
    {
        std::fprintf(stderr, "bench_commandport: no loopback server\n");
        return 1;
    }
    theServer = &server;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
