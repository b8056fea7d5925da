// The render socket: headers, tags, the slots of a socket source, the lock
// file and the server with a loopback sender.

#include "FakeCommandPort.h"
#include "IMGUI_View2D.h"
#include "IMGUI_ViewerPrefs.h"
#include "IMGUI_Viewport2D.h"
#include "PXL_Raster.h"
#include "RenderSender.h"
#include "TIL_DeepSocketHandler.h"
#include "TIVRO_Blocking.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_HostLink.h"
#include "TIVRO_Hotkeys.h"
#include "TIVRO_ListenControl.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceSocket.h"
#include "TIVRO_ViewerManager.h"
#include "TivroTestFiles.h"
#include "UI_Feel.h"
#include "UI_Value.h"
#include "UT_NetSocket.h"
#include "tivro_DeepReader.h"
#include "tivro_RenderedImage.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

namespace
{

// Tests the condition before the deadline, so one that already holds returns without sleeping.
// Many callers poll the server inside the condition, which makes this loop drive the work as well
// as wait for it.
bool
waitFor(const std::function<bool()> &cond, int ms = 10000)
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

// A file that cannot be opened gives an empty text, so a comparison with expected content fails
// instead of throwing.
std::string
readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool
accepts(tivro_DeepReader &r, const std::string &header)
{
    return r.applyHeader(header.data(), header.size());
}

// A scratch lock directory and a viewer of the test's own.
class SocketTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
        theFrameRate = 30.0f;
        theCurrentTime = 0;
        // The process id keeps parallel test processes apart and the counter keeps the tests of
        // one process apart.
        myDir = (std::filesystem::temp_directory_path() /
                 ("tivro-sock-" + std::to_string(::getpid()) + "-" + std::to_string(++theCount)))
                    .string();
        std::filesystem::create_directories(myDir);
        ::setenv("XDG_RUNTIME_DIR", myDir.c_str(), 1);
        myViewer.reset(new TIVRO_ViewerManager);
        // The lock path follows from the runtime directory set above. Tests that plant a lock of
        // their own must first create the corvane directory.
        myLock = myDir + "/corvane/tivro-render.lock";
    }
    void TearDown() override
    {
        // Connections and server go first, while the viewer they were started with still exists.
        // The host port is static, so it is put back to -1, no host, for the next test.
        TIVRO_SourceSocket::closeAllConnections();
        TIVRO_SourceSocket::stopListening();
        TIVRO_HostLink::setHostPort(-1);
        myViewer.reset();
        std::filesystem::remove_all(myDir);
    }
    // A source of the viewer's own and a reader attached to it with an
    // image of w x h.
    tivro_DeepReader *attach(TIVRO_SourceSocket &src, int w = 4, int h = 2)
    {
        auto *r = new tivro_DeepReader;
        const std::string head = "O 1 " + std::to_string(w) + " " + std::to_string(h) + " 0 0 1 8";
        EXPECT_TRUE(accepts(*r, head));
        r->createDeepRaster(true);
        r->setDeepRaster(r->stealDeepRaster());
        src.addReader(r);
        r->setSource(&src);
        myReaders.emplace_back(r);
        return r;
    }
    // An image placed at a frame, with no reader.
    tivro_RenderedImage *place(TIVRO_SourceSocket &src, int frame)
    {
        tivro_DeepReader *r = attach(src);
        tivro_RenderedImage *img = r->getImage();
        src.setImageFrame(frame, img);
        src.removeReader(r);
        r->setSource(nullptr);
        return img;
    }
    std::vector<std::unique_ptr<tivro_DeepReader>> myReaders;
    std::unique_ptr<TIVRO_ViewerManager> myViewer;
    std::string myDir;
    std::string myLock;
    static int theCount;
};
int SocketTest::theCount = 0;

} // namespace

TEST(tivro_DeepReader, HeaderTable)
{
    // This test has no fixture, and the memory limit in the settings decides which headers are
    // accepted.
    TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
    {
        tivro_DeepReader r;
        // In the O form the last two numbers are codes: 1 becomes format 0 and 4 becomes three
        // components. The two before the codes follow the width and height.
        ASSERT_TRUE(accepts(r, "O 1 640 480 0 0 1 4"));
        EXPECT_EQ(r.getXres(), 640);
        EXPECT_EQ(r.getYres(), 480);
        ASSERT_EQ(r.getNumPlanes(), 1);
        EXPECT_EQ(r.getPlaneInfo(0).name, "C");
        EXPECT_EQ(r.getPlaneInfo(0).format, 0);
        EXPECT_EQ(r.getPlaneInfo(0).vectorSize, 3);
    }
    {
        // Unmapped codes pass through.
        tivro_DeepReader r;
        ASSERT_TRUE(accepts(r, "O 1 640 480 0 0 3 2"));
        EXPECT_EQ(r.getPlaneInfo(0).format, 3);
        EXPECT_EQ(r.getPlaneInfo(0).vectorSize, 2);
    }
    {
        tivro_DeepReader r;
        // The R form gives a plane count and then, for each plane, name, format, vector size,
        // black and white. These are taken as they stand, without the code mapping of the O form.
        ASSERT_TRUE(accepts(r, "R 1 64 48 0 0 1 C 3 4 0 255"));
        ASSERT_EQ(r.getNumPlanes(), 1);
        EXPECT_EQ(r.getPlaneInfo(0).name, "C");
        EXPECT_EQ(r.getPlaneInfo(0).format, 3);
        EXPECT_EQ(r.getPlaneInfo(0).vectorSize, 4);
        EXPECT_EQ(r.getPlaneInfo(0).black, 0u);
        EXPECT_EQ(r.getPlaneInfo(0).white, 255u);
    }
    {
        tivro_DeepReader r;
        // Quotes keep a name with a space together, so the header cannot simply be split at
        // spaces.
        ASSERT_TRUE(accepts(r, "R 2 8 8 0 0 2 \"my plane\" 0 3 0 255 Pz 3 1 0 1"));
        EXPECT_EQ(r.getPlaneInfo(0).name, "my plane");
        EXPECT_EQ(r.getPlaneInfo(1).name, "Pz");
    }
    const char *rejected[] = {
        "R 1 64 48 0 0",                  // five words
        "R 1 64 48 0 0 2 C 0 3 0 255",    // two planes, one given
        "R 1 64 48 0 0 0",                // no plane
        "R 1 64 48 0 0 65",               // too many planes
        "R 1 64 48 0 0 1 C 5 3 0 255",    // format 5
        "R 1 64 48 0 0 1 C 0 5 0 255",    // vector size 5
        "R 1 64 48 0 0 1 C 0 0 0 255",    // vector size 0
        "R 1 64 48 0 0 1 C 0 3 -1 255",   // negative black point
        "O 1 640 480 0 0 1",              // six numbers
        "O 1 0 480 0 0 1 4",              // no width
        "O 1 32769 480 0 0 1 4",          // too wide
        "O 1 640 -480 0 0 1 4",           // negative height
        "O 1 99999999999 480 0 0 1 4",    // beyond an int
        "O 1 640 480 0 0 32 4",           // a format code that stays unknown
        "O 1 640 480 0 0 1 2x",           // not a number
        "X 1 640 480 0 0 1 4",            // another form
        "",
    };
    for (const char *h : rejected)
    {
        // A new reader for each header, so nothing accepted or refused earlier can influence the
        // next result.
        tivro_DeepReader r;
        EXPECT_FALSE(accepts(r, h)) << h;
    }
    // Within the -m limit only: 16 Mb take 2048 x 2048 RGBA but not 4096 x 4096.
    TIVRO_CommandLine::settings().memoryBytes = 16 * 1024;
    // The limit counts kilobytes: 16 x 1024 of them are 16 MB. An image of 2048 x 2048 x 4 bytes
    // is exactly that and still passes, while 4096 x 4096 x 4 is 64 MB.
    tivro_DeepReader small, big;
    EXPECT_TRUE(accepts(small, "O 1 2048 2048 0 0 1 8"));
    EXPECT_FALSE(accepts(big, "O 1 4096 4096 0 0 1 8"));
    // With the limit switched off, the same 64 MB header is accepted although memoryBytes has not
    // changed.
    TIVRO_CommandLine::settings().limitMemory = false;
    tivro_DeepReader unlimited;
    EXPECT_TRUE(accepts(unlimited, "O 1 4096 4096 0 0 1 8"));
}

