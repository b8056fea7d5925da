// Both component libraries loaded through NSGetModule, as the browser loads
// them, and driven against the host stand-in's command port.
#include "ICorvaneConnection.h"
#include "OpdefChannel.h"

#include <FS_IndexFile.h>
#include <OP_OTLDefinition.h>
#include <OP_OTLLibrary.h>
#include <ProgramRun.h>
#include <nsCOMPtr.h>
#include <nsComponentManager.h>
#include <nsIClassInfo.h>
#include <nsIChannel.h>
#include <nsIEventQueue.h>
#include <nsIEventQueueService.h>
#include <nsIProtocolHandler.h>
#include <nsIStreamListener.h>
#include <nsIURI.h>
#include <nsMemory.h>
#include <nsSupportsUtils.h>
#include <nsXPCOMCID.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <thread>

using namespace progtest;

namespace
{
// Must stay equal to OPDEF_HANDLER_CONTRACTID in the module, which is private to that source file.
const char theHandlerContract[] = "@corvane.org/network/protocol;1?name=opdef";
const char theConnectionError[] = "ERROR: Could not connect to Corvane to run command";

// Listener that gathers a channel's whole output in data and records the end of the stream.
// stopStatus starts as a failure, so a stream that never reaches OnStopRequest cannot pass for a
// good one.
class Collector : public nsIStreamListener
{
public:
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override
    {
        NS_QI_ENTRY(nsIStreamListener, this)
        NS_QI_ENTRY(nsIRequestObserver, this)
        NS_QI_ENTRY(nsISupports, this)
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    nsresult OnStartRequest(nsIRequest *, nsISupports *) override { return NS_OK; }
    nsresult OnDataAvailable(nsIRequest *, nsISupports *, nsIInputStream *s, PRUint32,
                             PRUint32 count) override
    {
        std::string buf(count, '\0');
        PRUint32 n = 0;
        s->Read(&buf[0], count, &n);
        // Only the n bytes that Read delivered are kept, which may be fewer than count.
        data.append(buf, 0, n);
        return NS_OK;
    }
    nsresult OnStopRequest(nsIRequest *, nsISupports *, nsresult status) override
    {
        stopped = true;
        stopStatus = status;
        return NS_OK;
    }
    std::string data;
    bool stopped = false;
    nsresult stopStatus = NS_ERROR_FAILURE;
    PRUint32 mRefCnt = 0;
};

// Takes ownership of a reply and frees it, so a test can use the same char pointer for its next
// call. Null becomes "(null)", which keeps it distinct from an empty reply.
std::string
takeString(char *s)
{
    std::string r = s ? s : "(null)";
    if (s)
        nsMemory::Free(s);
    return r;
}

nsCOMPtr<ICorvaneConnection>
newConnection()
{
    nsCOMPtr<ICorvaneConnection> c;
    nsComponentManager::CreateInstanceByContractID(CORVANE_CONNECTION_CONTRACTID, nullptr,
                                                   NS_GET_IID(ICorvaneConnection), c.VoidSlot());
    return c;
}

// Starts the host and polls its output until it prints a port number above 0. Returns 0 when the
// start fails, the process ends first, or 500 rounds pass without a port.
int
startHost(Process &p, const std::vector<std::string> &args)
{
    std::vector<std::string> argv = {HOSTPORT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!p.start(argv, ""))
        return 0;
    for (int i = 0; i < 500; ++i)
    {
        const int port = atoi(p.out().c_str());
        if (port > 0)
            return port;
        if (p.wait(10) >= 0)
            return 0;
    }
    return 0;
}

// Fixture whose libraries, scratch folder and host process are shared by all tests of the suite.
// Each test talks to that host unless it sets another port itself.
class Browser : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        theDir = new ScratchDir;
        // the channels' private directories go below the scratch folder
        setenv("CORVANE_TEMP_DIR", theDir->file("tmp").c_str(), 1);
        ::mkdir(theDir->file("tmp").c_str(), 0700);
        ASSERT_EQ(nsComponentManager::LoadLibrary(CONNECTION_LIBRARY), NS_OK);
        ASSERT_EQ(nsComponentManager::LoadLibrary(DEFURL_LIBRARY), NS_OK);
        // a library that declds writes, and one with an odd section name
        writeFile(theDir->file("a.mi"),
                  "declare shader \"plastic\" (color \"c\" default 1 0 0) apply material "
                  "end declare\n");
        Result r = run({DECLDS_PROGRAM, "-l", theDir->file("shop.otl"), theDir->file("a.mi")});
        ASSERT_EQ(r.status, 0) << r.err;
        // The section name holds a blank, a quote, a semicolon, a backslash and a dollar, so it
        // survives the trip to the host only if the command quotes it properly.
        // OpdefPathsAndQuoting asks for it.
        OP_OTLLibrary odd(theDir->file("odd.otl").c_str(), "");
        FS_IndexFile contents;
        contents.addSection("a b\";c\\ $x", "odd bytes\n", -1);
        // An operator's entry in a library is itself an index file: contents is written to bytes
        // first, and those bytes become the data of "Shop/odd one".
        std::ostringstream os;
        contents.writeFile(os);
        const std::string bytes = os.str();
        odd.addSection("Shop/odd one", bytes.data(), (int64)bytes.size());
        std::ofstream out(theDir->file("odd.otl"), std::ios::binary);
        ASSERT_TRUE(odd.writeToStream(out));
        // Closed before the host starts, so that the host finds the complete file on disk.
        out.close();
        theHost = new Process;
        thePort = startHost(*theHost, {"-l", theDir->file("shop.otl"), "-l", theDir->file("odd.otl")});
        ASSERT_GT(thePort, 0);
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of the set-up: the folder goes last because the host was
        // started on files in it and the channels keep their directories there.
        delete theHost;
        theHost = nullptr;
        nsComponentManager::Shutdown();
        delete theDir;
        theDir = nullptr;
    }
    void SetUp() override
    {
        // The port outlives the instance it is set on, and some tests point it elsewhere, so it is
        // set back to the shared host before each test.
        nsCOMPtr<ICorvaneConnection> c = newConnection();
        ASSERT_TRUE(c.get());
        c->SetSocketPortNum(thePort);
    }

