// The render-stream stand-ins: the multi-plane image, the message handler
// over a real connection, and the lock-file directory.

#include "PXL_Raster.h"
#include "TIL_DeepRaster.h"
#include "TIL_DeepRasterReader.h"
#include "TIL_DeepSocketHandler.h"
#include "TIL_TileTivro.h"
#include "UT_NetPacket.h"
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A reader with one 4 x 3 plane of the format and vector size.
struct Reader : TIL_DeepRasterReader
{
    Reader(int format, int vsize)
    {
        setResolution(4, 3);
        addPlane("C", format, vsize);
        createDeepRaster(true);
        setDeepRaster(stealDeepRaster());
        owned.reset(getDeepRaster());
    }
    std::unique_ptr<TIL_DeepRaster> owned;
};

// Both ends of a connection: the handler reads what the test writes.
struct Pipe
{
    Pipe()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ours = fds[0];
        mine.reset(new UT_NetSocket(nullptr, fds[0], true));
        theirs = new UT_NetSocket(nullptr, fds[1], true);
    }
    void send(const std::string &payload)
    {
        UT_NetPacket p;
        ASSERT_GT(p.writePacket(mine.get(), payload.data(), payload.size()), 0);
    }
    void hangUp() { mine.reset(); }
    std::unique_ptr<UT_NetSocket> mine;
    int ours;
    UT_NetSocket *theirs;
};

std::string
tileMessage(const std::string &head, const std::vector<unsigned char> &px)
{
    std::string m = head;
    m += '\0';
    m.append(reinterpret_cast<const char *>(px.data()), px.size());
    return m;
}

} // namespace

TEST(TIL_DeepRaster, TilesAreBigEndianOnTheWireAndMustFit)
{
    Reader r(1, 1);
    TIL_DeepRaster &img = *r.getDeepRaster();
    // Two 16-bit pixels at (1,2)-(2,2): 0x0102 and 0xff00.
    EXPECT_TRUE(img.writeTile(0, 1, 2, 2, 2, "\x01\x02\xff\x00", 4));
    uint16 v[2];
    std::memcpy(v, &img.getPlane(0).pixels[(2 * 4 + 1) * 2], 4);
    EXPECT_EQ(v[0], 0x0102);
    EXPECT_EQ(v[1], 0xff00);
    struct Case
    {
        int plane, x0, x1, y0, y1;
        size_t bytes;
    } bad[] = {
        {0, 3, 4, 0, 0, 4},  // past the right edge
        {0, 0, 0, 3, 3, 2},  // past the bottom
        {0, -1, 0, 0, 0, 4}, // negative
        {0, 2, 1, 0, 0, 0},  // reversed
        {1, 0, 0, 0, 0, 2},  // no such plane
        {0, 0, 1, 0, 0, 3},  // short
        {0, 0, 1, 0, 0, 5},  // long
    };
    const char zeros[8] = {};
    for (const Case &c : bad)
        EXPECT_FALSE(img.writeTile(c.plane, c.x0, c.x1, c.y0, c.y1, zeros, c.bytes)) << c.x0 << c.y0;
}

TEST(TIL_DeepRaster, HalfFloatsAndDisplay)
{
    EXPECT_EQ(TIL_DeepRaster::floatToHalf(1.0f), 0x3c00);
    EXPECT_EQ(TIL_DeepRaster::floatToHalf(0.5f), 0x3800);
    EXPECT_EQ(TIL_DeepRaster::floatToHalf(65504.0f), 0x7bff);
    EXPECT_EQ(TIL_DeepRaster::floatToHalf(-2.0f), 0xc000);
    EXPECT_FLOAT_EQ(TIL_DeepRaster::halfToFloat(0x3555), 0.333251953125f);
    // The grey of pixels not yet sent: 0.1568 of the range.
    Reader r(3, 3);
    r.getDeepRaster()->clearOutside(-1, 0, 0, 4, 3, 0.1568f);
    PXL_Raster out;
    r.getDeepRaster()->toRGBA(out, 0);
    ASSERT_EQ(out.getXres(), 4);
    EXPECT_EQ(out.getPixel(3, 2)[0], 40);
    EXPECT_EQ(out.getPixel(3, 2)[3], 255);
}