TEST(tivro_DeepReader, NewSourceHeaderOverAConnection)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Both packets are written before anything reads them. They wait in the socket's buffer, so
    // one thread can play both ends.
    UT_NetSocket peer(nullptr, fds[0], true);
    UT_NetPacket p;
    // The lengths count the closing zero byte: 2 for "n" and 16 for the 15 characters of the
    // header.
    ASSERT_GT(p.writePacket(&peer, "n", 2), 0);
    ASSERT_GT(p.writePacket(&peer, "O 3 4 2 0 0 1 4", 16), 0);
    tivro_DeepReader r;
    auto *conn = new UT_NetSocket(nullptr, fds[1], true);
    // One call reads both packets: "n" sets the wish for a new source, and the header after it
    // supplies the size and handler number 3.
    ASSERT_TRUE(r.readHeader(conn));
    EXPECT_TRUE(r.wantsNewSource());
    EXPECT_EQ(r.getHandlerNumber(), 3);
    ASSERT_NE(r.getHandler(), nullptr);
    // Unsent pixels show the waiting grey.
    EXPECT_EQ(r.getImage()->getPlane(0).pixels[0], 40);
}

TEST_F(SocketTest, TagTable)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    EXPECT_EQ(src->getSourceName(), "ip");
    EXPECT_EQ(src->getFullSourceName(), "Rendered Images");
    tivro_DeepReader *r = attach(*src);
    auto list = [&](const char *name, std::vector<std::string> v) { return r->setTag(1, name, v); };

    // Starts from mode 3 so that the change to 1 by "prev" is visible. The unknown word after it
    // must leave 1 in place.
    myViewer->setMissingFrameMode(3);
    list("missingmode", {"prev"});
    EXPECT_EQ(myViewer->getMissingFrameMode(), 1);
    list("missingmode", {"sideways"});
    EXPECT_EQ(myViewer->getMissingFrameMode(), 1);

    // Not above 0: nothing changes.
    myViewer->getView2D()->setGamma(1.5f);
    // A gamma of 0 is refused and 1.5 stays, which is why the test first sets a value other than
    // the default.
    list("gamma", {"0"});
    EXPECT_FLOAT_EQ(myViewer->getView2D()->getGamma(), 1.5f);
    list("gamma", {"2.2"});
    EXPECT_FLOAT_EQ(myViewer->getView2D()->getGamma(), 2.2f);

    // Appending: "currentframe 12" lands on the source's last frame.
    EXPECT_EQ(src->getRenderMode(), 0);
    // Render mode 0 appends, so the 12 is not used and the image keeps frame 1, the last one there
    // is.
    list("currentframe", {"12"});
    EXPECT_EQ(src->frameOfImage(r->getImage()), 1);
    EXPECT_EQ(r->getImage()->frame, 1);
    // Out of range or not a number: ignored.
    list("rendermode", {"replace"});
    EXPECT_EQ(src->getRenderMode(), 2);
    // Taking 2000000000 literally would need as many slots, and "7x" is a number with something
    // after it. The slot count of 1 shows that neither was used.
    list("currentframe", {"2000000000"});
    list("currentframe", {"7x"});
    EXPECT_EQ(src->getNumSlots(), 1);
    list("framerange", {"1", "2000000000"});
    list("framerange", {"-5", "200000"});
    // Length 0 means that no range has been accepted so far; both ranges above are refused whole
    // rather than cut down.
    EXPECT_EQ(src->getRangeLength(), 0);
    list("framerange", {"1", "48"});
    EXPECT_EQ(src->getRangeLength(), 48);
    // The same tag as before, but in replace mode, so this time the image does go to frame 12.
    list("currentframe", {"12"});
    EXPECT_EQ(src->frameOfImage(r->getImage()), 12);

    list("pixelaspect", {"-1"});
    int token = 0;
    // Opens the source before its sequence is asked for. The aspect is still 1 because -1 was
    // refused.
    src->open(token, 0, 0);
    EXPECT_FLOAT_EQ(src->getSequence(0)->getAspect(), 1.0f);
    list("pixelaspect", {"2"});
    EXPECT_FLOAT_EQ(src->getSequence(0)->getAspect(), 2.0f);

    // The integer tag "flipbook" is taken and never reaches the base.
    const int64 one = 1;
    EXPECT_TRUE(r->setTag(1, "flipbook", &one, 1));
    EXPECT_EQ(r->getTags().count("flipbook"), 0u);
    EXPECT_TRUE(r->setTag(1, "other", &one, 1));
    // Other integer tags do reach the base, which keeps them as text.
    EXPECT_EQ(r->getTags().at("other"), "1");

    // Channel names that could change the host command are dropped.
    list("blockchannels", {"/obj/geo1:tx", "a;rm -rf", "b\"c", "d\ne", "ry-2.x"});
    // Letters, digits, slash, colon, minus and dot pass. A semicolon, space, quote or line break
    // drops the whole name, because exportBlocking() joins the names with spaces into one command
    // line.
    EXPECT_EQ(src->getBlockedChannels(), (std::vector<std::string>{"/obj/geo1:tx", "ry-2.x"}));

    // A port outside 1..65535 is ignored.
    list("corvaneportnum", {"70000"});
    // -1 stands for no host, so a refused port leaves the link unset.
    EXPECT_EQ(TIVRO_HostLink::getHostPort(), -1);
    list("corvaneportnum", {"0"});
    EXPECT_EQ(TIVRO_HostLink::getHostPort(), -1);
}

