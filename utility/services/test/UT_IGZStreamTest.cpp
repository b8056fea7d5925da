/*
 * Tests the gzip and zlib decoding streams stacked on file, memory and sub-range streams.
 * Compressed input comes from the system's gzip, from zlib, or from a member put together byte by
 * byte, and is then damaged, joined or embedded as a case needs. It is read back through the
 * decoder and compared with the original text. Damage is expected to surface through isError()
 * during reading, not at construction, so a test has to read before it checks for failure.
 */
#include "UT_IFStream.h"
#include "UT_IGZStream.h"
#include "UT_IStream.h"
#include "UT_IStreamBuf.h"
#include "UT_IZStream.h"
#include "UT_WorkBuffer.h"

#include "UT_IStreamTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class UT_IGZStreamTest : public testing::Test
{
protected:
    // Compresses data with the system's gzip, from a file called name so
    // that the header carries the name.
    std::string systemGzip(const std::string &data, const char *name,
                           const char *options = "")
    {
        std::string in = myDir.file(name);
        utWriteFile(in, data);
        // gzip replaces the input with a file of the same name plus .gz, which is read back below;
        // -f lets it overwrite one that is already there.
        std::string cmd = std::string("gzip -f ") + options + " '" + in + "'";
        EXPECT_EQ(::system(cmd.c_str()), 0) << cmd;
        return utReadFile(in + ".gz");
    }

    // Everything the gzip stream over a file holding gz delivers, in
    // binary reads of block bytes.
    std::string readGzipFile(const std::string &gz, bool *failed = nullptr,
                             size_t block = 65536)
    {
        std::string path = myDir.file("input.gz");
        utWriteFile(path, gz);
        UT_IFStream file(path.c_str(), UT_ISTREAM_BINARY);
        UT_IGZStream is(file);
        std::string out;
        std::string chunk(block, '\0');
        int64 n;
        // A result of 0 ends the loop both at a proper end and on damage; only isError()
        // afterwards tells them apart. Without a failed pointer, an error counts as a test
        // failure.
        while ((n = is.bread(&chunk[0], (int64)chunk.size())) > 0)
            out.append(chunk.data(), (size_t)n);
        if (failed)
            *failed = is.isError();
        else
            EXPECT_FALSE(is.isError());
        return out;
    }

    UT_StreamTempDir myDir;
};

