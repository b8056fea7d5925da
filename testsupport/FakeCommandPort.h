#ifndef FAKECOMMANDPORT_H
#define FAKECOMMANDPORT_H

// A host application's command port for tests: listens on a loopback
// port, takes one NUL-ended command per connection, replies "ok" and
// closes, and keeps the commands it was sent.

#include "UT_NetPacket.h"
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace progtest
{

class FakeCommandPort
{
public:
    explicit FakeCommandPort(int port) : myServer(UT_NetSocket::newSocket(port, true)), myStop(false)
    {
        // The settings table is made on first use: make it here, not
        // from the thread and the test at once.
        UT_NetSocket::replyLimit();
        if (ok())
            myThread = std::thread([this] { serve(); });
    }
    ~FakeCommandPort()
    {
        myStop = true;
        if (myThread.joinable())
            myThread.join();
    }
    FakeCommandPort(const FakeCommandPort &) = delete;
    FakeCommandPort &operator=(const FakeCommandPort &) = delete;

    bool ok() const { return myServer && myServer->isValid() && myServer->getPort() > 0; }
    std::vector<std::string> commands()
    {
        std::lock_guard<std::mutex> g(myMutex);
        return myCommands;
    }
    // Waits up to ms for at least n commands.
    bool waitFor(size_t n, int ms)
    {
        auto t0 = std::chrono::steady_clock::now();
        while (commands().size() < n)
        {
            if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    void serve()
    {
        while (!myStop)
        {
            std::unique_ptr<UT_NetSocket> c(UT_NetPacket::acceptConnection(myServer.get(), true, 100));
            if (!c)
                continue;
            UT_WorkBuffer text;
            c->read(text, 2000, true);
            // A sender's connect attempt it gave up on brings nothing.
            if (text.isEmpty())
                continue;
            int sent = 0;
            c->write("ok", 3, sent);
            c->close();
            std::lock_guard<std::mutex> g(myMutex);
            myCommands.push_back(text.buffer() ? text.buffer() : "");
        }
    }

    std::unique_ptr<UT_NetSocket> myServer;
    std::atomic<bool> myStop;
    std::thread myThread;
    std::mutex myMutex;
    std::vector<std::string> myCommands;
};

} // namespace progtest

#endif