TEST_F(SocketTest, SubstituteFrames)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    // Images at 1 and 5 make five slots, with 2, 3 and 4 empty between them.
    place(*src, 1);
    place(*src, 5);
    ASSERT_EQ(src->getNumSlots(), 5);
    // Each row is mode, frame asked for, frame shown. Mode 0 takes the nearest image and on a tie
    // the earlier one: 3 is two away from both 1 and 5 and gives 1. Mode 1 looks back, mode 2
    // forward, and mode 3 returns the frame itself.
    struct Case
    {
        int mode, frame, shown;
    } cases[] = {
        {0, 3, 1}, {0, 4, 5}, {0, 2, 1}, {2, 2, 5}, {1, 4, 1}, {3, 3, 3},
        {0, 9, 5}, {1, 9, 5}, {2, 9, 9}, {0, -4, 1}, {2, -4, 1}, {1, -4, -4},
    };
    // Past the ends, a mode that finds no image on its side returns the frame unchanged: from 9
    // mode 2 gives 9, from -4 mode 1 gives -4. Mode 0 takes the end image.
    for (const Case &c : cases)
    {
        myViewer->setMissingFrameMode(c.mode);
        EXPECT_EQ(src->getSubstituteFrame(c.frame), c.shown) << c.mode << " " << c.frame;
    }
    EXPECT_TRUE(src->frameExists(5, true));
    // With true as second argument an empty slot still does not count as an existing frame, even
    // though another image would be shown for it.
    EXPECT_FALSE(src->frameExists(3, true));
}

TEST_F(SocketTest, CurrentFrameZeroGrowsTheFront)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    tivro_RenderedImage *first = place(*src, 1);
    tivro_DeepReader *r = attach(*src); // appended in slot 1
    ASSERT_EQ(src->getNumSlots(), 2);
    r->setTag(1, "currentframe", std::vector<std::string>{"0"});
    // A slot is added in front for frame 0, so the slots now begin at 0 instead of 1.
    EXPECT_EQ(src->getFirstSlotFrame(), 0);
    // The count stays 2: one slot came in front, and the one the image left at the end is gone.
    ASSERT_EQ(src->getNumSlots(), 2);
    EXPECT_EQ(src->getSlot(0), r->getImage());
    EXPECT_EQ(src->getSlot(1), first);
}

TEST_F(SocketTest, DeletingTheMiddleFrame)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    place(*src, 1);
    place(*src, 2);
    tivro_RenderedImage *third = place(*src, 3);
    // deleteFrame() takes a slot index from 0, so 1 means frame 2.
    src->deleteFrame(1);
    ASSERT_EQ(src->getNumSlots(), 2);
    EXPECT_EQ(src->getSlot(1), third);
    // The images behind the gap move up by one, and the number each image carries has to follow
    // its slot: 3 becomes 2.
    EXPECT_EQ(third->frame, 2);
    src->deleteFrame(7); // not a slot: nothing
    EXPECT_EQ(src->getNumSlots(), 2);
}

TEST_F(SocketTest, ExportBlockingSendsTheMovesOnce)
{
    // A host port is contacted at 10000 above its number, so 7411 is served by a listener on
    // 17411.
    progtest::FakeCommandPort host(17411);
    if (!host.ok())
        GTEST_SKIP() << "port 17411 is taken";
    TIVRO_HostLink::setHostPort(7411);
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    place(*src, 1);
    place(*src, 2);
    tivro_RenderedImage *img = place(*src, 3);
    // These names open the exported command, before the pairs of old and new frames.
    src->setBlockedChannels({"a", "b"});
    // Frame 3 moves to 5 (keys at 0, 1/30, 4/30 s).
    src->applyBlocking({0.0f, 1.0f / 30, 4.0f / 30});
    // applyBlocking() raises this flag and exportBlocking() clears it. Leaving and removing a
    // sequence both depend on it.
    EXPECT_TRUE(TIVRO_Blocking::getBlockingChanged());
    // The third key gives floor(4 + 0.5) + 1 = 5, and frame 5 is slot 4.
    EXPECT_EQ(src->getSlot(4), img);
    // Frames 1 and 2 have not moved, so the one pair sent is 3 5.
    EXPECT_EQ(src->exportBlocking(), "chkeymv -q a b 3 5 ");
    // The image now carries its new number, so a second export finds no difference and returns an
    // empty command.
    EXPECT_EQ(img->frame, 5);
    EXPECT_FALSE(TIVRO_Blocking::getBlockingChanged());
    EXPECT_EQ(src->exportBlocking(), "");
    ASSERT_TRUE(host.waitFor(1, 5000));
    // Gives a wrongly repeated command time to arrive before the exact list is compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"chkeymv -q a b 3 5 "}));
}

