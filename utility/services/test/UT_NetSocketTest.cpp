/*
 * Checks the socket class from port mapping and status codes up to whole command exchanges, over
 * loopback, socket pairs and small local servers. Connections follow one pattern: a server on a
 * port picked by the system, a client that connects to it, and an accept that takes the waiting
 * connection. Faults such as refused ports, resets, silent servers and oversized replies are
 * produced on purpose, so that each maps to a known status. The blocking and non-blocking exchange
 * functions share one signature and run through the same cases from a table. Elapsed times tell
 * whether a call waited, gave up or returned at once.
 */
#include "UT_NetSocket.h"

#include "UT_EnvScope.h"

#include "UT_NetTestUtil.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <climits>
#include <fcntl.h>
#include <sys/resource.h>
#include <vector>

using namespace ut_nettest;

namespace
{

// A name that the resolver refuses without asking the network (a label may
// not exceed 63 bytes).
const char *const theUnresolvable =
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.invalid";

// A loopback port that refuses connections: bound but not listening.
class RefusedPort
{
public:
    RefusedPort()
    {
        myFd = ::socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in sa;
        // The port stays zero, so the system chooses one and getsockname reads it back. Keeping
        // the descriptor open reserves that port until the destructor runs.
        std::memset(&sa, 0, sizeof(sa));
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(sa);
        ::bind(myFd, (struct sockaddr *)&sa, sizeof(sa));
        ::getsockname(myFd, (struct sockaddr *)&sa, &len);
        myPort = ntohs(sa.sin_port);
    }
    ~RefusedPort() { ::close(myFd); }
    int port() const { return myPort; }

private:
    int myFd;
    int myPort;
};

uint32
boundAddress(int fd)
{
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    std::memset(&sa, 0, sizeof(sa));
    ::getsockname(fd, (struct sockaddr *)&sa, &len);
    // The address comes in network byte order and is converted so that it can be compared with the
    // INADDR constants.
    return ntohl(sa.sin_addr.s_addr);
}

// A connected client and accepted pair over loopback.
struct Connection
{
    UT_NetSocket server{0, true};
    UT_NetSocket *client = nullptr;
    UT_NetSocket *accepted = nullptr;

    explicit Connection(bool client_blocking = true)
    {
        client = new UT_NetSocket("127.0.0.1", server.getPort(),
                                  client_blocking, 0);
        // After a failed connect the accepted pointer stays null, which the tests check before
        // they use the connection.
        if (client->connect(1000) != 0)
            return;
        int status;
        accepted = server.accept(true, status);
    }
    ~Connection()
    {
        delete client;
        delete accepted;
    }
};

} // namespace

TEST(UT_NetSocketTest, MapToUnprivilegedPort)
{
    // Ports repeat with a period of 65535, and a result below 10000 is raised by 10000. So 65536
    // becomes 1 and then 10001, -1 becomes 65534, and 75535 becomes 10000, which needs no raise.
    const int cases[][2] = {
        {1, 10001},      {9999, 19999},   {10000, 10000}, {65534, 65534},
        {65535, 10000},  {65536, 10001},  {-1, 65534},    {0, 10000},
        {-65535, 10000}, {30000, 30000},  {75535, 10000}};
    for (const auto &c : cases)
        EXPECT_EQ(UT_NetSocket::mapToUnprivilegedPort(c[0]), c[1]) << c[0];
    // For the extreme values only the range matters; INT_MIN is among them because negating it
    // would overflow.
    for (int port : {INT_MIN, INT_MIN + 1, INT_MAX, -9999, 9999 + 65535})
    {
        int q = UT_NetSocket::mapToUnprivilegedPort(port);
        EXPECT_TRUE(q >= 10000 && q <= 65534) << port << " -> " << q;
    }
}

