#include "CPP_Manager.h"
#include "ZEL_CryptKey.h"
#include "ZEL_IStream.h"
#include "zel_CryptStream.h"

#include "ShaderTestUtil.h"
#include "ProgramRun.h"
#include "SmallDisk.h"

#include "UT_IStream.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <zlib.h>

using namespace shadertest;

namespace
{
// About 20000 bytes of section text in lines without carriage returns.
std::string
sectionText(size_t size)
{
    std::string text;
    for (int i = 0; text.size() < size; i++)
        text += "float v" + std::to_string(i) + " = noise(P * " +
                std::to_string(i % 97) + ");\n";
    // The result is exactly size bytes and ends with a newline even when the cut falls inside a
    // line. The size must be at least 1, since 0 would wrap around here.
    text.resize(size - 1);
    text += "\n";
    return text;
}

std::string
scrambleLines(const std::string &text)
{
    std::ostringstream os;
    ZEL_IStream writer(1);
    writer.setOutput(&os);
    std::istringstream is(text);
    std::string line;
    while (std::getline(is, line))
        EXPECT_TRUE(writer.writeLine((line + "\n").c_str()));
    // Closing comes before os.str() so that anything the writer still holds is part of the result.
    // A last line without a newline has gained one by now.
    writer.close();
    return os.str();
}

// The lines a reader delivers, each with a newline; false when reading
// stopped on damage.
bool
readLines(const std::string &data, int keep, std::string &out)
{
    UT_IStream *is = new UT_IStream(data.data(), (int64)data.size(),
                                    UT_ISTREAM_BINARY);
    ZEL_IStream reader(keep);
    reader.open(is); // owned by the reader
    UT_WorkBuffer buf;
    out.clear();
    while (reader.getLine(buf))
        out += std::string(buf.buffer()) + "\n";
    // getLine returns false at the end of the data as well as on damage, so the read error is what
    // tells them apart. The lines read before the stop stay in out.
    return reader.getReadError() == nullptr;
}

// A preprocessor whose sources may hold scrambled sections.
class ScrambledManager : public CPP_Manager
{
public:
    ScrambledManager() : CPP_Manager(0, nullptr) {}

protected:
    CPP_Stream *newStream() override { return new ZEL_IStream(0); }
};

uint32
header(const std::string &data, size_t at)
{
    // The word is stored with the highest byte first. The cast to uint8 comes before the widening
    // because a signed char of 0x80 or more would otherwise fill the upper bits with ones.
    return ((uint32)(uint8)data[at] << 24) | ((uint32)(uint8)data[at + 1] << 16) |
           ((uint32)(uint8)data[at + 2] << 8) | (uint32)(uint8)data[at + 3];
}
} // namespace

TEST(ZELScramble, TwentyThousandBytesMakeThreeBlocks)
{
    std::string text = sectionText(20000);
    std::ostringstream os;
    zel_CryptStream writer(&os);
    ASSERT_TRUE(writer.write(text.data(), (int)text.size()));
    ASSERT_TRUE(writer.flush());
    // The steps count whole blocks: 3 * 8192 = 24576, although the last block holds only 3616
    // bytes.
    EXPECT_EQ(writer.getSteps(), 24576);

    // Decode the blocks by hand with the format's constants.
    std::string data = os.str(), decoded;
    const ZEL_CryptKey &key = ZEL_CryptKey::get();
    // The state is set to the seed once, before the first block, and not again for each block.
    uint32 state = key.mySeed;
    std::vector<int> lengths;
    size_t at = 0;
    while (at < data.size())
    {
        ASSERT_LE(at + 4, data.size());
        // The top 12 bits are the tag, bit 16 says that the payload is compressed, and the low 16
        // bits are the payload length without the header.
        uint32 word = header(data, at);
        EXPECT_EQ(word >> 20, (uint32)ZEL_CryptKey::BLOCK_TAG);
        int n = (int)(word & 0xFFFF);
        ASSERT_LE(at + 4 + n, data.size());
        std::vector<uint8> block(8192, 0);
        ::memcpy(block.data(), data.data() + at + 4, (size_t)n);
        // Unscrambling comes before uncompress, since the writer compresses the text first and
        // scrambles the compressed bytes.
        zel_CryptStream::scramble(block.data(), n, state, key.myMultiplier,
                                  key.myAddend);
        std::vector<uint8> plain(8192);
        // uncompress takes the room available in size and replaces it with the number of bytes it
        // produced.
        uLongf size = 8192;
        if (word & 0x10000)
            ASSERT_EQ(::uncompress(plain.data(), &size, block.data(), (uLong)n), Z_OK);
        else
        {
            plain = block;
            size = (uLongf)n;
        }
        lengths.push_back((int)size);
        decoded.append((const char *)plain.data(), size);
        at += 4 + (size_t)n;
    }
    // 20000 = 8192 + 8192 + 3616: the lengths are those of the text, not of the stored payloads.
    EXPECT_EQ(lengths, (std::vector<int>{8192, 8192, 3616}));
    EXPECT_EQ(decoded, text);
}