TEST_F(SocketTest, HostPortChangesSendCloseport)
{
    // One listener for each host port used below, 10000 higher: 7001, 7002 and 1234.
    progtest::FakeCommandPort first(17001), second(17002), mapped(11234);
    if (!first.ok() || !second.ok() || !mapped.ok())
        GTEST_SKIP() << "a test port is taken";
    TIVRO_HostLink::setHostPort(7001);
    TIVRO_HostLink::setHostPort(7001); // the same port: nothing sent
    TIVRO_HostLink::setHostPort(7002);
    // Changing to 7002 tells the old host to close its port. Exactly one command is expected,
    // which also shows that setting 7001 twice sent nothing.
    ASSERT_TRUE(first.waitFor(1, 5000));
    EXPECT_EQ(first.commands(), (std::vector<std::string>{"closeport 7001"}));
    TIVRO_HostLink::setHostPort(1234);
    ASSERT_TRUE(second.waitFor(1, 5000));
    EXPECT_EQ(second.commands(), (std::vector<std::string>{"closeport 7002"}));
    EXPECT_TRUE(TIVRO_HostLink::sendHostCommand("fcur 4"));
    std::string message, detail;
    EXPECT_TRUE(TIVRO_HostLink::setHostFrame(9, message, detail));
    // The fake host may record the command after it closed the connection.
    ASSERT_TRUE(mapped.waitFor(2, 5000));
    EXPECT_EQ(mapped.commands(), (std::vector<std::string>{"fcur 4", "fcur 9"}));
    TIVRO_HostLink::setHostPort(-1);
    // With the port at -1 the call fails and fills both texts, which the caller can then show to
    // the user.
    EXPECT_FALSE(TIVRO_HostLink::setHostFrame(9, message, detail));
    EXPECT_EQ(message, "Cannot set frame in Corvane.");
    EXPECT_EQ(detail, "Tivro was not launched from Corvane.");
}

TEST_F(SocketTest, LockFileText)
{
    int pid = 0, port = 0;
    // The 9 is the full length of the text with its line end. The process id comes first and the
    // port second.
    EXPECT_TRUE(TIVRO_SourceSocket::parseLockText("123 4567\n", 9, pid, port));
    EXPECT_EQ(pid, 123);
    EXPECT_EQ(port, 4567);
    // Process ids must be above 0 and fit an int: 2147483648 is one too large. 99999999 would fit
    // but is refused as well, so the ceiling for an id lies lower. The last entries lack a usable
    // port.
    const char *bad[] = {"abc", "-1 5", "0 5", "2147483648 5", "99999999 5", "12", "12 x", ""};
    for (const char *t : bad)
        EXPECT_FALSE(TIVRO_SourceSocket::parseLockText(t, std::strlen(t), pid, port)) << t;
}

TEST_F(SocketTest, ListeningWritesTheLockAndStopRemovesIt)
{
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false));
    // The server gets up to five seconds to come up before its port is asked for and the test
    // connects.
    ASSERT_TRUE(TIVRO_SourceSocket::waitUntilListening(5000));
    const int port = TIVRO_SourceSocket::getServerPort();
    // The lock holds process id, space, port and line end, the very form that parseLockText()
    // reads.
    EXPECT_EQ(readText(myLock), std::to_string(::getpid()) + " " + std::to_string(port) + "\n");
    struct stat st;
    ASSERT_EQ(::stat(myLock.c_str(), &st), 0);
    // Just the owner may read or write the lock.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Loopback only.
    UT_NetSocket probe("127.0.0.1", port, true, 0);
    EXPECT_EQ(probe.connect(2000), 0);
    probe.close();
    TIVRO_SourceSocket::stopListening();
    EXPECT_FALSE(TIVRO_SourceSocket::isListening());
    EXPECT_FALSE(std::filesystem::exists(myLock));
}

TEST_F(SocketTest, StaleAndInvalidLocksAreReplaced)
{
    std::filesystem::create_directories(myDir + "/corvane");
    ::chmod((myDir + "/corvane").c_str(), 0700);
    // A lock that names this very process cannot belong to another viewer, so it is replaced
    // silently.
    const std::string own = std::to_string(::getpid()) + " 1\n";
    for (const std::string &text : {std::string("abc\n"), std::string("0 5\n"), own})
    {
        std::ofstream(myLock) << text;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false)) << text;
        const std::string err = testing::internal::GetCapturedStderr();
        // Compares two truth values: the message has to appear for the two unreadable texts and
        // must be absent for the own one.
        EXPECT_EQ(err.find("Invalid lock file") != std::string::npos, text != own) << err;
        EXPECT_EQ(readText(myLock), std::to_string(::getpid()) + " " +
                                        std::to_string(TIVRO_SourceSocket::getServerPort()) + "\n");
        // Stops the server so that the next round starts afresh with its own planted lock.
        TIVRO_SourceSocket::stopListening();
    }
    // A symbolic link in the lock's place is not followed.
    const std::string target = myDir + "/target";
    std::ofstream(target) << "keep";
    ::symlink(target.c_str(), myLock.c_str());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false));
    testing::internal::GetCapturedStderr();
    // Writing through the link would have replaced this text with a process id and port.
    EXPECT_EQ(readText(target), "keep");
    TIVRO_SourceSocket::stopListening();
}

TEST_F(SocketTest, LiveOwnerKeepsTheLock)
{
    std::filesystem::create_directories(myDir + "/corvane");
    ::chmod((myDir + "/corvane").c_str(), 0700);
    // Process 1 always runs.
    std::ofstream(myLock) << "1 4000\n";
    // With both later flags false, a lock held by a running process makes the start fail and
    // leaves the lock as it was.
    EXPECT_FALSE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false));
    EXPECT_EQ(readText(myLock), "1 4000\n");
    // With the second flag true the same situation ends the process with code 1 instead of
    // returning false. EXPECT_EXIT runs the call in a child process, so the test run itself goes
    // on.
    EXPECT_EXIT(TIVRO_SourceSocket::startListening(myViewer.get(), false, true, false),
                testing::ExitedWithCode(1), "");
    EXPECT_EQ(readText(myLock), "1 4000\n");
}

