// hostport run as the browser components' tests run it.
#include <ProgramRun.h>
#include <UT_NetSocket.h>
#include <UT_WorkBuffer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

TEST(Hostport, PrintsItsPortServesAndStopsOnASignal)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({HOSTPORT_PROGRAM}, ""));
    int port = 0;
    // Polls for up to 400 * 10 ms, about four seconds. atoi gives 0 while nothing has been
    // printed, so 0 means not ready.
    for (int i = 0; i < 400 && port == 0; ++i)
    {
        port = atoi(p.out().c_str());
        if (port == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(port, 0);
    UT_WorkBuffer reply;
    ASSERT_TRUE(UT_NetSocket::sendCommandAndGetResult(port, "echo hi", reply, nullptr, false));
    EXPECT_STREQ(reply.buffer(), "hi\n");
    // Sent only after a command was answered, so the program is known to be serving.
    p.signal(SIGTERM);
    EXPECT_EQ(p.wait(), 128 + SIGTERM);
}

TEST(Hostport, UsageAndBadPorts)
{
    progtest::Result r = progtest::run({HOSTPORT_PROGRAM, "--help"});
    EXPECT_EQ(r.status, 0);
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(r.out.rfind("Usage: hostport", 0), 0u);
    // Above 65535, the highest port number.
    r = progtest::run({HOSTPORT_PROGRAM, "-p", "70000"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "hostport: bad port 70000\n");
    r = progtest::run({HOSTPORT_PROGRAM, "-x"});
    EXPECT_EQ(r.status, 1);
}