TEST(ZELScramble, SectionsRoundTrip)
{
    std::string body = sectionText(20000);
    std::string plain = "surface s()\n{\n#pragma crypt\n" + body +
                        "#pragma crypt nested\ninner\n#pragma endcrypt\nmore\n"
                        "#pragma endcrypt\n}\n#pragma endcrypt stray\n";
    std::string scrambled = scrambleLines(plain);
    // Every full line of the body contains "noise", so none of it may show. The stray endcrypt
    // after the section stays readable as the last line, its final word and newline being the last
    // 6 bytes.
    EXPECT_EQ(scrambled.find("noise"), std::string::npos);
    EXPECT_EQ(scrambled.find("stray"), scrambled.size() - 6);

    // Nested pragmas are written as empty lines; the outer pair is kept.
    std::string expect = "surface s()\n{\n#pragma crypt\n" + body +
                         "\ninner\n\nmore\n#pragma endcrypt\n}\n#pragma endcrypt stray\n";
    std::string back;
    ASSERT_TRUE(readLines(scrambled, 1, back));
    EXPECT_EQ(back, expect);
    // Scrambling the read-back text again gives the same bytes.
    EXPECT_EQ(scrambleLines(back), scrambled);

    // Without keep, the pragma lines of a section read as empty lines.
    ASSERT_TRUE(readLines(scrambled, 0, back));
    EXPECT_EQ(back.substr(0, 15), "surface s()\n{\n\n");

    // Plain text between the pragmas passes through.
    std::string unscrambled = "a\n#pragma crypt\nb\nc\n#pragma endcrypt\nd\n";
    ASSERT_TRUE(readLines(unscrambled, 1, back));
    EXPECT_EQ(back, unscrambled);
}

TEST(ZELScramble, DamagedBlocksStopWithAReason)
{
    std::string good = scrambleLines("#pragma crypt\n" + sectionText(3000) +
                                     "#pragma endcrypt\nafter\n");
    size_t first = good.find('\n') + 1;
    uint32 word = header(good, first);
    // The damage below relies on a compressed first block: bytes changed in a plain one would not
    // be noticed by zlib.
    ASSERT_TRUE(word & 0x10000);
    auto withHeader = [&](uint32 w) {
        std::string d = good;
        d[first] = (char)(w >> 24);
        d[first + 1] = (char)(w >> 16);
        d[first + 2] = (char)(w >> 8);
        d[first + 3] = (char)w;
        return d;
    };
    std::string flipped = good;
    // Offset 20 lies past the four header bytes, so the header stays valid and the damage shows
    // only on decompression.
    flipped[first + 20] ^= 0x55;
    static const struct
    {
        const char *myName;
        const char *myReason;
    } names[] = {
        {"zero length", "invalid block length"},
        {"too long", "invalid block length"},
        {"high length bits", "invalid block length"},
        {"truncated payload", "truncated block"},
        {"truncated header", "truncated block header"},
        {"damaged zlib", "damaged compressed block"},
    };
    // The order must match names, as the two arrays are paired by index. The mask keeps the tag
    // and the compression bit and clears the length, giving 0; 8193 is one more than a block may
    // hold; 0x20000 sets a bit between length and flag that must be zero. The cuts leave 10
    // payload bytes, then half a header.
    std::string inputs[] = {
        withHeader(word & 0xFFF10000u),
        withHeader((word & 0xFFF10000u) | 8193u),
        withHeader(word | 0x20000u),
        good.substr(0, first + 4 + 10),
        good.substr(0, first + 2),
        flipped,
    };
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); i++)
    {
        UT_IStream *is = new UT_IStream(inputs[i].data(), (int64)inputs[i].size(),
                                        UT_ISTREAM_BINARY);
        ZEL_IStream reader(1);
        reader.open(is);
        UT_WorkBuffer buf;
        ASSERT_TRUE(reader.getLine(buf)) << names[i].myName;
        EXPECT_STREQ(buf.buffer(), "#pragma crypt");
        while (reader.getLine(buf))
            ;
        ASSERT_TRUE(reader.getReadError()) << names[i].myName;
        EXPECT_STREQ(reader.getReadError(), names[i].myReason) << names[i].myName;
    }
}