TEST_F(SocketTest, TakeOverSignalsTheOwner)
{
#if defined(__SANITIZE_THREAD__)
    // A child forked from a threaded process never gets its signal under
    // ThreadSanitizer; the program test takes over from a real viewer.
    GTEST_SKIP() << "fork under ThreadSanitizer";
#endif
    std::filesystem::create_directories(myDir + "/corvane");
    ::chmod((myDir + "/corvane").c_str(), 0700);
    // The pipe tells the parent when the child is ready. A SIGUSR1 sent before the handler is set
    // would kill the child by default, and its lock would stay.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The other viewer: gives up its lock on SIGUSR1.  The child only
    // makes async-signal-safe calls (the parent has threads).
    static char lock[4096];
    // Filled before the fork, so the child has the path already. It is static because a signal
    // handler must be a lambda without captures and can reach nothing local.
    std::snprintf(lock, sizeof(lock), "%s", myLock.c_str());
    const pid_t child = ::fork();
    if (child == 0)
    {
        struct sigaction sa = {};
        sa.sa_handler = [](int) {
            ::unlink(lock);
            ::_exit(0);
        };
        ::sigaction(SIGUSR1, &sa, nullptr);
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(2);
        // (A sanitizer delivers signals between calls: no pause.)
        for (;;)
            ::usleep(1000);
    }
    char c;
    // Blocks until the child's byte arrives, that is, until its handler is in place.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::ofstream(myLock) << child << " 4000\n";
    // The third flag asks for a take-over: the process named in the lock is signalled and this
    // viewer goes on to write its own lock.
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, true));
    int st = 0;
    ASSERT_EQ(::waitpid(child, &st, 0), child);
    // Exit code 0 comes from the handler alone, so it proves that the child was signalled and
    // removed its lock itself.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(readText(myLock), std::to_string(::getpid()) + " " +
                                    std::to_string(TIVRO_SourceSocket::getServerPort()) + "\n");
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(SocketTest, StreamedTilesFillTheImage)
{
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false));
    ASSERT_TRUE(TIVRO_SourceSocket::waitUntilListening(5000));
    // Takes the port from the lock file, as a renderer would, and checks it against the server's
    // own answer.
    const int port = progtest::RenderSender::portFromLockFile(myLock);
    ASSERT_EQ(port, TIVRO_SourceSocket::getServerPort());
    progtest::RenderSender a;
    ASSERT_TRUE(a.connect(port));
    ASSERT_TRUE(a.text("O 1 4 2 0 0 1 8"));
    // pollConnections() returns bits: 2 is awaited for an image that joins a source, 4 further
    // down for one that starts a new source.
    ASSERT_TRUE(waitFor([] { return TIVRO_SourceSocket::pollConnections() & 2; }));
    TIVRO_SourceSocket *src = TIVRO_SourceSocket::getCurrentSource();
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(myViewer->getNumSources(), 1);
    // The numbers after the first are x from, x to, y from, y to, both ends included. This tile
    // covers the left half; the next one covers columns 2 and 3 of row 1 only, so the same columns
    // of row 0 are never sent.
    ASSERT_TRUE(a.solidTile(0, 0, 1, 0, 1, {255, 0, 0, 255}));
    ASSERT_TRUE(a.solidTile(0, 2, 3, 1, 1, {0, 0, 255, 255}));
    ASSERT_TRUE(a.end());
    // The condition polls each time it is tested and holds once the finished stream has left the
    // list.
    ASSERT_TRUE(waitFor([] {
        TIVRO_SourceSocket::pollConnections();
        return !TIVRO_SourceSocket::hasConnections();
    }));
    ASSERT_EQ(src->getNumSlots(), 1);
    tivro_RenderedImage *img = src->getSlot(0);
    EXPECT_FALSE(img->isIncomplete());
    PXL_Raster out;
    ASSERT_TRUE(src->getImage(out, 1));
    EXPECT_EQ(out.getPixel(1, 1)[0], 255);
    EXPECT_EQ(out.getPixel(3, 1)[2], 255);
    EXPECT_EQ(out.getPixel(3, 0)[0], 40); // never sent
    // A malformed message ends the next stream incomplete; "n" starts a new source.
    progtest::RenderSender b;
    ASSERT_TRUE(b.connect(port));
    ASSERT_TRUE(b.text("n"));
    ASSERT_TRUE(b.text("O 1 4 2 0 0 1 8"));
    ASSERT_TRUE(waitFor([] { return TIVRO_SourceSocket::pollConnections() & 4; }));
    TIVRO_SourceSocket *second = TIVRO_SourceSocket::getCurrentSource();
    EXPECT_NE(second, src);
    EXPECT_EQ(myViewer->getNumSources(), 2);
    ASSERT_TRUE(b.solidTile(0, 0, 0, 0, 0, {1, 2, 3, 4}));
    // Columns 3 to 4 reach past the last column, 3, of a four pixel wide image. The server refuses
    // the tile and closes the connection.
    ASSERT_TRUE(b.tile(0, 3, 4, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8})); // past the edge
    ASSERT_TRUE(waitFor([] {
        TIVRO_SourceSocket::pollConnections();
        return !TIVRO_SourceSocket::hasConnections();
    }));
    EXPECT_TRUE(b.peerClosed(2000));
    // The valid tile before the bad one does not make the image complete.
    EXPECT_TRUE(second->getSlot(0)->isIncomplete());
}

TEST_F(SocketTest, SilentPeerDoesNotStopOthers)
{
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false));
    ASSERT_TRUE(TIVRO_SourceSocket::waitUntilListening(5000));
    const int port = TIVRO_SourceSocket::getServerPort();
    progtest::RenderSender silent, real;
    // The silent peer connects first, so a server that waited for each header in turn would be
    // held up by it.
    ASSERT_TRUE(silent.connect(port));
    ASSERT_TRUE(real.connect(port));
    ASSERT_TRUE(real.text("O 1 2 2 0 0 1 1"));
    // The other is accepted at once; the silent one is dropped after its 5 s.
    EXPECT_TRUE(waitFor([] { return TIVRO_SourceSocket::pollConnections() & 2; }, 30000));
    EXPECT_TRUE(silent.peerClosed(30000));
}