    // Opens an opdef URL; the channel's Init result.
    nsresult open(const char *spec, nsCOMPtr<nsIChannel> &channel)
    {
        nsCOMPtr<nsIProtocolHandler> handler;
        EXPECT_EQ(nsComponentManager::CreateInstanceByContractID(
                      theHandlerContract, nullptr, NS_GET_IID(nsIProtocolHandler),
                      handler.VoidSlot()),
                  NS_OK);
        nsCOMPtr<nsIURI> uri;
        EXPECT_EQ(handler->NewURI(nsCString(spec), nullptr, nullptr, uri.StartAssignment()), NS_OK);
        // When Init fails, NewChannel returns its code and leaves channel null; both are checked
        // by the tests for malformed URLs and failing hosts.
        return handler->NewChannel(uri, channel.StartAssignment());
    }
    // Streams the channel to the end.
    std::string stream(nsIChannel *channel, Collector *c)
    {
        nsCOMPtr<nsIStreamListener> listener = c;
        EXPECT_EQ(channel->AsyncOpen(listener, nullptr), NS_OK);
        // A channel that is already streaming must refuse a second open and still finish the first
        // one.
        EXPECT_EQ(channel->AsyncOpen(listener, nullptr), NS_ERROR_IN_PROGRESS);
        nsCOMPtr<nsIEventQueueService> eqs;
        nsServiceManager::GetService(NS_EVENTQUEUESERVICE_CID, NS_GET_IID(nsIEventQueueService),
                                     eqs.VoidSlot());
        nsCOMPtr<nsIEventQueue> queue;
        eqs->GetThreadEventQueue(queue.StartAssignment());
        // The listener is called from events on this thread's queue, so the loop has to pump them.
        // It is bounded, so a channel that never stops ends in a failed check instead of an
        // endless test.
        for (int i = 0; i < 10000 && !c->stopped; ++i)
            queue->ProcessPendingEvents();
        return c->data;
    }
    // No channel directory is left in the temporary folder.
    static bool tmpIsEmpty()
    {
        DIR *d = opendir(theDir->file("tmp").c_str());
        int n = 0;
        // A folder that cannot be opened counts as empty, since d is null and the loop never runs.
        // Only names that begin with "opdef" are counted, so other entries, "." and ".." do not
        // matter.
        while (struct dirent *e = d ? readdir(d) : nullptr)
            n += strncmp(e->d_name, "opdef", 5) == 0;
        if (d)
            closedir(d);
        return n == 0;
    }

