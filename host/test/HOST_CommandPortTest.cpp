/*
 * Runs HOST_CommandPort over real loopback connections, with the server in a second thread and the
 * client in the test's own. Clients are either UT_NetSocket or rawExchange(), which can send what
 * the normal client would not. The port is opened before the thread starts, so a client can
 * connect at once, and the thread is joined before its results are read.
 */
#include "HOST_CommandPort.h"

#include "UT_NetSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace
{

// Sends raw bytes, optionally half-closing, and reads the reply to the end.
bool
rawExchange(int port, const std::string &bytes, std::string &reply)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons((uint16_t)port);
    if (::connect(fd, (struct sockaddr *)&sa, sizeof(sa)) != 0)
    {
        ::close(fd);
        return false;
    }
    size_t sent = 0;
    // send may take only part of the bytes, so the rest is offered again until all are gone.
    while (sent < bytes.size())
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the test program.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t)n;
    }
    ::shutdown(fd, SHUT_WR);
    reply.clear();
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof(buf), 0)) > 0)
        reply.append(buf, (size_t)n);
    ::close(fd);
    // 0 means the server closed in order, a negative value that reading failed.
    return n == 0;
}

} // namespace

TEST(HOST_CommandPort, AnswersOneCommandPerConnection)
{
    HOST_CommandPort server;
    // Port 0 lets the system pick a free one, which getPort() then reports.
    ASSERT_TRUE(server.open(0));
    ASSERT_GT(server.getPort(), 0);
    int served = 0;
    // Five is the four cases below plus the raw exchange; with fewer clients the server would
    // still be waiting at the join.
    std::thread t([&] { served = server.serve(5, 10000); });

    struct Case
    {
        const char *command;
        const char *reply;
    } cases[] = {
        {"echo hello world", "hello world\n"},
        {"", ""},
        {"  echo   spaced", "spaced\n"},
        {"frobnicate now", "Unknown command: frobnicate\n"},
    };
    for (const auto &c : cases)
    {
        UT_WorkBuffer reply;
        ASSERT_TRUE(UT_NetSocket::sendCommandAndGetResult(server.getPort(), c.command, reply));
        EXPECT_STREQ(reply.buffer(), c.reply) << c.command;
    }
    // A client that closes its side without a NUL has still sent a command.
    std::string reply;
    EXPECT_TRUE(rawExchange(server.getPort(), "echo no nul", reply));
    EXPECT_EQ(reply, "no nul\n");
    t.join();
    EXPECT_EQ(served, 5);
    EXPECT_EQ(server.getCommandCount(), 5);
}

TEST(HOST_CommandPort, OversizedCommandsAndQuietPorts)
{
    HOST_CommandPort server;
    ASSERT_TRUE(server.open(0));
    bool answered = true;
    std::thread t([&] { answered = server.serveOne(10000); });
    // rawExchange clears this once connected, so an empty string at the end shows that the
    // connection was made and nothing came back.
    std::string reply = "untouched";
    // The result is ignored, as the server may drop the connection before it has read everything.
    rawExchange(server.getPort(), std::string(HOST_CommandPort::MAX_COMMAND + 10, 'x'), reply);
    t.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(server.getCommandCount(), 0);

    // Nobody connects: the wait ends.
    EXPECT_FALSE(server.serveOne(50));
    server.close();
    EXPECT_FALSE(server.isOpen());
    EXPECT_EQ(server.getPort(), -1);
    EXPECT_FALSE(server.serveOne(10));
}