// Eight peers that send nothing and a flood of more connections than a
// select set holds leave a good stream read while the quiet ones still
// wait out their header time.
TEST_F(SocketTest, FloodAndQuietPeersDoNotStopAGoodStream)
{
    const int flood = FD_SETSIZE + 6;
    struct rlimit lim;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    // Both ends of each connection live in this process, which takes two descriptors apiece. The
    // third share leaves room for everything else that is open.
    if (lim.rlim_cur < rlim_t(3 * flood))
    {
        // The soft limit can be raised up to the hard one. If that is still too low, the test is
        // skipped below.
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, rlim_t(3 * flood));
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < rlim_t(3 * flood))
        GTEST_SKIP() << "descriptor limit " << lim.rlim_cur;
    ASSERT_TRUE(TIVRO_SourceSocket::startListening(myViewer.get(), false, false, false));
    ASSERT_TRUE(TIVRO_SourceSocket::waitUntilListening(5000));
    const int port = TIVRO_SourceSocket::getServerPort();
    std::vector<std::unique_ptr<progtest::RenderSender>> quiet, many;
    for (int i = 0; i < flood; ++i)
    {
        many.emplace_back(new progtest::RenderSender);
        ASSERT_TRUE(many.back()->connect(port)) << i;
        ASSERT_TRUE(many.back()->text("O 1 1 1 0 0 1 8")) << i;
    }
    // Every flood connection open at once before any closes.
    ASSERT_TRUE(waitFor(
        [&] {
            TIVRO_SourceSocket::pollConnections();
            TIVRO_SourceSocket *src = TIVRO_SourceSocket::getCurrentSource();
            // There is one reader for each connection, so this count proves that the whole flood
            // is open at the same moment.
            return src && src->getNumReaders() == flood;
        },
        60000));
    // Destroying the senders closes their ends, and the loop below polls until the server has
    // noticed all of them.
    many.clear();
    ASSERT_TRUE(waitFor(
        [] {
            TIVRO_SourceSocket::pollConnections();
            return !TIVRO_SourceSocket::hasConnections();
        },
        60000));
    // Connected before the good stream, so they stand ahead of it.
    for (int i = 0; i < 8; ++i)
    {
        quiet.emplace_back(new progtest::RenderSender);
        ASSERT_TRUE(quiet.back()->connect(port));
    }
    progtest::RenderSender good;
    ASSERT_TRUE(good.connect(port));
    // Asks for a new source, so the good image is frame 1 in slot 0 there and does not land behind
    // the flood's images.
    ASSERT_TRUE(good.text("n"));
    ASSERT_TRUE(good.text("O 1 2 1 0 0 1 8"));
    ASSERT_TRUE(good.solidTile(0, 0, 1, 0, 0, {9, 8, 7, 255}));
    ASSERT_TRUE(good.end());
    ASSERT_TRUE(waitFor([] { return TIVRO_SourceSocket::pollConnections() & 4; }, 30000));
    ASSERT_TRUE(waitFor(
        [] {
            TIVRO_SourceSocket::pollConnections();
            return !TIVRO_SourceSocket::hasConnections();
        },
        30000));
    PXL_Raster out;
    TIVRO_SourceSocket *src = TIVRO_SourceSocket::getCurrentSource();
    ASSERT_TRUE(src && src->getImage(out, 1));
    EXPECT_EQ(out.getPixel(1, 0)[0], 9);
    EXPECT_FALSE(src->getSlot(0)->isIncomplete());
    // The quiet peers are dropped only at the end of their own time.
    int open = 0;
    // A timeout of 0 looks without waiting, so this counts the quiet peers that are still
    // connected at the moment the good stream is done.
    for (auto &q : quiet)
        open += q->peerClosed(0) ? 0 : 1;
    EXPECT_EQ(open, 8) << "a quiet peer held up the good stream";
    // Afterwards they must still be dropped, each within its own wait.
    for (auto &q : quiet)
        EXPECT_TRUE(q->peerClosed(30000));
}

// "render.source" starts and stops listening; "socket_server" and the
// keys follow.
TEST_F(SocketTest, ListenModeValues)
{
    UI_Value *mode = myViewer->getValueSymbol("render.source");
    UI_Value *server = myViewer->getValueSymbol("socket_server");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(server, nullptr);
    EXPECT_FALSE(TIVRO_ListenControl::isKeyEnabled(myViewer.get(), "disconnect.key"));
    mode->setValue(1.0);
    // Storing the value is followed by changed(), which lets the viewer act on it.
    mode->changed();
    EXPECT_TRUE(TIVRO_SourceSocket::isListening());
    EXPECT_TRUE(std::filesystem::exists(myLock));
    EXPECT_EQ(server->getInt(), 1);
    EXPECT_TRUE(TIVRO_ListenControl::isKeyEnabled(myViewer.get(), "disconnect.key"));
    // Renders to flipbooks: the server starts again under the other lock.
    mode->setValue(2.0);
    mode->changed();
    // Mode 2 uses a lock file of its own, so the one written for mode 1 has to disappear with the
    // first server.
    EXPECT_FALSE(std::filesystem::exists(myLock));
    EXPECT_TRUE(std::filesystem::exists(myDir + "/corvane/tivro-flipbook.lock"));
    EXPECT_EQ(mode->getInt(), 2);
    // The disconnect key turns it off.
    UI_Value *disconnect = myViewer->getValueSymbol("disconnect.key");
    disconnect->setValue(1.0);
    disconnect->changed();
    EXPECT_FALSE(TIVRO_SourceSocket::isListening());
    // Turning the server off by key must also be written back to both values, or the controls
    // would still show it as listening.
    EXPECT_EQ(mode->getInt(), 0);
    EXPECT_EQ(server->getInt(), 0);
    EXPECT_FALSE(TIVRO_ListenControl::isKeyEnabled(myViewer.get(), "killrender.key"));
}