    static ScratchDir *theDir;
    static Process *theHost;
    static int thePort;
};

ScratchDir *Browser::theDir = nullptr;
Process *Browser::theHost = nullptr;
int Browser::thePort = 0;
}

TEST_F(Browser, ConnectionRunsTextInTheHost)
{
    nsCOMPtr<ICorvaneConnection> c = newConnection();
    char *reply = nullptr;
    // The text holds "]]>", which ends a CDATA section in XML, besides "<", "&" and quotes; the
    // reply must bring all of them back unchanged.
    ASSERT_EQ(c->Run("echo a]]>b <&> \"q\"", &reply), NS_OK);
    EXPECT_EQ(takeString(reply), "a]]>b <&> \"q\"\n");
    EXPECT_EQ(c->Run("echo x", nullptr), NS_ERROR_INVALID_POINTER);
    ASSERT_EQ(c->RunPythonExpression("1 < 2 and ']]>'", &reply), NS_OK);
    EXPECT_EQ(takeString(reply), "1 < 2 and ']]>'");
    EXPECT_EQ(c->RunPythonExpression("x", nullptr), NS_ERROR_INVALID_POINTER);
    EXPECT_EQ(c->RunPythonStatements("x = 1"), NS_OK);
    // an empty reply is an empty string, not null
    ASSERT_EQ(c->Run("", &reply), NS_OK);
    EXPECT_EQ(takeString(reply), "");

    // the stash belongs to the process
    ASSERT_EQ(c->GetStashedString(&reply), NS_OK);
    EXPECT_EQ(takeString(reply), "");
    c->StashString("kept");
    // A second instance reads what the first one stored, and its null then clears the string for
    // both.
    nsCOMPtr<ICorvaneConnection> other = newConnection();
    ASSERT_EQ(other->GetStashedString(&reply), NS_OK);
    EXPECT_EQ(takeString(reply), "kept");
    other->StashString(nullptr);
    c->GetStashedString(&reply);
    EXPECT_EQ(takeString(reply), "");
    EXPECT_EQ(c->GetStashedString(nullptr), NS_ERROR_INVALID_POINTER);

    // interfaces: the class info, and nothing else
    nsCOMPtr<nsISupports> s;
    EXPECT_EQ(c->QueryInterface(NS_GET_IID(nsIStreamListener), s.VoidSlot()), NS_NOINTERFACE);
    // A refused interface must also clear the out pointer, as OpdefHandler::QueryInterface does.
    EXPECT_EQ(s.get(), nullptr);
    nsCOMPtr<nsIClassInfo> ci;
    ASSERT_EQ(c->QueryInterface(NS_GET_IID(nsIClassInfo), ci.VoidSlot()), NS_OK);
    PRUint32 count = 0;
    nsIID **ids = nullptr;
    ASSERT_EQ(ci->GetInterfaces(&count, &ids), NS_OK);
    // Has to be an ASSERT, because ids[0] is read next.
    ASSERT_EQ(count, 1u);
    EXPECT_TRUE(ids[0]->Equals(NS_GET_IID(ICorvaneConnection)));
    // The caller owns each IID and the array, so both are freed here.
    nsMemory::Free(ids[0]);
    nsMemory::Free(ids);
    // A non-null outer object asks for aggregation, which the connection's constructor must turn
    // down.
    EXPECT_EQ(nsComponentManager::CreateInstanceByContractID(
                  CORVANE_CONNECTION_CONTRACTID, c.get(), NS_GET_IID(ICorvaneConnection),
                  s.VoidSlot()),
              NS_ERROR_NO_AGGREGATION);
}

