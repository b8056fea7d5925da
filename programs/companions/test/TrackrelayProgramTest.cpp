// trackrelay run as a user runs it: UDP packets from a loopback "tracker",
// the block read back through the host stand-in's reader.

#include "HOST_TrackerBlock.h"
#include "ProgramRun.h"
#include "ShmTestKeys.h"
#include "TrackPackets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

const std::string theProgram = TRACKRELAY_PROGRAM;

// High ports the services database does not name, in a random order: the
// relay uses a port number as given.
std::vector<int>
unnamedPorts()
{
    std::vector<int> out;
    for (int p = 40000; p < 60000; p += 7)
        if (!::getservbyport(htons((uint16_t)p), nullptr))
            out.push_back(p);
    std::mt19937 rng((unsigned)::getpid());
    std::shuffle(out.begin(), out.end(), rng);
    out.resize(std::min(out.size(), size_t(64)));
    return out;
}

int
udpSocket(in_addr_t addr, int port)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = htons((uint16_t)port);
    if (fd >= 0 && ::bind(fd, (struct sockaddr *)&sa, sizeof(sa)) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool
waitFor(const std::function<bool()> &cond, int ms = 15000)
{
    auto t0 = std::chrono::steady_clock::now();
    while (!cond())
    {
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A relay with its key file under a scratch HOME, a tracker socket bound to
// a port on 127.0.0.1, a second socket on another port of that address, and
// a stranger sending from 127.0.0.2.
class Relay
{
public:
    ~Relay()
    {
        myProcess.reset();
        for (int fd : {myTracker, myStranger, myOtherPort})
            if (fd >= 0)
                ::close(fd);
    }

    // Picks a key no segment uses; false when the test cannot run.
    bool prepareKey()
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            std::string dir = myHome.file(".dravix");
            ::mkdir(dir.c_str(), 0700);
            std::string file = dir + "/gbin";
            ::unlink(file.c_str());
            // A fresh inode per attempt: another key.
            progtest::writeFile(myHome.file("spare" + std::to_string(attempt)), "");
            progtest::writeFile(file, "key");
            myKey = HOST_TrackerBlock::keyForFile(file.c_str());
            if (myKey != -1 && !ShmTestKeys::exists(myKey))
            {
                myKeys.track(myKey);
                return true;
            }
        }
        return false;
    }

    bool start(bool binary)
    {
        std::vector<int> ports = unnamedPorts();
        size_t next = 0;
        for (int attempt = 0; attempt < 8 && next + 1 < ports.size(); ++attempt)
        {
            // The tracker's port, held by our socket; the relay's port, free.
            while (next < ports.size() && myTracker < 0)
            {
                myTrackerPort = ports[next++];
                myTracker = udpSocket(htonl(INADDR_LOOPBACK), myTrackerPort);
            }
            int probe = -1;
            while (next < ports.size() && probe < 0)
            {
                myLocalPort = ports[next++];
                probe = udpSocket(htonl(INADDR_ANY), myLocalPort);
            }
            if (probe < 0 || myTracker < 0)
                return false;
            ::close(probe);
            if (myStranger < 0)
                myStranger = udpSocket(inet_addr("127.0.0.2"), 0);
            if (myOtherPort < 0)
                myOtherPort = udpSocket(htonl(INADDR_LOOPBACK), 0);

            std::vector<std::string> args = {theProgram};
            if (binary)
                args.push_back("-b");
            args.insert(args.end(), {"127.0.0.1", std::to_string(myTrackerPort), std::to_string(myLocalPort)});
            myProcess.reset(new progtest::Process);
            if (!myProcess->start(args, "", {{"HOME", myHome.path()}}))
                return false;
            bool ready = waitFor([this] {
                return myProcess->out().find("Ready to receive") != std::string::npos ||
                       myProcess->err().find("binding socket") != std::string::npos;
            });
            if (ready && myProcess->err().find("binding socket") == std::string::npos)
                return true;
            myProcess->wait(); // lost the port to someone else: try another
        }
        return false;
    }

    enum Sender { TRACKER, OTHER_PORT, STRANGER };
    void send(const std::string &packet, Sender from = TRACKER)
    {
        struct sockaddr_in to;
        std::memset(&to, 0, sizeof(to));
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons((uint16_t)myLocalPort);
        const int fd = from == TRACKER ? myTracker : from == STRANGER ? myStranger : myOtherPort;
        ::sendto(fd, packet.data(), packet.size(), 0, (struct sockaddr *)&to, sizeof(to));
    }

    // The five warm-up packets, then waits until the block is there.
    bool warmUp(HOST_TrackerBlock &reader)
    {
        for (int i = 0; i < 5; ++i)
            send(trackpkt::textPacket({"01.1 99 99 99 99 99 99 x"}));
        return waitFor([&] { return reader.attach(myKey); });
    }

    // Sends a packet and waits until the relay published it as frame.
    bool publish(HOST_TrackerBlock &reader, const std::string &packet, int frame,
                 float *values, Sender from = TRACKER)
    {
        send(packet, from);
        int32 seen = -1;
        return waitFor([&] {
            return reader.read(seen, values) && seen == frame && (frame > 0 || values[0] != 0.0f);
        });
    }

    int key() const { return myKey; }
    int localPort() const { return myLocalPort; }
    progtest::Process &process() { return *myProcess; }
    const progtest::ScratchDir &home() const { return myHome; }

private:
    progtest::ScratchDir myHome;
    ShmTestKeys myKeys;
    std::unique_ptr<progtest::Process> myProcess;
    int myKey = -1;
    int myTracker = -1;
    int myStranger = -1;
    int myOtherPort = -1;
    int myTrackerPort = 0;
    int myLocalPort = 0;
};

std::string
echoLine(const std::vector<float> &v)
{
    char buf[64];
    std::string out;
    for (float f : v)
    {
        std::snprintf(buf, sizeof(buf), "%g ", (double)f);
        out += buf;
    }
    return out + "\n";
}

} // namespace