TEST(ZELScramble, PreprocessorReadsScrambledSources)
{
    ScratchDir dir;
    std::string plain = "#define GAIN 2\nfloat a = GAIN;\n#pragma crypt\n" +
                        sectionText(20000) +
                        "float b = GAIN * 3;\n#pragma endcrypt\nfloat c = GAIN;\n";
    std::string plainPath = dir.write("plain.zel", plain);
    std::string zelPath = dir.write("s.zel", scrambleLines(plain));
    dir.write("inc.h", "#include \"s.zel\"\n");

    CPP_Manager reference(0, nullptr);
    ASSERT_TRUE(openWith(reference, plainPath, {"-P"}));
    std::string expect = drain(reference);
    // The plain reader delivers the pragma lines themselves.
    for (const char *pragma : {"#pragma crypt\n", "#pragma endcrypt\n"})
        expect.replace(expect.find(pragma), ::strlen(pragma), "\n");

    ScrambledManager cpp;
    ASSERT_TRUE(openWith(cpp, dir.file("inc.h"), {"-P"}));
    std::string got = drain(cpp);
    // The extra newline in front is the empty line of the #include in inc.h.
    EXPECT_EQ(got, "\n" + expect);
    EXPECT_TRUE(cpp.hasScrambledInput());

    // A damaged section is reported, not compiled half-read.
    std::string damaged = scrambleLines(plain);
    damaged.resize(damaged.size() / 2);
    std::string badPath = dir.write("bad.zel", damaged);
    ScrambledManager bad;
    ASSERT_TRUE(openWith(bad, badPath, {"-P"}));
    std::string out = drain(bad);
    std::string tail = "Unable to read the rest of the file: truncated block";
    size_t at = out.rfind("# error cpp error: \"" + badPath + "\":");
    ASSERT_NE(at, std::string::npos);
    // The message ends the output without a newline, so nothing from after the damage follows it.
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_LT(out.size(), expect.size());
}

TEST(ZELScramble, KeySetting)
{
    // The starting values differ from the parsed ones, so a parse that stored nothing would be
    // noticed.
    ZEL_CryptKey key = {1, 2, 3};
    // Each number follows C notation: 0x10 is 16 and the leading zero makes 010 octal, which is 8.
    // Exactly three fields are needed, and signs or values beyond 32 bits are refused.
    EXPECT_TRUE(ZEL_CryptKey::parse("0x10:7:010", key));
    EXPECT_EQ(key.mySeed, 16u);
    EXPECT_EQ(key.myMultiplier, 7u);
    EXPECT_EQ(key.myAddend, 8u);
    for (const char *bad : {"", "1:2", "1:2:3:4", "a:b:c", "1:2:99999999999", "-1:2:3"})
        EXPECT_FALSE(ZEL_CryptKey::parse(bad, key)) << bad;
}

// ---- the zcrypt program ---------------------------------------------------------