// Builds a gzip member by hand around raw deflate data of text.
std::string
member(const std::string &text, int flags, const std::string &fields)
{
    // Negative window bits make zlib produce bare deflate data without its own header and
    // checksum, since the gzip framing is added here.
    std::string raw = utDeflate(text, -15);
    std::string out;
    // The fixed gzip header has ten bytes: two magic bytes, method 8 for deflate, the flags, and
    // six bytes for time, extra flags and system, left at zero. Optional fields follow it
    // directly.
    out += '\x1F';
    out += '\x8B';
    out += '\x08';
    out += (char)flags;
    out += std::string(6, '\0');
    out += fields;
    out += raw;
    uLong crc = crc32(0L, (const Bytef *)text.data(), (uInt)text.size());
    // The trailer holds the CRC-32 and then the length, both of the uncompressed text and with the
    // low byte first. For "data" the length is stored as 04 00 00 00.
    for (int i = 0; i < 4; ++i)
        out += (char)((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        out += (char)((text.size() >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

TEST_F(UT_IGZStreamTest, SystemGzipWithName)
{
    const std::string data = utRecords(1500000);
    std::string gz = systemGzip(data, "named.txt");
    ASSERT_GT(gz.size(), 10u);
    // Bit 0x08 says that a file name follows the header. Without it the test would pass without
    // making the decoder skip a name.
    ASSERT_TRUE(gz[3] & 0x08) << "gzip stored no name";
    EXPECT_EQ(readGzipFile(gz), data);
}

TEST_F(UT_IGZStreamTest, HeaderFields)
{
    const std::string data = utRecords(20000, 3);
    // The system's gzip output with a comment field spliced in after the
    // name (the name field is kept).
    std::string gz = systemGzip(data, "commented.txt", "-N");
    ASSERT_TRUE(gz[3] & 0x08);
    // The search starts behind the ten fixed bytes, because those may contain zeros themselves.
    // The first zero from there on ends the name.
    size_t name_end = gz.find('\0', 10);
    ASSERT_NE(name_end, std::string::npos);
    std::string with_comment = gz.substr(0, name_end + 1) + "a comment" + '\0' +
                               gz.substr(name_end + 1);
    // Bit 0x10 announces the comment; if it were not set, the decoder would take the comment's
    // text for compressed data.
    with_comment[3] = (char)(with_comment[3] | 0x10);
    EXPECT_EQ(readGzipFile(with_comment), data);

    // Extra field, name, comment and header CRC together.
    std::string fields = std::string("\x05\x00", 2) + "xtra!" + "file.txt" + '\0' +
                         "comment" + '\0' + "\xAB\xCD";
    // 0x1F sets all five defined flags, and the optional fields must come in this order: extra
    // data with its two-byte length (5 for "xtra!"), name, comment, header CRC. The CRC bytes are
    // fixed values, not computed from the header.
    EXPECT_EQ(readGzipFile(member(data, 0x1F, fields)), data);
    EXPECT_EQ(readGzipFile(member(data, 0, "")), data);
}

TEST_F(UT_IGZStreamTest, ConcatenatedMembers)
{
    const std::string a = utRecords(300000, 1), b = utRecords(200000, 2);
    std::string gz = systemGzip(a, "first.txt") + systemGzip(b, "second.txt");
    EXPECT_EQ(readGzipFile(gz), a + b);

    // Line reads run across the member boundary; an empty member between
    // two others adds nothing.
    std::string three = member("one\ntw", 0, "") + member("", 0, "") + member("o\nthree", 0, "");
    // "tw" ends the first member and "o" starts the third, so "two" comes out whole only if the
    // decoder passes a trailer, an empty member and another header within one line.
    UT_IStream mem(three.data(), (int64)three.size(), UT_ISTREAM_ASCII);
    UT_IGZStream is(mem);
    UT_WorkBuffer buf;
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "one");
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "two");
    ASSERT_TRUE(is.getLine(buf));
    EXPECT_STREQ(buf.buffer(), "three");
    // "three" has no newline and still counted as a line; only the next call reports the end, and
    // without an error.
    EXPECT_FALSE(is.getLine(buf));
    EXPECT_TRUE(is.isEof());
    EXPECT_FALSE(is.isError());

    // Bytes after the last member that start no member are ignored.
    std::string tail = member("data", 0, "") + std::string(7, '\0');
    EXPECT_EQ(readGzipFile(tail), "data");
}

TEST_F(UT_IGZStreamTest, DamagedMembersFail)
{
    const std::string data = utRecords(100000, 5);
    const std::string good = systemGzip(data, "damaged.txt");
    ASSERT_GT(good.size(), 20u);
    struct Case
    {
        const char *what;
        std::string gz;
    };
    // The last eight bytes of a member are four of CRC and then four of length. Offset -8
    // therefore hits the CRC, -1 the top byte of the length, and -6 the CRC of the second member.
    std::string crc = good, len = good, body = good, second = good + good;
    crc[crc.size() - 8] ^= 0x01;
    len[len.size() - 1] ^= 0x40;
    body[body.size() / 2] ^= 0x55;
    second[second.size() - 6] ^= 0x10;
    // In the last case the extra bytes begin with the gzip magic, so they count as a member and
    // their method 7 is an error, unlike the zero bytes that ConcatenatedMembers expects to be
    // ignored.
    const Case cases[] = {
        {"crc", crc},
        {"length", len},
        {"body", body},
        {"second member crc", second},
        {"no trailer", good.substr(0, good.size() - 8)},
        {"half a trailer", good.substr(0, good.size() - 3)},
        {"truncated data", good.substr(0, good.size() / 2)},
        {"bad second header", good + std::string("\x1F\x8B\x07\x00", 4)},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        bool failed = false;
        std::string out = readGzipFile(c.gz, &failed);
        EXPECT_TRUE(failed);
    }
}

// Before a damaged trailer or where the data is cut short, every byte zlib
// itself decodes from the same input is delivered, in small reads and in
// large ones, and only then the stream fails.
TEST_F(UT_IGZStreamTest, DamagedMembersDeliverTheGoodBytesFirst)
{
    const std::string data = utRecords(3000000, 7);
    // Window bits of 31 are 15 plus 16, which asks zlib for a gzip wrapper.
    const std::string good = utDeflate(data, 31);
    std::string crc = good;
    crc[crc.size() - 8] ^= 0x01;
    const std::string cases[] = {crc, good.substr(0, good.size() - 3),
                                 good.substr(0, good.size() / 3)};
    for (const std::string &gz : cases)
    {
        // What zlib's gzip decoder makes of it in one pass.
        z_stream z = {};
        ASSERT_EQ(inflateInit2(&z, 31), Z_OK);
        // One byte more than the text needs, so that a full output buffer is never the reason why
        // inflate stops.
        std::string want(data.size() + 1, '\0');
        z.next_in = (Bytef *)gz.data();
        z.avail_in = (uInt)gz.size();
        z.next_out = (Bytef *)&want[0];
        z.avail_out = (uInt)want.size();
        EXPECT_NE(inflate(&z, Z_FINISH), Z_STREAM_END);
        want.resize(want.size() - z.avail_out);
        inflateEnd(&z);
        ASSERT_GT(want.size(), 900000u); // past one output block
        for (size_t block : {4096u, 1u << 20})
        {
            SCOPED_TRACE(block);
            bool failed = false;
            const std::string got = readGzipFile(gz, &failed, block);
            EXPECT_EQ(got.size(), want.size());
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text; the
            // size check above gives the useful numbers.
            EXPECT_TRUE(got == want);
            EXPECT_TRUE(failed);
        }
    }
}

TEST_F(UT_IGZStreamTest, BadHeaderFailsAtFirstRead)
{
    const std::string data = "payload";
    // 0x20 is a reserved flag bit in the gzip format, so a header that sets it must be rejected.
    std::string reserved = member(data, 0x20, "");
    std::string method = member(data, 0, "");
    method[2] = 7;
    std::string magic = member(data, 0, "");
    magic[1] = 0x00;
    // The literals contain zero bytes, hence the explicit lengths. The 14-byte header announces a
    // name but ends before the zero that would close it.
    const std::string cases[] = {reserved, method, magic, std::string("\x1F\x8B", 2),
                                 std::string("\x1F\x8B\x08\x08\0\0\0\0\0\0name", 14),
                                 std::string()};
    for (const std::string &gz : cases)
    {
        UT_IStream mem(gz.data(), (int64)gz.size(), UT_ISTREAM_BINARY);
        UT_IGZStream is(mem);
        EXPECT_FALSE(is.isError()); // reported by the first read
        char buf[16];
        EXPECT_EQ(is.bread(buf, sizeof(buf)), 0);
        EXPECT_TRUE(is.isError());
        // Clearing the error or seeking never reaches the decoder.
        is.clearError();
        EXPECT_EQ(is.getc(), -1);
        EXPECT_FALSE(is.seekg(0, 0));
        is.clearError();
        // The failure is permanent: clearing the flag does not revive the stream, and the next
        // read sets the error again.
        EXPECT_EQ(is.bread(buf, sizeof(buf)), 0);
        EXPECT_TRUE(is.isError());
        EXPECT_TRUE(is.isEof());
    }
}

TEST_F(UT_IGZStreamTest, SeeksAndPeeks)
{
    const std::string data = utRecords(400000, 9);
    std::string gz = member(data.substr(0, 150000), 0x08, std::string("n\0", 2)) +
                     member(data.substr(150000), 0, "");
    UT_IStream mem(gz.data(), (int64)gz.size(), UT_ISTREAM_BINARY);
    // The returned stream belongs to the caller, who deletes it at the end of the test.
    UT_IStream *is = mem.getGzipStream();
    ASSERT_TRUE(is->isBinary());
    EXPECT_EQ(is->peek(), (uchar)data[0]);
    char buf[10];
    ASSERT_EQ(is->bread(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(0, 10));
    EXPECT_EQ(is->tellg(), 10);

    // Forward into the second member, back to the first, and relative.
    ASSERT_TRUE(is->seekg(300000, 0));
    // The first member holds 150000 bytes, so offset 300000 lies 150000 bytes into the second;
    // offsets count decoded bytes across members.
    EXPECT_EQ(is->getc(), (uchar)data[300000]);
    ASSERT_TRUE(is->seekg(5, 0));
    ASSERT_EQ(is->bread(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(5, 10));
    // Mode 1 is relative to the current position: 5 + 10 bytes read gives 15, and 3 back from
    // there is 12.
    ASSERT_TRUE(is->seekg(-3, 1));
    EXPECT_EQ(is->tellg(), 12);
    EXPECT_EQ(is->getc(), (uchar)data[12]);
    EXPECT_FALSE(is->seekg(0, 2));
    // Seeking from the end (mode 2) or past the last byte is refused, but neither may leave an
    // error behind: the rewind and full read below must still work.
    EXPECT_FALSE(is->seekg((int64)data.size() + 1, 0));
    ASSERT_TRUE(is->seekg(0, 0));
    UT_WorkBuffer all;
    ASSERT_TRUE(is->getAll(all));
    EXPECT_EQ(std::string(all.buffer(), (size_t)all.length()), data);
    EXPECT_FALSE(is->isError());
    delete is;
}

TEST_F(UT_IGZStreamTest, Zlib)
{
    const std::string data = utRecords(200000, 4);
    const std::string z = utDeflate(data, 15);
    // "head" is read from the source first, so decoding has to begin at the source's current
    // position and not at its start; "after" must not be taken for data.
    const std::string framed = "head" + z + "after";
    UT_IStream mem(framed.data(), (int64)framed.size(), UT_ISTREAM_BINARY);
    char head[4];
    ASSERT_EQ(mem.bread(head, 4), 4);
    UT_IZStream is(mem);
    EXPECT_EQ(is.peek(), (uchar)data[0]);
    char buf[10];
    ASSERT_EQ(is.bread(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(0, 10));
    ASSERT_TRUE(is.seekg(150000, 0));
    ASSERT_TRUE(is.seekg(3, 0));
    EXPECT_EQ(is.getc(), (uchar)data[3]);
    ASSERT_TRUE(is.seekg(0, 0));
    UT_WorkBuffer all;
    ASSERT_TRUE(is.getAll(all));
    EXPECT_EQ(std::string(all.buffer(), (size_t)all.length()), data);

    // A damaged checksum and a stream cut short both fail.
    std::string bad = z;
    // The last byte belongs to the Adler-32 checksum that ends a zlib stream.
    bad[bad.size() - 1] ^= 0x01;
    std::string cut = z.substr(0, z.size() / 2);
    for (const std::string *s : {&bad, &cut})
    {
        UT_IStream m(s->data(), (int64)s->size(), UT_ISTREAM_BINARY);
        UT_IStream *zs = m.getZlibStream();
        // The buffer is larger than the text, so that the read runs on to the end of the data,
        // where the checksum is due.
        std::string out(data.size() + 10, '\0');
        zs->bread(&out[0], (int64)out.size());
        EXPECT_TRUE(zs->isError());
        EXPECT_TRUE(zs->isEof());
        delete zs;
    }
}

TEST_F(UT_IGZStreamTest, StackedOnRanges)
{
    // A gzip member inside a larger file, read through a sub-stream.
    const std::string data = utRecords(50000, 6);
    const std::string gz = member(data, 0, "");
    const std::string file = std::string(1000, 'x') + gz + std::string(500, 'y');
    std::string path = myDir.file("packed");
    utWriteFile(path, file);
    UT_IFStream fs(path.c_str(), UT_ISTREAM_BINARY);
    UT_IStream *sub = fs.getSubStream(1000, (int64)gz.size());
    UT_IGZStream is(*sub);
    delete sub; // the decoder holds the range
    UT_WorkBuffer all;
    ASSERT_TRUE(is.getAll(all));
    EXPECT_EQ(std::string(all.buffer(), (size_t)all.length()), data);
    UT_IStream *part = is.getSubStream(100, 20);
    UT_WorkBuffer word;
    ASSERT_TRUE(part->getAll(word));
    EXPECT_EQ(std::string(word.buffer()), data.substr(100, 20));
    delete part;
    // Reading the 20 bytes at offset 100 through the sub-stream moved the decoder itself, so the
    // rest starts at 120.
    EXPECT_EQ(utDrain(is), data.substr(120));
}