TEST(UT_NetSocketTest, ServerBindsLoopbackUnlessAsked)
{
    UT_NetSocket server(0, true);
    ASSERT_TRUE(server.isValid());
    EXPECT_TRUE(server.isServer());
    EXPECT_FALSE(server.isConnected());
    EXPECT_GT(server.getPort(), 0);
    // A server given no address can be reached from this machine only; listening on all interfaces
    // has to be asked for, as below.
    EXPECT_EQ(boundAddress(server.getSocket()), (uint32)INADDR_LOOPBACK);
    EXPECT_TRUE(server.getHost() && *server.getHost());

    UT_NetSocket any(0, true, "0.0.0.0");
    ASSERT_TRUE(any.isValid());
    EXPECT_EQ(boundAddress(any.getSocket()), (uint32)INADDR_ANY);

    // A port in use, an out-of-range port and an unknown address leave the
    // socket invalid.
    UT_NetSocket taken(server.getPort(), true);
    EXPECT_FALSE(taken.isValid());
    EXPECT_FALSE(taken.isServer());
    // A port has 16 bits, so 70000 must be refused and not cut down to 4464.
    UT_NetSocket range(70000, true);
    EXPECT_FALSE(range.isValid());
    UT_NetSocket bad(0, true, theUnresolvable);
    EXPECT_FALSE(bad.isValid());
}

TEST(UT_NetSocketTest, StatusCodesForWrongUse)
{
    UT_NetSocket server(0, false);
    ASSERT_TRUE(server.isValid());
    EXPECT_EQ(server.connect(0), UT_NetSocket::UT_WRONG_SOCKET);
    // Starting from 99 and not from a real outcome shows that accept sets the status itself. The
    // count further down starts at 7 for the same reason.
    int status = 99;
    EXPECT_EQ(server.accept(true, status), nullptr);
    EXPECT_EQ(status, UT_NetSocket::UT_WOULD_BLOCK);
    EXPECT_EQ(server.dataAvailable(0), 0);

    // The constructor only stores the target. Until connect is called, transfers on this socket
    // report that it is not connected.
    UT_NetSocket client("127.0.0.1", server.getPort(), true, 0);
    char buf[4];
    int count = 7;
    EXPECT_EQ(client.write("x", 1, count), UT_NetSocket::UT_NOT_CONNECTED);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(client.read(buf, 4, count, 0), UT_NetSocket::UT_NOT_CONNECTED);
    EXPECT_EQ(client.dataAvailable(0), UT_NetSocket::UT_NOT_CONNECTED);
    EXPECT_EQ(client.shutdown(SHUT_RDWR), UT_NetSocket::UT_NOT_CONNECTED);
    EXPECT_EQ(client.accept(true, status), nullptr);
    EXPECT_EQ(status, UT_NetSocket::UT_WRONG_SOCKET);
    UT_String text;
    int port;
    EXPECT_EQ(client.getRemoteSocket(text, port), UT_NetSocket::UT_NOT_CONNECTED);

    UT_NetSocket nowhere(theUnresolvable, 1, true, 0);
    EXPECT_EQ(nowhere.connect(0), UT_NetSocket::UT_BAD_ADDRESS);

    RefusedPort refused;
    // The refusal must look the same with and without a time to wait, and a blocking socket must
    // still be blocking afterwards.
    for (int timeout : {0, 500})
    {
        UT_NetSocket c("127.0.0.1", refused.port(), true, 0);
        EXPECT_EQ(c.connect(timeout), UT_NetSocket::UT_CONNECT_FAILED) << timeout;
        EXPECT_FALSE(c.isConnected());
        EXPECT_TRUE(c.isBlocking()) << "blocking mode restored";
    }

    UT_NetSocket none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.close(), -1);
    EXPECT_EQ(none.setBlocking(true), UT_NetSocket::UT_NOT_CONNECTED);
}