TEST(Zcrypt, CopiesScramblesAndIsIdempotent)
{
    ScratchDir dir;
    std::string z = ZCRYPT_BIN;
    std::string src = dir.write("src.zel", "top\n#pragma crypt\n" + sectionText(20000) +
                                               "#pragma endcrypt\nlast line");
    auto r = run(z + " " + src + " " + dir.file("once"), dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    r = run(z + " " + dir.file("once") + " " + dir.file("twice"), dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string once = readFile(dir.file("once"));
    // Running on output that is already scrambled reads the section back and writes the same
    // bytes, so a second pass does no harm.
    EXPECT_EQ(once, readFile(dir.file("twice")));
    EXPECT_EQ(once.substr(0, 18), "top\n#pragma crypt\n");
    // The source had no newline at its end; the output gains one.
    EXPECT_EQ(once.substr(once.size() - 10), "last line\n");
    EXPECT_LT(once.size(), 20000u);

    // Standard input to standard output, and one argument.
    r = run(z + " < " + dir.file("once"), dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, once);
    r = run(z + " " + src, dir.path());
    EXPECT_EQ(r.out, once);

    // The same setting reads back; another key gives other bytes.
    std::string env = "CORVANE_ZEL_CRYPT_KEY=0x2F6B91D3:0x41C64E6D:0x3039 ";
    r = run(env + z + " " + src, dir.path());
    EXPECT_EQ(r.out, once);
    r = run("CORVANE_ZEL_CRYPT_KEY=7:69069:1 " + z + " " + src + " " +
                dir.file("other"),
            dir.path());
    ASSERT_EQ(r.status, 0);
    std::string other = readFile(dir.file("other"));
    EXPECT_NE(other, once);
    r = run("CORVANE_ZEL_CRYPT_KEY=7:69069:1 " + z + " " + dir.file("other"),
            dir.path());
    EXPECT_EQ(r.out, other);
    // A setting that cannot be parsed stops the program and is named in the message, rather than
    // giving way to the built-in key.
    r = run("CORVANE_ZEL_CRYPT_KEY=nonsense " + z + " " + src, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CORVANE_ZEL_CRYPT_KEY"), std::string::npos);
}

TEST(Zcrypt, Failures)
{
    ScratchDir dir;
    std::string z = ZCRYPT_BIN;
    std::string text = "a\n#pragma crypt\nsecret\n#pragma endcrypt\n";
    std::string src = dir.write("f.zel", text);

    // The same file as source and destination is refused untouched, also
    // through another name.
    ASSERT_EQ(::symlink(src.c_str(), dir.file("link.zel").c_str()), 0);
    // The link has a different path for the same file, so comparing names would not be enough.
    for (std::string dest : {src, dir.file("link.zel")})
    {
        auto r = run(z + " " + src + " " + dest, dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("same file"), std::string::npos);
        EXPECT_EQ(readFile(src), text);
    }

    // Every write to /dev/full fails for lack of space. Through standard output the message gives
    // no reason; for a named destination it does.
    auto r = run(z + " " + src + " > /dev/full", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error writing output\n");
    r = run(z + " " + src + " /dev/full", dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error writing /dev/full: No space left on device\n");

    // Damaged scrambled input ends with the reason and status 1.
    std::string scrambled = run(z + " " + src, dir.path()).out;
    // The source ends with its section, so the last bytes belong to a block, and dropping three
    // leaves its payload short of the length in the header.
    std::string cut = dir.write("cut.zel", scrambled.substr(0, scrambled.size() - 3));
    r = run(z + " " + cut, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zcrypt: error reading " + cut + ": truncated block\n");

    // Usage: -h, a source of "-", too many arguments.
    for (std::string args : {std::string(" -h"), std::string(" -"), std::string(" a b c")})
    {
        r = run(z + args, dir.path());
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("Usage: " + z + " [source dest]\n"), std::string::npos)
            << args;
    }
    // A source that cannot be opened or read is named with the reason, and
    // no destination is made (a missing source would otherwise leave an
    // empty one; a directory or a failing read used to exit 0).
    struct Bad
    {
        std::string source, message;
    } bad[] = {
        {dir.file("none"), "zcrypt: cannot open " + dir.file("none") + ": No such file or directory\n"},
        {dir.path(), "zcrypt: cannot open " + dir.path() + ": Is a directory\n"},
    };
    for (const Bad &b : bad)
    {
        r = run(z + " " + b.source + " " + dir.file("created"), dir.path());
        EXPECT_EQ(r.status, 1) << b.source;
        EXPECT_EQ(r.err, b.message);
        EXPECT_NE(::access(dir.file("created").c_str(), F_OK), 0);
    }
    // The shell can open a directory for input, so the failure comes with the first read and the
    // message says reading, not opening.
    r = run(z + " < " + dir.path(), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zcrypt: error reading standard input: Is a directory\n");
    // The file exists only where /proc is mounted, so the check is left out elsewhere.
    if (::access("/proc/self/mem", R_OK) == 0)
    {
        // Opens, then every read fails.
        r = run(z + " /proc/self/mem", dir.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zcrypt: error reading /proc/self/mem: Input/output error\n");
    }
    r = run(z + " " + src + " " + dir.file("no/dir/out"), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unable to open " + dir.file("no/dir/out")),
              std::string::npos);
}

TEST(Zcrypt, DestinationIsReplacedOnlyWhenWhole)
{
    ScratchDir dir;
    std::string z = ZCRYPT_BIN;
    std::string src = dir.write("f.zel", "a\n#pragma crypt\nsecret\n#pragma endcrypt\n");
    std::string scrambled = run(z + " " + src, dir.path()).out;
    std::string cut = dir.write("cut.zel", scrambled.substr(0, scrambled.size() - 3));

    // A read that fails halfway leaves the old destination (it used to be
    // cut to what was written).
    std::string dest = dir.write("out.zel", "old output\n");
    auto r = run(z + " " + cut + " " + dest, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dest), "old output\n");

    progtest::SmallDisk disk(64);
    // The check of the failed read above has already run when the test is skipped here.
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    std::string big = dir.write("big.zel", "#pragma crypt\n" + sectionText(200000) +
                                               "#pragma endcrypt\n");
    progtest::writeFile(disk.file("out.zel"), "old output\n");
    // The old output is written before the disk is filled, because afterwards there would be no
    // room for it. The new output then cannot be completed, and the old one must survive.
    disk.fill();
    r = run(z + " " + big + " " + disk.file("out.zel"), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error writing " + disk.file("out.zel") + ": No space left on device\n");
    EXPECT_EQ(readFile(disk.file("out.zel")), "old output\n");
}