TEST_F(Browser, PortsAreRemappedForEveryInstance)
{
    // a host on 10080 shows that port 80 set on one instance is used by another
    Process host;
    const int port = startHost(host, {"-p", "10080"});
    // startHost gives 0 when the host cannot take the port, and the test then has nothing to
    // connect to.
    if (port != 10080)
        GTEST_SKIP() << "port 10080 is in use here";
    // This instance is gone at the end of the statement. The next one can reach the host on 10080
    // only if the port 80 is kept outside the instances and mapped to 10080.
    newConnection()->SetSocketPortNum(80);
    char *reply = nullptr;
    ASSERT_EQ(newConnection()->Run("echo remapped", &reply), NS_OK);
    EXPECT_EQ(takeString(reply), "remapped\n");
}

TEST_F(Browser, OpdefStreamsTheSectionTheHostSaved)
{
    nsCOMPtr<nsIChannel> channel;
    ASSERT_EQ(open("opdef:/Shop/plastic?DialogScript", channel), NS_OK);
    PRInt32 length = 0;
    channel->GetContentLength(&length);
    // The length is reported as -1 both before and after the stream, so a caller cannot size a
    // buffer from it.
    EXPECT_EQ(length, -1);
    Collector *c = new Collector;
    // Keeps the collector alive after stream returns: its count starts at 0, and once the listener
    // reference inside stream is dropped, c would otherwise be deleted before the checks below
    // read it.
    nsCOMPtr<nsIStreamListener> hold = c;
    const std::string got = stream(channel, c);
    EXPECT_TRUE(c->stopped);
    EXPECT_EQ(c->stopStatus, NS_OK);

    // Reads the expected bytes straight from the library file, without the host: first the
    // operator's entry, then the section inside that entry.
    OP_OTLLibrary lib(theDir->file("shop.otl").c_str(), "");
    const std::string *entry = lib.findSection("Shop/plastic");
    ASSERT_NE(entry, nullptr);
    FS_IndexFile contents;
    std::string error;
    ASSERT_TRUE(contents.readFile(entry->data(), entry->size(), error));
    ASSERT_NE(contents.findSection("DialogScript"), nullptr);
    EXPECT_EQ(got, *contents.findSection("DialogScript"));

    PRBool pending = PR_TRUE;
    channel->IsPending(&pending);
    EXPECT_FALSE(pending);
    channel->GetContentLength(&length);
    EXPECT_EQ(length, -1);
    nsCString type;
    ASSERT_EQ(channel->GetContentType(type), NS_OK);
    EXPECT_STREQ(type.get(), "application/x-unknown-content-type");
    EXPECT_TRUE(tmpIsEmpty()) << "the end of the stream removes the file and its directory";
}