// Another viewer holds the lock: without a screen the question answers
// "Cancel Listen" and the mode goes back to off.
TEST_F(SocketTest, ListeningWhileAnotherListensIsCancelled)
{
    std::filesystem::create_directories(myDir + "/corvane");
    ::chmod((myDir + "/corvane").c_str(), 0700);
    // Process 1 is always running, so this lock counts as held by a live viewer.
    std::ofstream(myLock) << "1 4000\n";
    UI_Value *mode = myViewer->getValueSymbol("render.source");
    // The question is written to the standard error stream here, where its text can be checked.
    testing::internal::CaptureStderr();
    mode->setValue(1.0);
    mode->changed();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Tivro: Tivro cannot open a connection to listen for renders.\n"
                       "\nPerhaps another Tivro session is currently listening?"),
              std::string::npos)
        << err;
    // After the refusal no server runs, both values are back at 0 and the other viewer's lock is
    // unchanged.
    EXPECT_FALSE(TIVRO_SourceSocket::isListening());
    EXPECT_EQ(mode->getInt(), 0);
    EXPECT_EQ(myViewer->getValueSymbol("socket_server")->getInt(), 0);
    EXPECT_EQ(readText(myLock), "1 4000\n");
}

// The host-frame gadget is enabled once a stream names the host's port;
// the export gadget while blocking changes wait; the window's progress
// shows the image being received at the current frame.
TEST_F(SocketTest, GadgetsAndProgress)
{
    // Host port 7413, named by the tag below, is reached 10000 higher.
    progtest::FakeCommandPort host(17413);
    if (!host.ok())
        GTEST_SKIP() << "port 17413 is taken";
    // Registered by address and local to this test, so both are taken out again at the end, before
    // they go out of scope.
    UI_Feel frameGadget, exportGadget;
    myViewer->setFeelSymbol("tivro.setcorvaneframe.gad", &frameGadget);
    myViewer->setFeelSymbol("tivro.exportblocking.gad", &exportGadget);
    // Both are switched off first, so that the later checks can see them being switched on.
    myViewer->enableHostFrameGadget(false);
    myViewer->enableExportBlockingGadget(false);
    EXPECT_FALSE(frameGadget.isEnabled());
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    tivro_DeepReader *r = attach(*src);
    r->setTag(1, "corvaneportnum", std::vector<std::string>{"7413"});
    EXPECT_TRUE(frameGadget.isEnabled());

    src->setRenderMode(2);
    src->setImageFrame(1, r->getImage());
    // The time is 0, which is frame 1, and the image was just placed there; that is why its
    // progress becomes the window's.
    src->updateProgress(0.5f, r->getImage());
    EXPECT_FLOAT_EQ(myViewer->getProgress(), 0.5f);

    place(*src, 2);
    TIVRO_Blocking::setBlockingSource(src.get());
    src->setBlockedChannels({"a"});
    // The second key gives floor(2 + 0.5) + 1 = 3 while the image stands at 2, so one move waits
    // for export.
    src->applyBlocking({0.0f, 2.0f / 30});
    EXPECT_TRUE(exportGadget.isEnabled());
    src->exportBlocking();
    EXPECT_FALSE(exportGadget.isEnabled());
    // The source is local and the blocking source is a plain static pointer, so it is cleared
    // before the source goes.
    TIVRO_Blocking::setBlockingSource(nullptr);
    myViewer->setFeelSymbol("tivro.setcorvaneframe.gad", nullptr);
    myViewer->setFeelSymbol("tivro.exportblocking.gad", nullptr);
}

// Setting the host's frame without a host says so in a message.
TEST_F(SocketTest, SetHostFrameWithoutAHost)
{
    testing::internal::CaptureStderr();
    // The key counts as handled even though the host's frame could not be set; the failure shows
    // in the message.
    EXPECT_TRUE(TIVRO_Hotkeys::handleKeypress(myViewer.get(), "tivro.setcorvaneframe"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Tivro: Cannot set frame in Corvane.\nTivro was not launched from Corvane.\n");
}

// With render over on, a new image of the same layout starts from the
// picture of the frame before it, dithered and complete.
TEST_F(SocketTest, RenderOverStartsFromThePictureBefore)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    tivro_RenderedImage *first = place(*src, 1);
    // Fills the whole 4 x 2 image at level 1.0, which is 255 in 8 bits.
    first->clearOutside(-1, 0, 0, 3, 1, 1.0f);
    first->setIncomplete(false);
    // The preference is needed just while attach() creates the image, and being static it is
    // switched off again at once.
    IMGUI_ViewerPrefs::theRenderOver = true;
    tivro_DeepReader *r = attach(*src);
    IMGUI_ViewerPrefs::theRenderOver = false;
    tivro_RenderedImage *next = r->getImage();
    ASSERT_NE(next, first);
    EXPECT_FALSE(next->isIncomplete());
    // Four 8-bit components a pixel: (0,0) kept, (1,0) at half.
    EXPECT_EQ(next->getPlane(0).pixels[0], 255);
    // Four bytes a pixel make byte 4 the first component of pixel (1, 0): half of 255 is 127.5,
    // rounded to 128.
    EXPECT_EQ(next->getPlane(0).pixels[4], 128);
    // Another layout: nothing copied.
    IMGUI_ViewerPrefs::theRenderOver = true;
    // Eight pixels wide against the four of the image before, so the two layouts differ.
    tivro_DeepReader *wide = attach(*src, 8, 2);
    IMGUI_ViewerPrefs::theRenderOver = false;
    EXPECT_TRUE(wide->getImage()->isIncomplete());
    EXPECT_EQ(wide->getImage()->getPlane(0).pixels[0], 0);
}

// Beyond the limit the oldest images that are neither received nor shown
// move to disk, and come back when shown; the server's exit removes the
// files left.
TEST_F(SocketTest, ImagesPagedOutWithinTheLimit)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    std::vector<tivro_RenderedImage *> img;
    for (int f = 1; f <= 3; ++f)
    {
        img.push_back(place(*src, f));
        // Levels of 1/4, 2/4 and 3/4 tell the images apart after they come back from disk.
        img.back()->clearOutside(-1, 0, 0, 3, 1, float(f) / 4);
        // Marks the image as fully received; one still being received would not be allowed to
        // leave memory.
        img.back()->setIncomplete(false);
    }
    myViewer->IMGUI_ViewerManager::addSource(src);
    theCurrentTime = 0; // frame 1 is shown
    // The three images have equal size, so the limits below can be given as multiples of one.
    const int64 one = img[0]->getMemoryBytes();
    // Three images exactly fill the limit, so nothing moves.
    EXPECT_EQ(TIVRO_SourceSocket::pageOutImages(3 * one), 0);
    // One image is over the limit. The first is the oldest but is being shown, so the second goes.
    EXPECT_EQ(TIVRO_SourceSocket::pageOutImages(2 * one), 1);
    EXPECT_FALSE(img[0]->isOnDisk());
    EXPECT_TRUE(img[1]->isOnDisk());
    EXPECT_FALSE(img[2]->isOnDisk());
    const std::string file = img[1]->getDiskFile();
    // Searching from position 0 backwards tests whether the path begins with the lock's directory.
    EXPECT_EQ(file.rfind(myDir + "/corvane/", 0), 0u) << file;
    // Shown again: read back, with its pixels.
    PXL_Raster raster;
    // Reading the frame loads the image again and deletes its file. Its level 2/4 comes back as
    // 128.
    ASSERT_TRUE(src->readImage(raster, 2));
    EXPECT_FALSE(img[1]->isOnDisk());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(raster.getPixel(0, 0)[0], 128);
    // Nothing may go: the limit is only exceeded.
    EXPECT_EQ(TIVRO_SourceSocket::pageOutImages(0), 2);
    // Even with a limit of 0 the shown image stays in memory; the two others go.
    EXPECT_FALSE(img[0]->isOnDisk());
    const std::string left = img[2]->getDiskFile();
    ASSERT_TRUE(std::filesystem::exists(left));
    tivro_RenderedImage::removeDiskFiles();
    EXPECT_FALSE(std::filesystem::exists(left));
    // Removes the source through the base class version, bypassing the viewer's own removal with
    // its question.
    myViewer->IMGUI_ViewerManager::removeSource(0);
}