// A bad command line exits 1 after the usage line; a missing key file, a
// bad port or address exit 1 with a message naming it.
TEST(TrackrelayProgram, UsageAndFailuresExitOne)
{
    progtest::ScratchDir home;
    ::mkdir(home.file(".dravix").c_str(), 0700);
    progtest::writeFile(home.file(".dravix/gbin"), "key");
    progtest::ScratchDir empty;
    const progtest::EnvList withKey = {{"HOME", home.path()}};
    const progtest::EnvList noKey = {{"HOME", empty.path()}, {"VORTELROOT", "/nonexistent"}};
    const std::string usage = "Usage: " + theProgram + " [-b] remoteaddress remoteport localport\n";
    const std::string badPort = ": bad port (a number from 1 to 65535)\n";
    struct Case
    {
        std::vector<std::string> args;
        progtest::EnvList env;
        std::string err;
    } cases[] = {
        {{}, withKey, usage},
        {{"127.0.0.1", "7000"}, withKey, usage},
        {{"127.0.0.1", "7000", "7001", "7002"}, withKey, usage},
        {{"127.0.0.1", "7000", "7001"}, noKey,
         "trackrelay: key file gbin not found in " + empty.path()
             + "/.dravix/gbin, /nonexistent/gbin, /nonexistent/corvane/gbin\n"},
        {{"127.0.0.1", "7000", "abc"}, withKey, "trackrelay: abc" + badPort},
        {{"127.0.0.1", "7000", "0"}, withKey, "trackrelay: 0" + badPort},
        {{"-b", "127.0.0.1", "70000", "7000"}, withKey, "trackrelay: 70000" + badPort},
        {{"127.0.0.1", "7000x", "7000"}, withKey, "trackrelay: 7000x" + badPort},
        {{"tracker.example", "7000", "7001"}, withKey, "trackrelay: tracker.example: unknown address\n"},
    };
    for (auto c : cases)
    {
        c.args.insert(c.args.begin(), theProgram);
        progtest::Result r = progtest::run(c.args, "", c.env);
        EXPECT_EQ(r.status, 1) << c.args.size();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    progtest::Result r = progtest::run({theProgram, "-x", "127.0.0.1", "7000", "7001"}, "", withKey);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(usage), std::string::npos) << r.err;
    // -h and --help: the usage on standard output, status 0, no key needed.
    for (const char *help : {"-h", "--help"})
    {
        r = progtest::run({theProgram, help}, "", noKey);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out, usage) << help;
        EXPECT_EQ(r.err, "") << help;
    }

    // A port someone holds.
    const int held = udpSocket(htonl(INADDR_ANY), 0);
    ASSERT_GE(held, 0);
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    ASSERT_EQ(::getsockname(held, (struct sockaddr *)&sa, &len), 0);
    const std::string port = std::to_string(ntohs(sa.sin_port));
    r = progtest::run({theProgram, "127.0.0.1", "7000", port}, "", withKey);
    ::close(held);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "trackrelay: binding socket to port " + port + ": Address already in use\n");
}
TEST(TrackrelayProgram, TextPacketsFromTheTrackersAddressOnly)
{
    Relay relay;
    ASSERT_TRUE(relay.prepareKey());
    ASSERT_TRUE(relay.start(false));
    HOST_TrackerBlock reader;
    ASSERT_TRUE(relay.warmUp(reader)) << relay.process().err();

    float v[192];
    ASSERT_TRUE(relay.publish(reader, trackpkt::textPacket({"01.1 10 20 30 40 50 60 x"}), 0, v));
    EXPECT_EQ(std::vector<float>(v, v + 7), (std::vector<float>{10, 20, 30, 40, 50, 60, 0}));

    // A stranger's packet is dropped; the tracker's next one is frame 1,
    // and the pairs it does not carry keep their values.
    relay.send(trackpkt::textPacket({"02.1 99 99 99 99 99 99 x"}), Relay::STRANGER);
    std::string mixed = trackpkt::header(0, 0, 29) + "\n" +
                        "01.2 1.5 2.5 3.5 4.5 5.5 6.5\n" + // 28 characters + 1 = L; last word unused
                        "02.1 7 7 7 7 7 7 x\n";            // another length: no record
    ASSERT_TRUE(relay.publish(reader, mixed, 1, v));
    EXPECT_EQ(std::vector<float>(v, v + 12),
              (std::vector<float>{10, 20, 30, 40, 50, 60, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 0}));
    EXPECT_EQ(v[12], 0.0f);

    // Malformed and short packets still make frames and change nothing.
    ASSERT_TRUE(relay.publish(reader, "hdr 1 2\n01.1 5 5 5 5 5 5 x\n", 2, v));
    ASSERT_TRUE(relay.publish(reader, "x", 3, v));
    ASSERT_TRUE(relay.publish(reader, std::string(3000, '\n'), 4, v));
    EXPECT_EQ(v[0], 10.0f);
    EXPECT_EQ(v[6], 1.5f);
    // Another port of the tracker's address counts.
    ASSERT_TRUE(relay.publish(reader, trackpkt::textPacket({"03.1 8 8 8 8 8 8 x"}), 5, v,
                              Relay::OTHER_PORT));
    EXPECT_EQ(v[24], 8.0f);

    // Ctrl-C while no packet arrives stops the relay; it made the block,
    // so the block goes.
    relay.process().signal(SIGINT);
    EXPECT_EQ(relay.process().wait(5000), 0);
    reader.detach();
    EXPECT_FALSE(ShmTestKeys::exists(relay.key()));

    const std::string out = relay.process().out();
    const std::string start = "Connection established with 127.0.0.1\nReady to receive data on port " +
                              std::to_string(relay.localPort()) + "\n\n\n.\n";
    EXPECT_EQ(out.substr(0, start.size()), start);
    // Six frames of sixteen lines and an empty one.
    EXPECT_EQ(std::count(out.begin() + (long)start.size(), out.end(), '\n'), 6 * 17);
    EXPECT_NE(out.find(".\n" + echoLine({10, 20, 30, 40, 50, 60})), std::string::npos);
    EXPECT_NE(out.find("\n\n" + echoLine({10, 20, 30, 40, 50, 60}) + echoLine({1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 0})),
              std::string::npos);
    // (after the start lines: the port number itself may hold "99")
    EXPECT_EQ(out.find("99", start.size()), std::string::npos);
}

