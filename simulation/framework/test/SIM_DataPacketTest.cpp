/*
 * Checks the binary forms of a data item: single option packets, data files, and full packets that
 * link sub-data by unique id. Packets are written to a memory stream, taken out as a string by
 * bytesOf and read back by loadPacket, so a test can also build a damaged or unusual packet by
 * hand and see what a load makes of it. File tests save to a path that carries the process id,
 * then cut up or rewrite the bytes. The results are judged by the return value together with the
 * state the item is left in.
 */
#include "SimTestTypes.h"

#include "SIM_EmptyData.h"
#include "SIM_Options.h"
#include "UT_IStream.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_OStrStream.h"
#include "UT_Quaternion.h"
#include "UT_TaintCPIO.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <cerrno>
#include <iterator>
#include <utility>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The length comes from pcount because packets contain zero bytes, at which a plain C string would
// end. Calling str() freezes the stream's buffer, so it is unfrozen after the copy to let the
// stream free it; the order matters, since the bytes must be copied first.
std::string
bytesOf(UT_OStrStream &os)
{
    std::string s(os.str(), (size_t)os.pcount());
    os.freeze(false);
    return s;
}

std::string
readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void
writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool
fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Every simple option type.
void
fillAllTypes(SIM_Options &o)
{
    // The value does not fit in 32 bits, so a narrowed integer would show up in the comparison.
    o.setOptionI("i", -123456789012LL);
    o.setOptionB("b", true);
    o.setOptionF("f", 0.1);
    o.setOptionS("s", "two\nlines \"quoted\"");
    o.setOptionV2("v2", UT_Vector2(1, -2));
    o.setOptionV3("v3", UT_Vector3(1, 2, 3.5f));
    o.setOptionV4("v4", UT_Vector4(1, 2, 3, 4));
    o.setOptionQ("q", UT_Quaternion(0, 0.6f, 0, 0.8f));
    UT_Matrix3 m3(1.0f);
    // One entry off the diagonal makes the matrix unsymmetric, so swapped rows and columns would
    // be noticed. The same holds for m4 below.
    m3(0, 1) = 7;
    o.setOptionM3("m3", m3);
    UT_Matrix4 m4(2.0f);
    m4(3, 0) = -5;
    o.setOptionM4("m4", m4);
    o.setOptionUV("uv", UT_Vector2(0.25f, 0.75f));
    o.setOptionUVW("uvw", UT_Vector3(0.5f, 0.5f, 1));
}

// Compares count, type and printed value of each option, looking b up by the names found in a.
// Equal counts plus a match for each name rule out extra options in b. The ASSERT leaves just this
// helper, so the calling test carries on after a difference in count.
void
expectSameOptions(const SIM_Options &a, const SIM_Options &b)
{
    ASSERT_EQ(a.getNumOptions(), b.getNumOptions());
    for (int i = 0; i < a.getNumOptions(); ++i)
    {
        const char *name = a.getOptionName(i);
        EXPECT_EQ(a.getOptionType(name), b.getOptionType(name)) << name;
        UT_String ta, tb;
        UT_Options::getOptionString(a.getOptionEntry(name), ta);
        UT_Options::getOptionString(b.getOptionEntry(name), tb);
        EXPECT_EQ(ta, tb) << name;
    }
}

class SIM_DataPacketTest : public SimFrameworkTest
{
protected:
    std::string path(const char *name)
    {
        return ::testing::TempDir() + "simfw_" + std::to_string(::getpid()) + "_" + name;
    }
    // Loads a full packet as the state loader does.
    bool loadPacket(SIM_Data *d, const std::string &bytes)
    {
        UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        // A non-zero result means that no packet could be opened, so there is nothing to close
        // either.
        if (cpio.open(is, name) != 0)
            return false;
        EXPECT_EQ(name, d->getDataType());
        // The result is kept until the packet has been closed, so a failed load still goes through
        // close.
        bool ok = d->load(is);
        cpio.close(is);
        return ok;
    }
    std::string packetOf(const SIM_Data *d)
    {
        UT_OStrStream os;
        d->save(os);
        return bytesOf(os);
    }
};

