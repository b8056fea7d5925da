#ifndef UT_NETTESTUTIL_H
#define UT_NETTESTUTIL_H

// Loopback peers for the socket and packet tests, written on plain POSIX
// calls so that they do not lean on the code under test.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace ut_nettest
{

typedef std::chrono::steady_clock Clock;

inline double
msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Waits up to ms for fd to become readable.
inline bool
waitReadable(int fd, int ms)
{
    struct pollfd p = {fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

inline bool
sendAll(int fd, const void *data, size_t n)
{
    const char *p = (const char *)data;
    while (n > 0)
    {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

// A listening socket on 127.0.0.1 and a port the system chose.
inline int
listenLoopback(int &port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    if (fd < 0 || ::bind(fd, (struct sockaddr *)&sa, sizeof(sa)) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, (struct sockaddr *)&sa, &len) != 0)
    {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(sa.sin_port);
    return fd;
}

// A command-port server for one connection. It reads the command up to and
// including its NUL, then answers as its mode says. Every wait is bounded.
class CommandServer
{
public:
    enum Mode
    {
        REPLY_NUL_STAY_OPEN, // reply + NUL, then wait for the client to close
        REPLY_CLOSE,         // reply (in pieces), then close
        SILENT               // never answer; close after hold_ms
    };

    CommandServer(Mode mode, std::string reply = std::string(), int hold_ms = 0)
        : myMode(mode), myReply(std::move(reply)), myHoldMs(hold_ms)
    {
        myListen = listenLoopback(myPort);
        if (myListen >= 0)
            myThread = std::thread([this] { run(); });
    }
    ~CommandServer()
    {
        if (myThread.joinable())
            myThread.join();
        if (myListen >= 0)
            ::close(myListen);
    }

    bool ok() const { return myListen >= 0; }
    int port() const { return myPort; }
    // After join(): what the client sent, and whether it closed first.
    void join()
    {
        if (myThread.joinable())
            myThread.join();
    }
    const std::string &received() const { return myReceived; }
    bool clientClosedFirst() const { return myClientClosed; }

private:
    void run()
    {
        if (!waitReadable(myListen, 5000))
            return;
        int fd = ::accept(myListen, nullptr, nullptr);
        if (fd < 0)
            return;
        char buf[4096];
        Clock::time_point t0 = Clock::now();
        while (msSince(t0) < 5000 &&
               (myReceived.empty() || myReceived.back() != '\0'))
        {
            if (!waitReadable(fd, 100))
                continue;
            ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            myReceived.append(buf, (size_t)n);
        }
        if (myMode == REPLY_NUL_STAY_OPEN)
        {
            std::string out = myReply;
            out.push_back('\0');
            sendAll(fd, out.data(), out.size());
            waitForClose(fd, 5000);
        }
        else if (myMode == REPLY_CLOSE)
        {
            // Two pieces with a pause: the client must not stop at the
            // first one.
            size_t half = myReply.size() / 2;
            sendAll(fd, myReply.data(), half);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sendAll(fd, myReply.data() + half, myReply.size() - half);
        }
        else
        {
            waitForClose(fd, myHoldMs);
        }
        ::close(fd);
    }

    void waitForClose(int fd, int ms)
    {
        char buf[256];
        Clock::time_point t0 = Clock::now();
        while (msSince(t0) < ms)
        {
            if (!waitReadable(fd, 20))
                continue;
            if (::recv(fd, buf, sizeof(buf), 0) <= 0)
            {
                myClientClosed = true;
                return;
            }
        }
    }

    Mode myMode;
    std::string myReply;
    int myHoldMs;
    int myListen = -1;
    int myPort = 0;
    std::thread myThread;
    std::string myReceived;
    bool myClientClosed = false;
};

} // namespace ut_nettest

#endif