// "background" shows the file under the images; "LUT" becomes the
// display look-up table.
TEST_F(SocketTest, BackgroundAndLutTags)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    tivro_DeepReader *r = attach(*src);
    const std::string bg = myDir + "/bg.png";
    ASSERT_TRUE(tivrotest::writePng(bg, 4, 2, {0, 255, 0, 255}, {0, 255, 0, 255}));
    // Besides naming the file, the tag loads it and turns on both transparency and background in
    // the viewport, without which it would not be seen.
    r->setTag(1, "background", std::vector<std::string>{bg});
    EXPECT_EQ(IMGUI_ViewerPrefs::theBackgroundFile, bg);
    ASSERT_NE(TIVRO_ViewerManager::getBackgroundSource(), nullptr);
    EXPECT_TRUE(myViewer->getView2D()->getViewport(0)->getTransparency());
    EXPECT_TRUE(myViewer->getView2D()->getViewport(0)->getBackground());
    r->setTag(1, "background", std::vector<std::string>{"a", "b"}); // not one value: ignored
    EXPECT_EQ(IMGUI_ViewerPrefs::theBackgroundFile, bg);
    r->setTag(1, "LUT", std::vector<std::string>{"/luts/film.lut"});
    EXPECT_EQ(IMGUI_ViewerPrefs::getDisplayLUT(), "/luts/film.lut");
    // Both preferences are static, so they are cleared here for the tests that follow.
    IMGUI_ViewerPrefs::theBackgroundFile.clear();
    myViewer->loadBackground();
    IMGUI_ViewerPrefs::setDisplayLUT("");
}

// Quitting with blocking changes not exported asks first; without a
// screen the answer is the default, exporting them.
TEST_F(SocketTest, QuittingAsksAboutUnexportedBlocking)
{
    // With no changes waiting, quitting is confirmed at once.
    EXPECT_TRUE(TIVRO_Hotkeys::confirmQuit());
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    place(*src, 1);
    place(*src, 2);
    TIVRO_Blocking::setBlockingSource(src.get());
    src->setBlockedChannels({"a"});
    // The second image stands at frame 2 and its key at 2/30 s is frame 3, so a move from 2 to 3
    // waits.
    src->applyBlocking({0.0f, 2.0f / 30});
    ASSERT_TRUE(TIVRO_Blocking::getBlockingChanged());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(TIVRO_Hotkeys::confirmQuit());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Tivro: There are unexported channel blocking changes. Would you like to export them?"),
              std::string::npos)
        << err;
    // The flag is down again, so the default answer did export before quitting was allowed.
    EXPECT_FALSE(TIVRO_Blocking::getBlockingChanged());
    TIVRO_Blocking::setBlockingSource(nullptr);
}

// Removing the sequence whose blocking changes are not exported asks
// first; without a screen the answer is the default, keeping it.  Without
// changes it goes at once and its blocking with it.
TEST_F(SocketTest, RemovingAsksAboutUnexportedBlocking)
{
    auto src = std::make_shared<TIVRO_SourceSocket>(myViewer.get(), 1, false);
    src->setRenderMode(2);
    place(*src, 1);
    place(*src, 2);
    // Uses the viewer's own addSource() and, below, removeSource(), since the question is part of
    // the viewer's version and not of the base one used elsewhere.
    myViewer->addSource(src);
    ASSERT_EQ(myViewer->getNumSources(), 1);
    TIVRO_Blocking::setBlockingSource(src.get());
    src->setBlockedChannels({"a"});
    src->applyBlocking({0.0f, 2.0f / 30});
    ASSERT_TRUE(TIVRO_Blocking::getBlockingChanged());
    testing::internal::CaptureStderr();
    myViewer->removeSource(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Tivro: This sequence has unexported channel blocking changes."), std::string::npos) << err;
    // The default answer keeps the sequence, and its blocking source stays set with it.
    EXPECT_EQ(myViewer->getNumSources(), 1);
    EXPECT_EQ(TIVRO_Blocking::getBlockingSource(), src.get());
    // Drops the flag by hand, so the second removal finds no changes and must print nothing.
    TIVRO_Blocking::setBlockingChanged(false);
    testing::internal::CaptureStderr();
    myViewer->removeSource(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(myViewer->getNumSources(), 0);
    // The removal clears the static blocking source itself, so it does not keep pointing to a
    // sequence that is gone.
    EXPECT_EQ(TIVRO_Blocking::getBlockingSource(), nullptr);
}