TEST_F(SIM_DataPacketTest, OptionPacketRoundTripsEveryType)
{
    SIM_EmptyData *d = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    fillAllTypes(d->getData());
    UT_OStrStream os;
    // Two packets with equal contents but different names stand one after the other in the same
    // stream, so the second load below can fail for its name alone.
    ASSERT_TRUE(d->saveOptionPacket(os, "Mine", &d->getData()));
    ASSERT_TRUE(d->saveOptionPacket(os, "Other", &d->getData()));
    const std::string bytes = bytesOf(os);

    UT_IStream is(bytes.data(), (int64)bytes.size(), UT_ISTREAM_BINARY);
    SIM_Options back;
    ASSERT_TRUE(d->loadOptionPacket(is, "Mine", &back));
    expectSameOptions(d->getData(), back);
    // A packet of another name is consumed and refused.
    SIM_Options other;
    EXPECT_FALSE(d->loadOptionPacket(is, "Mine", &other));
    EXPECT_EQ(other.getNumOptions(), 0);
    // Both packets have been consumed by now, so this load meets the end of the stream.
    EXPECT_FALSE(d->loadOptionPacket(is, "Mine", &other));
}

TEST_F(SIM_DataPacketTest, DataFileRoundTripsAndIsOneGzipMember)
{
    SIM_EmptyData *d = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    fillAllTypes(d->getData());
    d->createNamedSubData("Ignored", "SIM_Container", 0);
    const std::string file = path("roundtrip.simdata");
    ASSERT_TRUE(d->saveToFile(file.c_str()));

    UT_String type;
    ASSERT_TRUE(SIM_Data::getDataTypeFromFile(file.c_str(), type));
    EXPECT_EQ(type, "SIM_EmptyData");

    // After the type name (16-bit length, then the bytes) comes the gzip
    // member, which gzip itself accepts.
    const std::string bytes = readFile(file);
    // The type name has 13 characters and follows a 2-byte length, so the gzip member starts at
    // byte 15.
    ASSERT_GT(bytes.size(), 2u + 13u);
    EXPECT_EQ(bytes.substr(2, 13), "SIM_EmptyData");
    const std::string gz = path("member.gz");
    writeFile(gz, bytes.substr(2 + 13));
    EXPECT_EQ(std::system(("gzip -t '" + gz + "' 2>/dev/null").c_str()), 0);

    SIM_EmptyData *back = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    // The load has to replace the options, not merge into them: if "stale" survived, the option
    // counts would differ.
    back->getData().setOptionS("stale", "gone after load");
    ASSERT_TRUE(back->loadFromFile(file.c_str()));
    expectSameOptions(d->getData(), back->getData());
    // Sub-data links are not part of a data file.
    EXPECT_EQ(back->getNumSubData(), 0);
    std::remove(file.c_str());
    std::remove(gz.c_str());
}

TEST_F(SIM_DataPacketTest, BadDataFilesLeaveTheItemAsItWas)
{
    SIM_EmptyData *d = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    d->getData().setOptionI("value", 5);
    const std::string good = path("good.simdata");
    ASSERT_TRUE(d->saveToFile(good.c_str()));
    const std::string bytes = readFile(good);

    // The length inside the gzip member, made 0 and negative.
    auto withLength = [&](int32 len) {
        std::string raw;
        // The explicit size 2 is needed because the first byte is zero and would end a C string at
        // once. The two bytes are the length 13, high byte first, unlike the length inside the
        // gzip member, which goes low byte first.
        raw += std::string("\0\x0d", 2) + "SIM_EmptyData";
        const std::string in = path("len.raw");
        std::string payload(4, '\0');
        for (int b = 0; b < 4; ++b)
            payload[(size_t)b] = (char)(((uint32)len >> (8 * b)) & 0xff);
        payload += bytes.substr(bytes.size() / 2); // what follows is junk
        writeFile(in, payload);
        std::system(("gzip -c -n '" + in + "' > '" + in + ".gz'").c_str());
        raw += readFile(in + ".gz");
        std::remove(in.c_str());
        std::remove((in + ".gz").c_str());
        return raw;
    };
    // The 12 bytes cut from "truncated" take the 8-byte gzip trailer and reach into what stands
    // before it. "no gzip" keeps just the 15 bytes of the type name part. "long length" announces
    // 1 << 30 bytes, far more than the payload holds.
    struct Case
    {
        const char *name;
        std::string contents;
    } cases[] = {
        {"truncated", bytes.substr(0, bytes.size() - 12)},
        {"no gzip", bytes.substr(0, 15)},
        {"zero length", withLength(0)},
        {"negative length", withLength(-5)},
        {"long length", withLength(1 << 30)},
        {"empty", ""},
    };
    SIM_EmptyData *target = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    target->getData().setOptionS("keep", "me");
    for (const Case &c : cases)
    {
        const std::string f = path("bad.simdata");
        writeFile(f, c.contents);
        EXPECT_FALSE(target->loadFromFile(f.c_str())) << c.name;
        // Exactly the one option set before the loop must remain after each refused file; a partly
        // applied load would change the count or drop "keep".
        EXPECT_EQ(target->getData().getNumOptions(), 1) << c.name;
        EXPECT_TRUE(target->getData().hasOption("keep")) << c.name;
        std::remove(f.c_str());
    }
    // Another type's file, a missing file and unsavable data are refused.
    SIM_Data *container = make("SIM_Container");
    EXPECT_FALSE(container->loadFromFile(good.c_str()));
    EXPECT_FALSE(target->loadFromFile(path("missing").c_str()));
    UT_String type("x");
    EXPECT_FALSE(SIM_Data::getDataTypeFromFile(path("missing").c_str(), type));
    // The earlier contents "x" are cleared on failure, so a caller does not go on with an old type
    // name.
    EXPECT_EQ(type, "");
    SIM_Data *alt = make("SIM_TestAltNoSave");
    const std::string nosave = path("nosave.simdata");
    // Data that cannot be saved is refused without leaving even an empty file behind.
    EXPECT_FALSE(alt->saveToFile(nosave.c_str()));
    EXPECT_FALSE(fileExists(nosave));
    std::remove(good.c_str());
}