TEST_F(Browser, OpdefPathsAndQuoting)
{
    // The path splits at its first "?", and one leading slash is dropped: "//T/N?S" gives "/T/N"
    // and "S", "A?B?C" gives "A" and "B?C". Without a "?" the whole text lands in section. An
    // empty half makes the result false, yet both strings are still set.
    struct
    {
        const char *path, *op, *section;
        bool ok;
    } cases[] = {
        {"/T/N?S", "T/N", "S", true},   {"//T/N?S", "/T/N", "S", true},
        {"A?B?C", "A", "B?C", true},    {"T/N", "", "T/N", false},
        {"/?S", "", "S", false},        {"/T?", "T", "", false},
    };
    for (const auto &c : cases)
    {
        std::string op, section;
        EXPECT_EQ(OpdefChannel::parsePath(c.path, op, section), c.ok) << c.path;
        EXPECT_EQ(op, c.op) << c.path;
        EXPECT_EQ(section, c.section) << c.path;
    }
    // Inside the double quotes a backslash and a quote each get a backslash in front: /t/a\b
    // becomes /t/a\\b. The semicolon needs none, as the quotes already hold it.
    EXPECT_EQ(OpdefChannel::buildCommand("/t/a\\b", "Shop/x", "a \"b\";c"),
              "otcontentsave -o \"/t/a\\\\b\" \"Shop/x\" \"a \\\"b\\\";c\"");

    nsCOMPtr<nsIChannel> channel;
    // Without a "?" there is no section name, so the URL fails before any command is run.
    EXPECT_EQ(open("opdef:/Shop/plastic", channel), NS_ERROR_MALFORMED_URI);
    EXPECT_EQ(channel.get(), nullptr);

    // a channel dropped without streaming leaves nothing behind
    ASSERT_EQ(open("opdef:/Shop/plastic?DialogScript", channel), NS_OK);
    // The private directory exists as soon as the channel is opened, before AsyncOpen is called.
    EXPECT_FALSE(tmpIsEmpty());
    // Drops the last reference, and with it the channel has to remove its directory.
    channel = nullptr;
    EXPECT_TRUE(tmpIsEmpty());

    // blanks, quotes, semicolons and a dollar stay inside their arguments
    ASSERT_EQ(open("opdef:/Shop/odd one?a b\";c\\ $x", channel), NS_OK);
    Collector *c = new Collector;
    nsCOMPtr<nsIStreamListener> hold = c;
    EXPECT_EQ(stream(channel, c), "odd bytes\n");
    channel = nullptr;

    // a section the host does not have: the host's message fails the channel
    EXPECT_EQ(open("opdef:/Shop/plastic?NoSuchSection", channel), nsresult(0x804B0011));
    // A failed open must clean up as well, though the caller never gets a channel to release.
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Browser, AStoppedHostGivesTheConnectionError)
{
    Process host;
    // Starting a host and stopping it again yields a port number on which nothing listens any
    // more.
    const int port = startHost(host, {});
    ASSERT_GT(port, 0);
    host.signal(SIGTERM);
    // Waits for the process to end, so that its port is closed before the connection tries it. A
    // death by signal shows as 128 plus the signal number.
    ASSERT_EQ(host.wait(), 128 + SIGTERM);
    nsCOMPtr<ICorvaneConnection> c = newConnection();
    c->SetSocketPortNum(port);
    char *reply = nullptr;
    // Run reports NS_OK even when no host answers; the failure is told only by the text of the
    // reply, so a caller has to look at that.
    ASSERT_EQ(c->Run("echo x", &reply), NS_OK);
    EXPECT_EQ(takeString(reply), theConnectionError);
    EXPECT_EQ(c->RunPythonStatements("x"), NS_OK);
    nsCOMPtr<nsIChannel> channel;
    // The channel, unlike Run, turns the connection error into a failure code, the same one as for
    // a section the host does not have.
    EXPECT_EQ(open("opdef:/Shop/plastic?DialogScript", channel), nsresult(0x804B0011));
    EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(Browser, AHostThatNeverAnswersDoesNotHoldTheCaller)
{
    // accepts the connection, reads, and then keeps it open in silence
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa;
    // The zeroed port makes bind pick a free one, which getsockname reads back below.
    memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, (struct sockaddr *)&sa, sizeof(sa)), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t len = sizeof(sa);
    ::getsockname(server, (struct sockaddr *)&sa, &len);
    const int port = ntohs(sa.sin_port);
    // Low port numbers are remapped, as with 80 in PortsAreRemappedForEveryInstance, so the
    // connection would go to another port than this socket's.
    if (port < 10000)
        GTEST_SKIP() << "the system gave a port below 10000";
    std::thread silent([server]() {
        const int conn = ::accept(server, nullptr, nullptr);
        // Must stay longer than the 5.5 seconds allowed below. The caller then passes only by
        // giving up on its own, not because this side closed the connection.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        if (conn >= 0)
            ::close(conn);
    });
    nsCOMPtr<ICorvaneConnection> c = newConnection();
    c->SetSocketPortNum(port);
    char *reply = nullptr;
    // The steady clock is not moved by changes to the system time, which would spoil the
    // measurement.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(c->Run("echo x", &reply), NS_OK);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(takeString(reply), theConnectionError);
    EXPECT_LT(seconds, 5.5);
    // The thread still uses the listening socket and must be joined before its object is
    // destroyed, so the join comes before the close.
    silent.join();
    ::close(server);
}