TEST(TrackrelayProgram, BinaryPacketsIntoTheHostsBlock)
{
    Relay relay;
    ASSERT_TRUE(relay.prepareKey());
    HOST_TrackerBlock host;
    ASSERT_TRUE(host.create(relay.key()));
    ASSERT_TRUE(relay.start(true));
    HOST_TrackerBlock reader;
    ASSERT_TRUE(relay.warmUp(reader));

    float v[192];
    std::string packet = trackpkt::binaryPacket({
        trackpkt::binaryRecord('2', "1", {1, 2, 3, 4, 5, 6}),
        trackpkt::binaryRecord('9', "0", {-1, -2, -3, -4, -5, -6}),
    });
    ASSERT_TRUE(relay.publish(reader, packet, 0, v));
    EXPECT_EQ(std::vector<float>(v + 12, v + 18), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(std::vector<float>(v + 90, v + 96), (std::vector<float>{-1, -2, -3, -4, -5, -6}));
    EXPECT_EQ(v[0], 1.0f);

    // A record whose values run past the array, and announced records the
    // packet does not hold.
    std::string overlong = trackpkt::binaryPacket({trackpkt::binaryRecord('9', "0", std::vector<float>(120, 7.0f))}, 3);
    ASSERT_TRUE(relay.publish(reader, overlong, 1, v));
    EXPECT_EQ(v[191], 7.0f);
    EXPECT_EQ(v[17], 6.0f);

    relay.process().signal(SIGINT);
    EXPECT_EQ(relay.process().wait(5000), 0);
    // The host made the block: the relay only detached.
    EXPECT_TRUE(ShmTestKeys::exists(relay.key()));
    int32 frame = -1;
    ASSERT_TRUE(host.read(frame, v));
    EXPECT_EQ(frame, 1);
    EXPECT_EQ(v[90], 7.0f);
}

TEST(TrackrelayProgram, HangupAndTerminateRemoveTheBlock)
{
    for (int sig : {SIGHUP, SIGTERM})
    {
        Relay relay;
        ASSERT_TRUE(relay.prepareKey());
        ASSERT_TRUE(relay.start(false));
        HOST_TrackerBlock reader;
        ASSERT_TRUE(relay.warmUp(reader));
        reader.detach();
        relay.process().signal(sig);
        // SIGTERM is fatal to the stacked handlers: status 1 after them.
        EXPECT_EQ(relay.process().wait(5000), sig == SIGTERM ? 1 : 0) << sig;
        EXPECT_FALSE(ShmTestKeys::exists(relay.key())) << sig;
    }
}

TEST(TrackrelayProgram, TooSmallBlockIsRefused)
{
    Relay relay;
    ASSERT_TRUE(relay.prepareKey());
    int id = ::shmget((key_t)relay.key(), 100, 0600 | IPC_CREAT | IPC_EXCL);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(relay.start(false));
    for (int i = 0; i < 5; ++i)
        relay.send("warm-up");
    EXPECT_EQ(relay.process().wait(10000), 1);
    EXPECT_EQ(relay.process().err(), "trackrelay: tracker block is 100 bytes, 4096 needed\n");
    EXPECT_TRUE(ShmTestKeys::exists(relay.key())); // not ours to remove
}