TEST_F(SIM_DataPacketTest, FailedWriteLeavesNoNewFileAndKeepsAnOldOne)
{
    SIM_EmptyData *d = static_cast<SIM_EmptyData *>(make("SIM_EmptyData"));
    std::string big(20000, 'x');
    // As 7919 leaves 15 when divided by 26, the text runs a, p, e, t and so on through the whole
    // alphabet before it repeats. The saved file has to exceed the 64-byte limit below even after
    // compression, which a run of one letter might not.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)('a' + (i * 7919) % 26);
    d->getData().setOptionS("big", big.c_str());
    const std::string file = path("limited.simdata");

    // Writes past a small file-size limit fail (the signal ignored).
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit
    // returns an error that saveToFile can handle.
    void (*oldhandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked later, once limit and signal handler are back, because the
    // limit applies to every file this process writes, a redirected test log included.
    const bool saved = d->saveToFile(file.c_str());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldhandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(fileExists(file));
    // A stale error number from earlier work does not fail a good save.
    errno = ENOSPC;
    // The short value keeps the file small. This file is also the old one that the failed save
    // below must not touch.
    d->getData().setOptionS("big", "small");
    EXPECT_TRUE(d->saveToFile(file.c_str()));
    EXPECT_TRUE(fileExists(file));

    // A failed save over it leaves the old file whole.
    std::string before;
    {
        std::ifstream in(file, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    d->getData().setOptionS("big", big.c_str());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    oldhandler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_FALSE(d->saveToFile(file.c_str()));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldhandler);
    {
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  before);
    }
    std::remove(file.c_str());
    // A device that takes nothing: the writer stops instead of retrying.
    EXPECT_FALSE(d->saveToFile("/dev/full"));
    // An unwritable place fails without a file.
    EXPECT_FALSE(d->saveToFile("/nonexistent-dir/x.simdata"));
}

TEST_F(SIM_DataPacketTest, FullPacketLinksSubDataById)
{
    SIM_Data *root = make("SIM_Container");
    SIM_Data *a = root->createNamedSubData("A", "SIM_TestCounted", 0);
    root->createNamedSubData("Alt", "SIM_TestAltNoSave", 0);
    SIM_Data *b = root->createNamedSubData("B", "SIM_ContainerAlt", 0);
    // Three items are attached, but Alt cannot be saved, so the packet is expected to hold two.
    ASSERT_EQ(root->getNumSubData(), 3);
    const std::string packet = packetOf(root);

    // numsubdata counts what is written: the unsaved alternate is left out.
    {
        UT_IStream is(packet.data(), (int64)packet.size(), UT_ISTREAM_BINARY);
        UT_TaintCPIO cpio;
        UT_String name;
        ASSERT_EQ(cpio.open(is, name), 0);
        SIM_Options base;
        ASSERT_TRUE(root->loadOptionPacket(is, "SIM_Data", &base));
        EXPECT_EQ(base.getOptionI("numsubdata"), 2);
        EXPECT_EQ(base.getOptionI("creatorindex"), -1);
    }

    // The ids are live here: the copy links the same items.
    b->setNeedsInitialization(false);
    SIM_Data *copy = make("SIM_Container");
    ASSERT_TRUE(loadPacket(copy, packet));
    ASSERT_EQ(copy->getNumSubData(), 2);
    // Pointer equality shows that A was linked by its id and not duplicated.
    EXPECT_EQ(copy->getConstNamedSubData("A"), a);
    // The alternate representation was attached elsewhere already: copied.
    const SIM_Data *b2 = copy->getConstNamedSubData("B");
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->getAlternateRepresentationParent(), copy);

    // In another engine none of the ids is live: nothing is linked.
    SimTestEngine other;
    SIM_Data *stranger = other.newData("SIM_Container");
    // Ids that are not found do not fail the load; the entries are skipped and the result is still
    // true.
    EXPECT_TRUE(loadPacket(stranger, packet));
    EXPECT_EQ(stranger->getNumSubData(), 0);

    // A packet naming the item's own holder as its sub-data is refused.
    SIM_Data *inner = root->createNamedSubData("Inner", "SIM_Container", 0);
    SIM_Data *holder = make("SIM_Container");
    // This gives the chain holder, root, Inner. The packet below names root as sub-data of Inner,
    // which would close a loop in which root holds Inner and Inner holds root.
    holder->setNamedSubData("R", root, 0);
    UT_OStrStream os;
    {
        UT_TaintCPIO cpio;
        cpio.open(os, "SIM_Container", 0);
        SIM_Options base;
        base.setOptionI("numsubdata", 1);
        root->saveOptionPacket(os, "SIM_Data", &base);
        cpio.open(os, "Up", 0);
        root->getUniqueId().writeBinary(os);
        cpio.close(os);
        cpio.close(os);
    }
    // The packet itself is well formed, so the load succeeds and just the looping link is left
    // out.
    EXPECT_TRUE(loadPacket(inner, bytesOf(os)));
    EXPECT_EQ(inner->getNumSubData(), 0);
}

