// portcmd run against the host stand-in's command port on loopback.

#include "HOST_CommandPort.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The path the program is started by. It becomes the first argument, and the usage and reply limit
// messages are expected to repeat it.
const std::string theProgram = PORTCMD_PROGRAM;

// A command port answering up to count connections on its own thread.
class Server
{
public:
    // The port is opened here, before the thread starts, so port() is valid and a client can
    // connect as soon as the constructor returns.
    explicit Server(int count)
    {
        myPort.open(0);
        // The port closes as soon as serve returns, so a connection beyond count finds nobody
        // listening. The tests of failed exchanges and of -c depend on this.
        myThread = std::thread([this, count] { myServed = myPort.serve(count, 15000); myPort.close(); });
    }
    // Destroying a joinable std::thread ends the process, so a test that never called served() is
    // joined here.
    ~Server()
    {
        if (myThread.joinable())
            myThread.join();
    }
    int port() const { return myPort.getPort(); }
    // Waits until the server is done; the join also makes the thread's write to myServed visible
    // here without a lock. Call it once at most, as a second join throws.
    int served()
    {
        myThread.join();
        return myServed;
    }

private:
    HOST_CommandPort myPort;
    // Started in the constructor body, not in an initialiser: the thread writes myServed, which is
    // declared later and would otherwise be set to 0 after the start.
    std::thread myThread;
    int myServed = 0;
};

// A port nobody listens on.
int
closedPort()
{
    // Opening a port yields a number the system had free; the object goes out of scope on return,
    // so the caller gets the number without a listener.
    HOST_CommandPort p;
    p.open(0);
    return p.getPort();
}

progtest::Result
portcmd(std::vector<std::string> args, const std::string &input = "",
        const progtest::EnvList &env = progtest::EnvList())
{
    // args is a copy, so putting the program path in front leaves the caller's list of cases
    // unchanged.
    args.insert(args.begin(), theProgram);
    return progtest::run(args, input, env);
}

// Compared whole with the program's output, so each space and line break here has to match
// exactly.
std::string
usageText()
{
    return "Usage: " + theProgram +
           " [-c] [-h host] port_number [command]\n\n"
           "Where port_number is the number of a port which was opened in\n"
           "Corvane by running the openport command.  The port number must\n"
           "be a positive integer.\n"
           "\n"
           "When a command is specified, the single command will be sent to\n"
           "the Corvane which has the port open.  The output of the command\n"
           "will be sent to stdout.  When no command is specified, commands\n"
           "are read from stdin and sent to Corvane.  The output of each\n"
           "command is sent to stdout at the completion of the command.\n"
           "\n"
           "If the -c option is specified, then after getting the return\n"
           "value from the corscript command, a test will be done to ensure\n"
           "that Corvane is still running and that the requested port number\n"
           "is still open.  Otherwise an error message is displayed.\n"
           "\n"
           "If the -h option specifies the host machine where Corvane isrunning.  "
           "If -h is not given, the local host will be used.\n"
           "The port must have been opened with an ip mask other than +.+.+.+\n"
           "to be able to connect to a remote machine.\n";
}

} // namespace

TEST(PortcmdProgram, UsageErrors)
{
    // In turn: no arguments, options without a port, ports that are not positive integers, and -h
    // without its host.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"-c"}, {"-h", "localhost"}, {"0"}, {"-5", "echo"}, {"abc"}, {"-h"},
    };
    for (const auto &args : cases)
    {
        progtest::Result r = portcmd(args);
        EXPECT_EQ(r.status, 1) << args.size();
        EXPECT_EQ(r.err, usageText());
        EXPECT_EQ(r.out, "");
    }
}