TEST(UT_NetSocketTest, ConnectAcceptAndTransfer)
{
    Connection c;
    ASSERT_TRUE(c.accepted);
    ASSERT_TRUE(c.client->isConnected());
    // An accepted socket reports the port of the server it came from, not that of the client.
    EXPECT_EQ(c.accepted->getPort(), c.server.getPort());

    int a, b, cc, d;
    EXPECT_TRUE(c.client->getRemoteIP4(a, b, cc, d));
    // The four parts are folded into one number for a single check: 127 * 1000000 + 0 + 0 + 1 =
    // 127000001.
    EXPECT_EQ(a * 1000000 + b * 10000 + cc * 100 + d, 127000001);
    EXPECT_TRUE(c.accepted->getRemoteIP4(a, b, cc, d));
    EXPECT_EQ(a, 127);
    EXPECT_TRUE(c.client->getLocalIP4(a, b, cc, d));
    EXPECT_EQ(a, 127);

    UT_String text;
    int port = 0;
    ASSERT_EQ(c.accepted->getRemoteSocket(text, port), 0);
    EXPECT_STREQ(text.buffer(), "127.0.0.1");
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    ::getsockname(c.client->getSocket(), (struct sockaddr *)&sa, &len);
    // The remote port seen by the server is the client's local port. The system chose it, so it
    // has to be asked for.
    EXPECT_EQ(port, ntohs(sa.sin_port));

    // Nothing sent yet: a bounded read times out.
    char buf[64];
    int count = 5;
    Clock::time_point t0 = Clock::now();
    EXPECT_EQ(c.accepted->read(buf, sizeof(buf), count, 30),
              UT_NetSocket::UT_WOULD_BLOCK);
    EXPECT_EQ(count, 0);
    EXPECT_GE(msSince(t0), 25.0);
    // With nothing queued, a negative timeout comes back with 0 and does not wait for data.
    EXPECT_EQ(c.accepted->waitForDataOrTimeout(-1), 0);

    ASSERT_EQ(c.client->write("hello", 5, count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(c.accepted->dataAvailable(1000), 1);
    // Peeking leaves the bytes in the queue, so the read that follows still gets all five.
    EXPECT_EQ(c.accepted->peek(buf, 5, 1000), 0);
    ASSERT_EQ(c.accepted->read(buf, sizeof(buf), count, 1000), 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");

    // The peer closing reads as success with no bytes.
    EXPECT_EQ(c.client->close(), 0);
    EXPECT_FALSE(c.client->isConnected());
    EXPECT_FALSE(c.client->isValid());
    ASSERT_EQ(c.accepted->read(buf, sizeof(buf), count, 1000), 0);
    EXPECT_EQ(count, 0);
}

// Writes go out whole: a blocking socket and a non-blocking one both send
// 8 MiB in one call while the peer drains slowly.
TEST(UT_NetSocketTest, WriteSendsEverything)
{
    const int size = 8 << 20;
    std::vector<char> data((size_t)size);
    // The low byte of i * 131 repeats every 256 bytes. Adding i >> 9 shifts the pattern every 512
    // bytes, so that a lost or swapped block is likely to show.
    for (int i = 0; i < size; ++i)
        data[(size_t)i] = (char)(i * 131 + (i >> 9));

    for (bool blocking : {true, false})
    {
        SCOPED_TRACE(blocking ? "blocking" : "non-blocking");
        Connection c(blocking);
        ASSERT_TRUE(c.accepted);
        std::string got;
        // The reader has to run beside the write, which cannot finish until most of the 8 MiB has
        // been taken off the connection.
        std::thread reader([&] {
            std::vector<char> buf(1 << 16);
            while (got.size() < (size_t)size)
            {
                int n = 0;
                // An error, a timeout of 2 seconds or a closed peer ends the loop, so a stalled
                // writer cannot leave this thread waiting for good.
                if (c.accepted->read(buf.data(), (int)buf.size(), n, 2000) || !n)
                    break;
                got.append(buf.data(), (size_t)n);
            }
        });
        int count = 0;
        int status = c.client->write(data.data(), size, count);
        // The reader appends to the string without a lock, so it may be looked at only after the
        // join.
        reader.join();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, size);
        ASSERT_EQ(got.size(), (size_t)size);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of data.
        EXPECT_TRUE(std::memcmp(got.data(), data.data(), (size_t)size) == 0);
    }
}

// Writing to a peer that has gone reports an error; the process survives
// (SIGPIPE keeps its default action, which would end it).
TEST(UT_NetSocketTest, WriteToClosedPeerIsAnError)
{
    struct sigaction old, dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &old);

    Connection c;
    ASSERT_TRUE(c.accepted);
    delete c.accepted;
    c.accepted = nullptr;
    char block[4096] = {};
    int status = 0;
    // The first writes may succeed, because the system accepts bytes before it learns that the
    // peer is gone. The limit of 100 ends the loop if no error comes.
    for (int i = 0; i < 100 && status == 0; ++i)
    {
        int count;
        status = c.client->write(block, sizeof(block), count);
    }
    EXPECT_EQ(status, UT_NetSocket::UT_ERROR_OCCURRED);
    ::sigaction(SIGPIPE, &old, nullptr);
}

namespace
{

// A connection whose peer resets it; the client's read then fails.
int
readAfterReset(bool terminate)
{
    int port = 0;
    int listen_fd = listenLoopback(port);
    UT_NetSocket client("127.0.0.1", port, true, 0);
    // The value 100 marks a failed setup and keeps it apart from the status the test expects.
    if (listen_fd < 0 || client.connect(1000) != 0)
        return 100;
    int fd = ::accept(listen_fd, nullptr, nullptr);
    // Lingering switched on with a time of zero makes close send a reset in place of an orderly
    // end. The client's read then fails, where it would otherwise succeed with no bytes.
    struct linger lg = {1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof(lg));
    ::close(fd);
    ::close(listen_fd);
    client.terminateOnConnectionLost(terminate);
    char buf[16];
    int count;
    return client.read(buf, sizeof(buf), count, 1000);
}

} // namespace

TEST(UT_NetSocketTest, LostConnectionEndsProcessOnlyWhenAsked)
{
    EXPECT_EQ(readAfterReset(false), UT_NetSocket::UT_ERROR_OCCURRED);
    // In this style the child starts the test program anew and does not merely fork, which is the
    // sounder choice in a process that has used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readAfterReset(true), ::testing::ExitedWithCode(2), "");
}

// Descriptors beyond what an fd_set holds are waited on and read correctly.
TEST(UT_NetSocketTest, HighDescriptor)
{
    const int high = 1500;
    struct rlimit rl;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &rl), 0);
    // Descriptor 1500 needs a soft limit above 1500. It is raised to 4096, or to the hard limit if
    // that is lower, and the test is skipped if this is not enough.
    if (rl.rlim_cur <= (rlim_t)high)
    {
        struct rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max == RLIM_INFINITY || rl.rlim_max > 4096
                              ? 4096
                              : rl.rlim_max;
        if (raised.rlim_cur <= (rlim_t)high ||
            ::setrlimit(RLIMIT_NOFILE, &raised) != 0)
            GTEST_SKIP() << "descriptor limit too low";
    }
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The copy takes number 1500 and the first descriptor is closed, so the socket object ends up
    // holding the only reference to that end.
    ASSERT_EQ(::dup2(fds[0], high), high);
    ::close(fds[0]);
    {
        UT_NetSocket sock(nullptr, high, true);
        EXPECT_EQ(sock.dataAvailable(10), 0);
        ASSERT_TRUE(sendAll(fds[1], "abc", 4));
        EXPECT_EQ(sock.dataAvailable(1000), 1);
        UT_WorkBuffer result;
        EXPECT_EQ(sock.read(result, 1000, true), 0);
        // The four bytes sent include the NUL of the literal, and the length counts it.
        EXPECT_EQ(result.length(), 4);
        EXPECT_STREQ(result.buffer(), "abc");

        fd_set set;
        UT_NetSocket::fdZero(&set);
        UT_NetSocket::fdSet(high, &set);
        // The set has no room for this descriptor, so fdSet must leave it out; a plain FD_SET
        // would write past the end of the set.
        EXPECT_FALSE(UT_NetSocket::fdIsSet(high, &set));
        EXPECT_FALSE(sock.isSocketSelected(&set));
        // errno is cleared first so that EINVAL can only come from the call below.
        errno = 0;
        EXPECT_EQ(UT_NetSocket::select(high + 1, &set, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(errno, EINVAL);
    }
    ::close(fds[1]);
    EXPECT_EQ(::fcntl(high, F_GETFD), -1) << "the socket closed its descriptor";
}

TEST(UT_NetSocketTest, HostQueries)
{
    unsigned char addr[4] = {};
    ASSERT_TRUE(UT_NetSocket::getHostAddress(addr, "localhost"));
    EXPECT_EQ(addr[0], 127);
    EXPECT_FALSE(UT_NetSocket::getHostAddress(addr, theUnresolvable));

    UT_String name;
    EXPECT_TRUE(UT_NetSocket::getHostNameByAlias(name, "localhost"));
    EXPECT_TRUE(name.isstring());
    EXPECT_FALSE(UT_NetSocket::getHostNameByAlias(name, theUnresolvable));

    char host[8];
    // The buffer is filled with x and is small enough that a host name may be cut. Without a
    // terminating NUL in the cut case, strlen would run past the end.
    std::memset(host, 'x', sizeof(host));
    UT_NetSocket::getHostName(host, sizeof(host));
    EXPECT_LT(std::strlen(host), sizeof(host));

    // An unknown service gives back the fallback port passed by the caller.
    EXPECT_EQ(UT_NetSocket::getPortByService("no-such-service-here", "tcp", 4242), 4242);
}

// Lookups from several threads at once stay consistent.
TEST(UT_NetSocketTest, ConcurrentLookups)
{
    // The threads only count failures, and the count is checked once after they have all been
    // joined.
    std::atomic<int> bad(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
            {
                unsigned char addr[4] = {};
                if (!UT_NetSocket::getHostAddress(addr, "localhost") || addr[0] != 127)
                    ++bad;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

namespace
{

// The parameters are the port, the command, the result, the host, whether to remap the port, and
// where to store a status, which may be null.
typedef bool (*Exchange)(int, const char *, UT_WorkBuffer &, const char *, bool, int *);

struct ExchangeForm
{
    const char *name;
    Exchange fn;
};

const ExchangeForm theForms[] = {
    {"blocking", &UT_NetSocket::sendCommandAndGetResult},
    {"non-blocking", &UT_NetSocket::nonBlockingSendCommandAndGetResult}};

} // namespace

// A reply ending in NUL completes while the server keeps the connection
// open; the command arrives with its NUL; no host means "localhost".
TEST(UT_NetSocketTest, ExchangeReplyEndingInNul)
{
    for (const ExchangeForm &f : theForms)
    {
        SCOPED_TRACE(f.name);
        CommandServer server(CommandServer::REPLY_NUL_STAY_OPEN, "opcook /obj");
        ASSERT_TRUE(server.ok());
        UT_WorkBuffer result;
        result.strcpy("stale");
        Clock::time_point t0 = Clock::now();
        EXPECT_TRUE(f.fn(server.port(), "echo hi", result, nullptr, false, nullptr));
        // The client must recognise the end of the reply by its NUL. Waiting for the server to
        // close would take longer than this bound.
        EXPECT_LT(msSince(t0), 1500.0);
        server.join();
        EXPECT_TRUE(server.clientClosedFirst()) << "client waited for the close";
        // The 7 characters of the command arrive with their NUL, 8 bytes in all. The reply below
        // likewise keeps its NUL, 11 characters and one more.
        EXPECT_EQ(server.received(), std::string("echo hi", 8));
        EXPECT_EQ(std::string(result.buffer(), (size_t)result.length()),
                  std::string("opcook /obj", 12));
    }
}

// A reply without NUL, in two pieces, completes when the server closes;
// also a reply larger than one read, and the port remap.
TEST(UT_NetSocketTest, ExchangeReplyThenClose)
{
    std::string big(100000, 'r');
    // Line breaks are scattered through the large reply to show that they do not end it.
    for (size_t i = 0; i < big.size(); i += 97)
        big[i] = '\n';
    for (const ExchangeForm &f : theForms)
    {
        for (const std::string &reply : {std::string("a b c"), big})
        {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(reply.size()));
            CommandServer server(CommandServer::REPLY_CLOSE, reply);
            ASSERT_TRUE(server.ok());
            UT_WorkBuffer result;
            EXPECT_TRUE(f.fn(server.port(), "", result, "localhost", false, nullptr));
            server.join();
            // Even an empty command is sent, as a single NUL.
            EXPECT_EQ(server.received(), std::string(1, '\0'));
            EXPECT_EQ(result.length(), (int)reply.size());
            EXPECT_TRUE(std::string(result.buffer()) == reply);
        }
    }

    CommandServer server(CommandServer::REPLY_CLOSE, "remapped");
    ASSERT_TRUE(server.ok());
    // Remapping undoes the added 65535 only for ports from 10000 on: 40000 + 65535 = 105535 comes
    // back as 40000, while a lower port would be raised by 10000 and miss the server.
    if (server.port() < 10000)
        GTEST_SKIP() << "port below the remap range";
    UT_WorkBuffer result;
    EXPECT_TRUE(UT_NetSocket::sendCommandAndGetResult(server.port() + 65535, "x",
                                                      result, "127.0.0.1", true));
    EXPECT_STREQ(result.buffer(), "remapped");
}

// A reply longer than the stated limit fails the exchange with its own
// status; one exactly at the limit passes.
TEST(UT_NetSocketTest, ExchangeReplyPastTheLimit)
{
    EXPECT_EQ(UT_NetSocket::replyLimit(), 256 << 20);
    UT_EnvScope env;
    env.set("CORVANE_COMMAND_REPLY_MAX", "50000");
    env.apply();
    // The sizes below are chosen around this limit, so the test stops here if the setting did not
    // take effect.
    ASSERT_EQ(UT_NetSocket::replyLimit(), 50000);
    for (const ExchangeForm &f : theForms)
    {
        // The sizes lie exactly at the limit, one byte past it, and far past it.
        for (size_t size : {size_t(50000), size_t(50001), size_t(300000)})
        {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(size));
            CommandServer server(CommandServer::REPLY_CLOSE, std::string(size, 'r'));
            ASSERT_TRUE(server.ok());
            UT_WorkBuffer result;
            int status = 99;
            const bool ok = f.fn(server.port(), "", result, nullptr, false, &status);
            server.join();
            EXPECT_EQ(ok, size <= 50000);
            EXPECT_EQ(status, ok ? 0 : int(UT_NetSocket::UT_REPLY_TOO_LONG));
            // The bound holds for failed exchanges too: the result does not grow past the limit
            // before the reply is refused.
            EXPECT_LE(result.length(), 50000);
        }
    }
}

// A server that accepts and never answers: the blocking exchange has no
// timeout and waits until the server gives up and closes (an empty reply);
// the non-blocking one gives up after its 11 quiet reads of 200 ms.
TEST(UT_NetSocketTest, BlockingExchangeWithSilentServer)
{
    CommandServer server(CommandServer::SILENT, "", 300);
    ASSERT_TRUE(server.ok());
    UT_WorkBuffer result;
    Clock::time_point t0 = Clock::now();
    // A close without any data counts as a valid empty reply, so this succeeds once the server
    // gives up after 300 ms.
    EXPECT_TRUE(UT_NetSocket::sendCommandAndGetResult(server.port(), "hang", result));
    double ms = msSince(t0);
    EXPECT_GE(ms, 250.0);
    EXPECT_LT(ms, 2000.0);
    EXPECT_EQ(result.length(), 0);
}

TEST(UT_NetSocketTest, NonBlockingExchangeWithSilentServer)
{
    // The server stays silent for 4000 ms, well past the 11 * 200 = 2200 ms the client allows, so
    // the client has to be the one that leaves first.
    CommandServer server(CommandServer::SILENT, "", 4000);
    ASSERT_TRUE(server.ok());
    UT_WorkBuffer result;
    Clock::time_point t0 = Clock::now();
    EXPECT_FALSE(UT_NetSocket::nonBlockingSendCommandAndGetResult(server.port(), "hang",
                                                                  result));
    double ms = msSince(t0);
    EXPECT_GE(ms, 2150.0);
    EXPECT_LT(ms, 3500.0);
    server.join();
    EXPECT_TRUE(server.clientClosedFirst());
}

// Nothing listens: both forms fail, the non-blocking one without using up
// its 51 connect attempts.
TEST(UT_NetSocketTest, ExchangeWithRefusedPort)
{
    RefusedPort refused;
    for (const ExchangeForm &f : theForms)
    {
        SCOPED_TRACE(f.name);
        UT_WorkBuffer result;
        result.strcpy("stale");
        Clock::time_point t0 = Clock::now();
        EXPECT_FALSE(f.fn(refused.port(), "x", result, nullptr, false, nullptr));
        EXPECT_LT(msSince(t0), 1000.0);
        // The old text is cleared even though no connection was made.
        EXPECT_EQ(result.length(), 0);
    }
}