// Pages out to a private file and back; the checkerboard of the picture
// before a new render.
TEST(TIL_DeepRaster, PagedToDiskAndBackAndDithered)
{
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("deep-page-" + std::to_string(::getpid())))
                                .string();
    std::filesystem::create_directories(dir);
    Reader r(0, 1);
    TIL_DeepRaster &img = *r.getDeepRaster();
    r.getDeepRaster()->clearOutside(-1, 0, 0, 3, 2, 1.0f);
    img.getPlane(0).pixels[5] = 7;
    EXPECT_EQ(img.getMemoryBytes(), 12);
    ASSERT_TRUE(img.writeToDisk(dir));
    ASSERT_TRUE(img.isOnDisk());
    const std::string file = img.getDiskFile();
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 12);
    EXPECT_EQ(img.getMemoryBytes(), 0);
    ASSERT_TRUE(img.readFromDisk());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(img.getPlane(0).pixels[5], 7);
    EXPECT_EQ(img.getPlane(0).pixels[4], 255);
    // A directory that cannot take the file keeps the pixels.
    EXPECT_FALSE(img.writeToDisk(dir + "/none"));
    EXPECT_EQ(img.getMemoryBytes(), 12);
    // The file goes with the image.
    {
        Reader other(0, 1);
        ASSERT_TRUE(other.getDeepRaster()->writeToDisk(dir));
        const std::string f = other.getDeepRaster()->getDiskFile();
        EXPECT_TRUE(std::filesystem::exists(f));
        other.owned.reset();
        EXPECT_FALSE(std::filesystem::exists(f));
    }
    // Every other pixel at half: (1,0) and (0,1), not (0,0).
    img.dither(0);
    EXPECT_EQ(img.getPlane(0).pixels[0], 255);
    EXPECT_EQ(img.getPlane(0).pixels[1], 128);
    EXPECT_EQ(img.getPlane(0).pixels[4], 128);
    EXPECT_EQ(img.getPlane(0).pixels[5], 7);
    std::filesystem::remove_all(dir);
}

TEST(TIL_DeepSocketHandler, MessagesReachTheReader)
{
    Reader r(0, 3);
    Pipe p;
    TIL_DeepSocketHandler h(7, p.theirs, &r);
    p.send(tileMessage("T 0 1 2 1 1", std::vector<unsigned char>(6, 200)));
    p.send(std::string("S statusmessage  half done\0", 27));
    p.send("L blockchannels a \"b c\" 'd\"e' f\\ g");
    p.send("I flipbook 1 -2 3");
    p.send("F gamma 2.2");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(h.processInput()) << i;
    EXPECT_EQ(r.getDeepRaster()->getPlane(0).pixels[(1 * 4 + 1) * 3], 200);
    EXPECT_EQ(r.getDeepRaster()->getPlane(0).pixels[(1 * 4 + 0) * 3], 0);
    EXPECT_EQ(r.getTags().at("statusmessage"), "half done");
    EXPECT_EQ(r.getTags().at("blockchannels"), "a b c d\"e f g");
    EXPECT_EQ(r.getTags().at("flipbook"), "1 -2 3");
    EXPECT_EQ(r.getTags().at("gamma"), "2.2");
    EXPECT_FALSE(r.isComplete());
    p.send("E");
    EXPECT_FALSE(h.processInput());
    EXPECT_TRUE(r.isComplete());
    EXPECT_FALSE(r.getDeepRaster()->isIncomplete());
    EXPECT_FALSE(h.hasConnection());
}