// -h names the host, so --help alone asks for the usage: on standard
// output with status 0.
TEST(PortcmdProgram, HelpGoesToStandardOutput)
{
    progtest::Result r = portcmd({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, usageText());
    EXPECT_EQ(r.err, "");
    // With a port after it, --help no longer counts as the request for help and ends as a usage
    // error on standard error.
    r = portcmd({"--help", "7000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, usageText());
}

TEST(PortcmdProgram, OneCommandFromTheCommandLine)
{
    Server server(1);
    progtest::Result r = portcmd({"-h", "localhost", std::to_string(server.port()), "echo", "hello", "world"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The words after the port are joined with single blanks into one command, which takes one
    // connection.
    EXPECT_EQ(r.out, "hello world\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(server.served(), 1);
}

TEST(PortcmdProgram, EveryLineOfStandardInputIsOneConnection)
{
    Server server(3);
    // An empty line is an empty command; the last line has no newline.
    progtest::Result r = portcmd({std::to_string(server.port())}, "echo one\r\n\nbogus two");
    // An unknown command is a reply like any other: its message goes to standard output and the
    // status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "one\nUnknown command: bogus\n");
    EXPECT_EQ(server.served(), 3);
}

TEST(PortcmdProgram, FailedExchanges)
{
    const int port = closedPort();
    progtest::Result r = portcmd({std::to_string(port), "echo", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unable to connect to Corvane port " + std::to_string(port) + ".\n");

    // The port closes after one connection: the first reply stays, the
    // next line fails and the rest is not sent.
    {
        Server server(1);
        std::string p = std::to_string(server.port());
        r = portcmd({p}, "echo first\necho second\necho third\n");
        EXPECT_EQ(r.status, 1);
        // The first reply is already written when the second line fails, so status 1 does not mean
        // empty output.
        EXPECT_EQ(r.out, "first\n");
        EXPECT_EQ(r.err, "Unable to connect to Corvane port " + p + ".\n");
        EXPECT_EQ(server.served(), 1);
    }
}

TEST(PortcmdProgram, CheckThatThePortStaysOpen)
{
    {
        // With -c the program connects again after the command to see whether the port is still
        // open, so the server must accept two connections for one command.
        Server server(2);
        progtest::Result r = portcmd({"-c", std::to_string(server.port()), "echo", "still", "here"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "still here\n");
        EXPECT_EQ(server.served(), 2);
    }
    {
        // The port closes after the command's own connection, so the check finds it gone. The
        // reply is printed all the same; only the status and standard error report the closed
        // port.
        Server server(1);
        std::string p = std::to_string(server.port());
        progtest::Result r = portcmd({"-c", p, "echo", "bye"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "bye\n");
        EXPECT_EQ(r.err, "Corvane port " + p + " was closed.\n");
    }
}

// A host that answers every command with size bytes of 'x' and no NUL.
class FloodServer
{
public:
    explicit FloodServer(size_t size)
    {
        myFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        // Port 0 in the zeroed address lets the system choose, and getsockname reads the choice
        // back. If a call fails, port() stays 0 and no thread is started.
        if (::bind(myFd, (sockaddr *)&a, len) != 0 || ::listen(myFd, 1) != 0 ||
            ::getsockname(myFd, (sockaddr *)&a, &len) != 0)
            return;
        myPort = ntohs(a.sin_port);
        myThread = std::thread([this, size] {
            // Blocks until a client connects. The destructor joins this thread, so a test has to
            // make a connection or it hangs there.
            int c = ::accept(myFd, nullptr, nullptr);
            if (c < 0)
                return;
            // The command's content does not matter, but it is read because closing a socket with
            // unread input can reset the connection and lose part of the reply.
            char cmd[256];
            (void)::read(c, cmd, sizeof(cmd));
            const std::string chunk(65536, 'x');
            for (size_t sent = 0; sent < size;)
            {
                // send may take less than it is given, so the loop counts what really went out.
                // The last chunk is cut to the remainder: 100000 bytes go as 65536 and 34464 when
                // each call takes all. MSG_NOSIGNAL turns a client's early hang-up into an error
                // that ends the loop, instead of a signal that would kill the test.
                ssize_t n = ::send(c, chunk.data(), std::min(chunk.size(), size - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::close(c);
        });
    }
    // The listening socket is closed only after the join, because the thread may still be waiting
    // in accept on it.
    ~FloodServer()
    {
        if (myThread.joinable())
            myThread.join();
        ::close(myFd);
    }
    int port() const { return myPort; }

private:
    int myFd = -1;
    int myPort = 0;
    std::thread myThread;
};

TEST(PortcmdProgram, ReplyPastTheLimitIsRefused)
{
    {
        // 4 << 20 is 4194304 bytes, far over the limit of 100000 set below.
        FloodServer server(4 << 20);
        const std::string p = std::to_string(server.port());
        progtest::Result r =
            portcmd({p, "echo"}, "", {{"CORVANE_COMMAND_REPLY_MAX", "100000"}});
        EXPECT_EQ(r.status, 1);
        // Nothing of the reply is printed, so a cut reply cannot be taken for a whole one.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, theProgram + ": the reply from Corvane port " + p +
                             " is longer than 100000 bytes (CORVANE_COMMAND_REPLY_MAX)\n");
    }
    {
        // Up to the limit a reply passes whole.
        FloodServer server(100000);
        // The limit is inclusive: exactly 100000 bytes are accepted. With no NUL sent, the closing
        // of the connection marks the end of the reply.
        progtest::Result r = portcmd({std::to_string(server.port()), "echo"}, "",
                                     {{"CORVANE_COMMAND_REPLY_MAX", "100000"}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(100000, 'x'));
    }
}