// Items in a row with equal or different base packets each take their own
// values, a damaged one among them too.
TEST_F(SIM_DataPacketTest, BasePacketsInARowLoadTheirOwnValues)
{
    // The writer merely lends its saveOptionPacket; the values come from the options built in
    // craft.
    SIM_Data *writer = make("SIM_Container");
    auto craft = [&](int index, double time, const char *name) {
        UT_OStrStream os;
        UT_TaintCPIO cpio;
        cpio.open(os, "SIM_Container", 0);
        SIM_Options base;
        base.setOptionS("creatorid", "");
        base.setOptionI("creatorindex", index);
        base.setOptionF("creationtime", time);
        base.setOptionI(name, 0);
        writer->saveOptionPacket(os, "SIM_Data", &base);
        cpio.close(os);
        return bytesOf(os);
    };
    struct Case
    {
        int index;
        double time;
        const char *name;  // of the count; another one of the same length damages it
        bool ok;
    };
    // Neighbours repeat or differ in one value, so a value carried over from the packet before
    // would show. Row 2 differs from row 1 in the index alone, and row 4 from row 3 in the time
    // alone. Row 5 lacks the proper count, yet still loads with index 7, and row 6 must return to
    // 4.
    const Case cases[] = {
        {4, 0.5, "numsubdata", true},  {4, 0.5, "numsubdata", true}, {5, 0.5, "numsubdata", true},
        {4, 0.5, "numsubdata", true},  {4, 0.25, "numsubdata", true}, {7, 0.25, "numsubdatX", true},
        {4, 0.25, "numsubdata", true}, {4, 0.25, "numsubdata", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case &c = cases[i];
        SIM_Data *item = make("SIM_Container");
        EXPECT_EQ(loadPacket(item, craft(c.index, c.time, c.name)), c.ok) << i;
        EXPECT_EQ(item->getCreatorIndex(), c.index) << i;
        EXPECT_EQ(item->getCreationTime(), c.time) << i;
    }
    // A body that is not an option set fails, and the next equal packet
    // is read again.
    SIM_Data *item = make("SIM_Container");
    UT_OStrStream os;
    {
        UT_TaintCPIO cpio;
        cpio.open(os, "SIM_Container", 0);
        cpio.open(os, "SIM_Data", 0);
        // The size 15 is given because the bytes contain zeros: 4 for the start, 4 for the next
        // field and 7 for "garbage".
        os.write("\x89OPT\0\0\0\x40garbage", 15);
        cpio.close(os);
        cpio.close(os);
    }
    EXPECT_FALSE(loadPacket(item, bytesOf(os)));
    EXPECT_TRUE(loadPacket(item, craft(4, 0.25, "numsubdata")));
    EXPECT_EQ(item->getCreatorIndex(), 4);
    EXPECT_EQ(item->getCreationTime(), 0.25);
}

// An entry that replaces an earlier one of its name frees the item it held:
// a later entry naming that item finds nothing.
TEST_F(SIM_DataPacketTest, ReplacedSubDataIsLookedUpAgain)
{
    SIM_Data *first = myEngine->newData("SIM_EmptyData");
    SIM_Data *second = myEngine->newData("SIM_EmptyData");
    SIM_Data *third = myEngine->newData("SIM_EmptyData");
    ASSERT_TRUE(first && second && third);
    // The ids are copied before the load because the first item is gone afterwards and its pointer
    // must not be used again. The check below therefore goes through the engine's lookup.
    const UT_Guid one = first->getUniqueId(), two = second->getUniqueId(),
                  three = third->getUniqueId();
    const std::pair<const char *, UT_Guid> entries[] = {
        {"A", one}, {"A", two}, {"B", one}, {"C", three}};
    SIM_Data *holder = make("SIM_Container");
    UT_OStrStream os;
    {
        UT_TaintCPIO cpio;
        cpio.open(os, "SIM_Container", 0);
        SIM_Options base;
        base.setOptionS("creatorid", "");
        base.setOptionI("creatorindex", -1);
        base.setOptionF("creationtime", 0);
        // The count covers all four entries, the repeated name included. In order, A takes first,
        // A is replaced by second and first is freed, B then finds no item for its id, and C takes
        // third. A and C remain.
        base.setOptionI("numsubdata", (int64)std::size(entries));
        holder->saveOptionPacket(os, "SIM_Data", &base);
        for (const auto &e : entries)
        {
            cpio.open(os, e.first, 0);
            e.second.writeBinary(os);
            cpio.close(os);
        }
        cpio.close(os);
    }
    EXPECT_TRUE(loadPacket(holder, bytesOf(os)));
    EXPECT_EQ(myEngine->getDataWithId(one), nullptr);
    ASSERT_EQ(holder->getNumSubData(), 2);
    EXPECT_EQ(holder->getConstNamedSubData("A"), second);
    EXPECT_EQ(holder->getConstNamedSubData("C"), third);
    EXPECT_EQ(holder->getConstNamedSubData("B"), nullptr);
}

TEST_F(SIM_DataPacketTest, HostilePacketsEndCleanly)
{
    SIM_Data *item = make("SIM_EmptyData");
    auto craft = [&](int64 numsubdata, const char *basename, double time) {
        UT_OStrStream os;
        UT_TaintCPIO cpio;
        cpio.open(os, "SIM_EmptyData", 0);
        SIM_Options base;
        base.setOptionS("creatorid", "");
        base.setOptionI("creatorindex", 4);
        base.setOptionF("creationtime", time);
        base.setOptionI("numsubdata", numsubdata);
        item->saveOptionPacket(os, basename, &base);
        // Whatever count the base packet announces, exactly one entry follows it, and its three
        // bytes are too few for an id.
        cpio.open(os, "Short", 0);
        os.write("abc", 3);
        cpio.close(os);
        cpio.close(os);
        return bytesOf(os);
    };
    // A huge count ends with the data; a short id entry links nothing.
    EXPECT_FALSE(loadPacket(item, craft(int64(1) << 40, "SIM_Data", 0)));
    EXPECT_EQ(item->getNumSubData(), 0);
    // Another packet where "SIM_Data" should stand.
    EXPECT_FALSE(loadPacket(item, craft(0, "NotData", 0)));

    // Creation time: kept to single precision across a save.
    const double third = 1.0 / 3.0;
    // The crafted packet carries the time in double precision, so this load returns 1/3 unchanged.
    // The item's own save narrows it, and the nearest single precision value is slightly above
    // 1/3, hence the inequality at the end.
    loadPacket(item, craft(0, "SIM_Data", third));
    EXPECT_EQ(item->getCreationTime(), third);
    EXPECT_EQ(item->getCreatorIndex(), 4);
    SIM_Data *again = make("SIM_EmptyData");
    EXPECT_TRUE(loadPacket(again, packetOf(item)));
    EXPECT_EQ(again->getCreationTime(), (double)(fpreal32)third);
    EXPECT_NE(again->getCreationTime(), third);
}

} // namespace