// Where the user points goes back to the renderer as "M x y" packets;
// a renderer that never reads holds at most 4 KiB of them.
TEST(TIL_DeepSocketHandler, MousePositionsReachTheRenderer)
{
    Reader r(0, 1);
    Pipe p;
    TIL_DeepSocketHandler h(1, p.theirs, &r);
    h.setMousePosition(3, 40);
    char buf[64];
    const ssize_t n = ::recv(p.ours, buf, sizeof(buf), 0);
    const char want[] = {0, 0, 0, 7, 0, 'M', ' ', '3', ' ', '4', '0', 0};
    ASSERT_EQ(n, ssize_t(sizeof(want)));
    EXPECT_EQ(std::memcmp(buf, want, sizeof(want)), 0);
    // Fill the connection: the positions that do not fit wait, bounded.
    int size = 4096;
    ::setsockopt(p.theirs->getSocket(), SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    for (int i = 0; i < 100000; ++i)
        h.setMousePosition(i, i);
    EXPECT_GT(h.getPendingOutput(), 0u);
    EXPECT_LE(h.getPendingOutput(), 4096u);
    EXPECT_TRUE(h.hasConnection());
}

TEST(TIL_DeepSocketHandler, PeerClosingCompletes)
{
    Reader r(0, 1);
    Pipe p;
    TIL_DeepSocketHandler h(1, p.theirs, &r);
    p.hangUp();
    EXPECT_FALSE(h.processInput());
    EXPECT_TRUE(r.isComplete());
}

TEST(TIL_DeepSocketHandler, MalformedMessagesDropTheConnection)
{
    const std::string cases[] = {
        "X what",
        "T 0 0 0 0",                                   // too few numbers
        tileMessage("T 0 0 0 0 0", {1, 2}),            // wrong byte count
        tileMessage("T 0 0 4 0 0", {0, 0, 0, 0, 0}),   // outside
        tileMessage("T 1 0 0 0 0", {0}),               // no such plane
        tileMessage("T 0 0 0 -1 0", {0}),              // negative
        tileMessage("T 0 0 0 0 99999999999", {0}),     // huge
        "T 0 0 0 0 0",                                 // no NUL, no pixels
        "S",                                           // no name
        "L name \"open",                               // unterminated quote
        "I name 1 two",
        "F name 1.5x",
    };
    for (const std::string &m : cases)
    {
        Reader r(0, 1);
        Pipe p;
        TIL_DeepSocketHandler h(1, p.theirs, &r);
        p.send(m);
        EXPECT_FALSE(h.processInput()) << m;
        EXPECT_FALSE(h.hasConnection()) << m;
        EXPECT_FALSE(r.isComplete()) << m;
        EXPECT_TRUE(r.getDeepRaster()->isIncomplete()) << m;
    }
}

TEST(TIL_DeepSocketHandler, LyingLengthsAreRefused)
{
    Reader r(0, 1);
    Pipe p;
    TIL_DeepSocketHandler h(1, p.theirs, &r);
    // A length above the largest tile and text, with nothing behind it.
    const unsigned char head[5] = {0x7f, 0xff, 0xff, 0xff, 0};
    ASSERT_EQ(::write(p.ours, head, 5), 5);
    EXPECT_FALSE(h.processInput());
    EXPECT_FALSE(r.isComplete());
    // A length that fits but a packet cut short.
    Reader r2(0, 1);
    Pipe p2;
    TIL_DeepSocketHandler h2(1, p2.theirs, &r2);
    const unsigned char cut[8] = {0, 0, 0, 20, 0, 'E', 0, 0};
    ASSERT_EQ(::write(p2.ours, cut, 8), 8);
    p2.hangUp();
    EXPECT_FALSE(h2.processInput());
    EXPECT_FALSE(r2.isComplete());
}

TEST(TIL_TileTivro, LockFilesLiveInAPrivateDirectory)
{
    const std::string base = (std::filesystem::temp_directory_path() /
                              ("til-lock-" + std::to_string(::getpid())))
                                 .string();
    std::filesystem::create_directories(base);
    const char *old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    UT_WorkBuffer a, b;
    ASSERT_TRUE(TIL_TileTivro::getLockFile(a, false));
    ASSERT_TRUE(TIL_TileTivro::getLockFile(b, true));
    EXPECT_EQ(std::string(a.buffer()), base + "/corvane/tivro-render.lock");
    EXPECT_EQ(std::string(b.buffer()), base + "/corvane/tivro-flipbook.lock");
    struct stat st;
    ASSERT_EQ(::lstat((base + "/corvane").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Others may write: refused.
    ::chmod((base + "/corvane").c_str(), 0777);
    EXPECT_FALSE(TIL_TileTivro::getLockFile(a, false));
    // A symbolic link in its place: refused.
    ::rmdir((base + "/corvane").c_str());
    std::filesystem::create_directories(base + "/elsewhere");
    ::symlink((base + "/elsewhere").c_str(), (base + "/corvane").c_str());
    EXPECT_FALSE(TIL_TileTivro::getLockFile(a, false));
    // Without the variable: corvane-<uid> under TMPDIR.
    ::unsetenv("XDG_RUNTIME_DIR");
    const char *oldTmp = std::getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", base.c_str(), 1);
    ASSERT_TRUE(TIL_TileTivro::getLockFile(a, false));
    EXPECT_EQ(std::string(a.buffer()),
              base + "/corvane-" + std::to_string(::geteuid()) + "/tivro-render.lock");
    if (oldTmp)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    if (old)
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    std::filesystem::remove_all(base);
}
