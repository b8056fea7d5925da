/*
 * Tests that a simulation state survives being written to a stream and read back, down to single
 * bytes. A saved state is a gzip stream of records, each a 4-byte little-endian length and a
 * payload: the data list, one record per listed item, then four more that begin with the objects
 * and end with the relationships. Helpers take this layout apart and put it together again, so a
 * test can save a state, alter the records and load the result. What comes back is compared by id,
 * name, sharing and time, or must be refused with an error and leave the state empty.
 */
#include "SimTestBytes.h"
#include "SimTestTypes.h"
#include "SmallDisk.h"

#include "FS_Writer.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_Object.h"
#include "SIM_ObjectAtTime.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"
#include "UT_Guid.h"
#include "UT_IGZStream.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

// Plain data that cannot be written to a file.
class SIM_TestNoSave : public SIM_Data
{
protected:
    explicit SIM_TestNoSave(const SIM_DataFactory *f) : SIM_Data(f) {}
    ~SIM_TestNoSave() override {}
    // Refusing here makes a save keep the item in memory and refer to it by id, which
    // UnsavableItemsAreHeldAndComeBackById relies on.
    bool getCanBeSavedToDiskSubclass() const override { return false; }

    SIM_DECLARE_DATATYPE(SIM_TestNoSave)
};

SIM_IMPLEMENT_DATATYPE(SIM_TestNoSave, SIM_Data, "Test No Save",
                       SIM_Data::getEmptyDopDescription())

namespace
{

// This object exists for its constructor, which registers the type at program start so that tests
// can create it by name.
SIM_DataFactoryCreator theNoSaveCreator(SIM_TestNoSave::createDataFactory);

using simtest::gzipped;
using simtest::put32le;

std::string
gunzipped(const std::string &file)
{
    UT_IStream in(file.data(), (int64)file.size(), UT_ISTREAM_BINARY);
    UT_IGZStream gz(in);
    std::string out;
    char c;
    // A short read ends the loop whether the stream is finished or broken, so a damaged file gives
    // the bytes decoded so far.
    while (gz.bread(&c, 1) == 1)
        out += c;
    return out;
}

// The payloads of the records of a decompressed state file.
std::vector<std::string>
records(const std::string &raw)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos + 4 <= raw.size())
    {
        uint32_t len = 0;
        // The lowest byte comes first: 03 00 00 00 means 3. The cast to unsigned char matters,
        // since a plain char of 0x80 or more may be negative and would set the upper bits too.
        for (int b = 0; b < 4; ++b)
            len |= (uint32_t)(unsigned char)raw[pos + b] << (8 * b);
        pos += 4;
        // substr stops at the end of the data, so a length that is too large gives a shorter
        // payload. The position then lies past the end and the loop stops.
        out.push_back(raw.substr(pos, len));
        pos += len;
    }
    return out;
}

// The name of a record's packet and the names of the entries inside it.
std::string
packetName(const std::string &payload, std::vector<std::string> *inner = nullptr)
{
    UT_IStream is(payload.data(), (int64)payload.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    if (cpio.open(is, name) != 0)
        return "<none>";
    while (inner && !is.isEof())
    {
        UT_TaintCPIO entry;
        UT_String n;
        if (entry.open(is, n) != 0)
            break;
        inner->push_back(n.buffer() ? n.buffer() : "");
        // The body was not read, so close has to move past it for the next open to find a header.
        entry.close(is);
    }
    return name.buffer() ? name.buffer() : "";
}

// The unique ids in the entries of the data list, in file order.
std::vector<UT_Guid>
listedIds(const std::string &payload)
{
    UT_IStream is(payload.data(), (int64)payload.size(), UT_ISTREAM_BINARY);
    UT_TaintCPIO cpio;
    UT_String name;
    std::vector<UT_Guid> ids;
    if (cpio.open(is, name) != 0)
        return ids;
    UT_TaintCPIO entry;
    UT_Guid id;
    // An id counts only when it was read whole and its entry closed without error. The first
    // failure ends the list, and the ids before it are returned.
    while (entry.open(is, name) == 0 && id.readBinary(is) && entry.close(is) == 0)
        ids.push_back(id);
    return ids;
}

// Word 3 first, as the live-data table orders ids.
bool
idBefore(const UT_Guid &a, const UT_Guid &b)
{
    // The first differing word, from 3 down to 0, decides. Equal ids give false both ways, so
    // checking neighbours with this also finds duplicates.
    for (int w = 3; w >= 0; --w)
        if (a.getWord(w) != b.getWord(w))
            return a.getWord(w) < b.getWord(w);
    return false;
}

// A packet with the name and nothing inside.
std::string
packet(const char *name)
{
    std::ostringstream p;
    UT_TaintCPIO c;
    c.open(p, name, 0);
    c.close(p);
    return p.str();
}

std::string
record(const std::string &payload)
{
    std::string out;
    // The length counts the payload alone and not its own 4 bytes, which is what records() expects
    // when it takes the file apart.
    put32le(out, (uint32_t)payload.size());
    return out + payload;
}

class SIM_SimulationStateFileTest : public SimFrameworkTest
{
protected:
    std::string saveState(const SIM_SimulationState &state)
    {
        std::ostringstream os;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_TRUE(state.save(os));
        return os.str();
    }
    bool loadState(SIM_Engine *, SIM_SimulationState &state, const std::string &file,
                   int creatorid = -1, bool force = false)
    {
        UT_IStream is(file.data(), (int64)file.size(), UT_ISTREAM_BINARY);
        return state.load(is, creatorid, force);
    }
    // The cast goes sideways from SIM_Data to the options base, which a static_cast could not do.
    // The item must be of a type with options; for another the cast gives null and the call on it
    // is undefined.
    static SIM_Options &options(SIM_Data *d) { return dynamic_cast<SIM_OptionsUser *>(d)->getOptions(); }
    int errorCount(SimTestEngine *engine, int code)
    {
        int n = 0;
        // Counts errors that name neither a root nor an item, which is how a file that cannot be
        // loaded is reported.
        for (const auto &e : engine->myErrors)
            if (e.myCode == code && e.mySeverity == UT_ERROR_ERROR && !e.myRoot && !e.myData)
                ++n;
        return n;
    }

    // Three objects (ids 0, 3, 7), two sharing one item, a relationship
    // and a sub-step copy.
    void fill(SIM_SimulationState &state)
    {
        // The state picks the first id itself and gives 0; the others are asked for by number,
        // which leaves gaps that a reload must keep.
        SIM_Object *a = state.newObject(false, -1);
        SIM_Object *b = state.newObject(true, 3);
        SIM_Object *c = state.newObject(false, 7);
        a->setName("ball");
        b->setName("box");
        c->setName("floor");
        // Creator id, index at the creator and creation time, in this order; the reload test reads
        // the 2 and the 0.25 back.
        a->setCreationInfo(-1, 2, 0.25);
        b->setCreationInfo(3, 0, 0.5);
        SIM_Data *shape = a->createNamedSubData("Shape", "SIM_TestOptData", 0);
        options(shape).setOptionF("scale", 4.5);
        // The same item goes below both objects, not a copy, so a file must list it once and a
        // reload must give both the same pointer again.
        b->setNamedSubData("Shape", shape, 0);
        // The path puts the item one level further down, so a save has to walk below the direct
        // sub-data.
        SIM_Data *motion = c->createNamedSubData("Motion/Inner", "SIM_TestOptData", 0);
        options(motion).setOptionS("label", "deep");
        SIM_Relationship *r = state.newRelationship("collide", 0);
        r->createNamedSubData("Type", "SIM_RelationshipEmpty", 0);
        SIM_ObjectArray g, f;
        g.uniqueSortedInsert(a);
        g.uniqueSortedInsert(b);
        f.uniqueSortedInsert(c);
        r->setGroup(g);
        r->setAffGroup(f);
        // 0.0416666 has no exact binary form, so any rounding on the way through the file shows
        // when its bits are compared.
        SIM_Object *copy = state.createSubStepObject(*c, 0.0416666);
        // A failed ASSERT leaves only this function; the calling test goes on with a partly filled
        // state.
        ASSERT_NE(copy, nullptr);
    }
};

TEST_F(SIM_SimulationStateFileTest, EmptyStateLayoutAndReload)
{
    SIM_SimulationState state(myEngine);
    std::string file = saveState(state);
    std::vector<std::string> recs = records(gunzipped(file));
    // With no items there are just the data list and the four closing records. Each is a packet
    // whose name is its number of entries, here "0".
    ASSERT_EQ(recs.size(), 5u);
    for (const std::string &r : recs)
        EXPECT_EQ(packetName(r), "0");

    SIM_SimulationState back(myEngine);
    EXPECT_TRUE(loadState(myEngine, back, file));
    EXPECT_EQ(back.getObjects().entries(), 0u);
    EXPECT_EQ(back.getRelationships().entries(), 0u);
    EXPECT_TRUE(myEngine->myErrors.empty());
}

TEST_F(SIM_SimulationStateFileTest, ReloadsIntoFreshEngineWithIdsSharingAndTimes)
{
    SIM_SimulationState state(myEngine);
    fill(state);
    const UT_Guid shapeid = state.getObjects()(0)->getConstNamedSubData("Shape")->getUniqueId();
    std::string file = saveState(state);

    // Items are listed in unique-id order whatever their addresses.
    std::vector<std::string> recs = records(gunzipped(file));
    std::vector<std::string> types;
    // Five records are not items, so the count in the name of the data list must be the number of
    // records less five.
    ASSERT_EQ(packetName(recs[0], &types), std::to_string(recs.size() - 5));
    const std::vector<UT_Guid> ids = listedIds(recs[0]);
    ASSERT_EQ(ids.size(), types.size());
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_TRUE(idBefore(ids[i - 1], ids[i])) << i;   // sorted, each once
    const UT_Guid deepid = state.getObjects()(2)->getConstNamedSubData("Motion/Inner")->getUniqueId();
    // Two objects share this item, yet it is written once.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), shapeid), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), deepid), 1);
    std::vector<std::string> objs;
    EXPECT_EQ(packetName(recs[recs.size() - 4], &objs), "3");
    EXPECT_EQ(objs, std::vector<std::string>(3, "SIM_Object"));

    // The new engine has none of the items in memory, so whatever the reload finds has to come
    // from the file.
    SimTestEngine fresh;
    SIM_SimulationState back(&fresh);
    ASSERT_TRUE(loadState(&fresh, back, file));
    ASSERT_EQ(back.getObjects().entries(), 3u);
    const SIM_Object *a = back.getObjects().findObjectById(0);
    const SIM_Object *b = back.getObjects().findObjectById(3);
    const SIM_Object *c = back.getObjects().findObjectById(7);
    ASSERT_TRUE(a && b && c);
    EXPECT_STREQ(a->getName().buffer(), "ball");
    EXPECT_STREQ(c->getName().buffer(), "floor");
    EXPECT_TRUE(b->getSolveFirstFrame());
    EXPECT_EQ(a->getCreationTime(), 0.25);
    EXPECT_EQ(a->getCreatorIndex(), 2);

    const SIM_Data *sa = a->getConstNamedSubData("Shape");
    ASSERT_NE(sa, nullptr);
    // Compares pointers: two items with equal values would mean that the sharing was lost.
    EXPECT_EQ(sa, b->getConstNamedSubData("Shape"));
    EXPECT_EQ(sa->getUniqueId(), shapeid);
    EXPECT_EQ(dynamic_cast<const SIM_OptionsUser *>(sa)->getOptions().getOptionF("scale"), 4.5);
    const SIM_Data *deep = c->getConstNamedSubData("Motion/Inner");
    ASSERT_NE(deep, nullptr);
    UT_String label;
    dynamic_cast<const SIM_OptionsUser *>(deep)->getOptions().getOptionS("label", label);
    EXPECT_STREQ(label.buffer(), "deep");

    ASSERT_EQ(back.getRelationships().entries(), 1u);
    const SIM_Relationship *r = back.getRelationships()(0);
    EXPECT_STREQ(r->getName().buffer(), "collide");
    ASSERT_EQ(r->getGroupEntries(), 2);
    EXPECT_EQ(r->getGroupObject(1)->getObjectId(), 3);
    ASSERT_EQ(r->getAffGroupEntries(), 1);
    EXPECT_EQ(r->getAffGroupObject(0), c);

    // The sub-step time comes back bit for bit.
    ASSERT_EQ(back.getSubStepObjects().fullCount(), 1);
    // Rows are looked up by object id, and the copy was made from object 7.
    const SIM_ObjectAtTimeArray *row = back.getSubStepObjects().findRow(7);
    ASSERT_NE(row, nullptr);
    const double want = 0.0416666;
    EXPECT_EQ(std::memcmp(&(*row)(0)->myTime, &want, sizeof(double)), 0);
    EXPECT_TRUE((*row)(0)->myObject->getIsSubStepObject());

    // New objects do not reuse a loaded id; saving again gives the same bytes.
    EXPECT_EQ(back.getNextObjectId(), 8);
    EXPECT_EQ(saveState(back), file);
    EXPECT_EQ(back.newObject(false, -1)->getObjectId(), 8);
    back.clear(true);
}

// The entries of a counted packet (each whole, header and body).
std::vector<std::string>
packetEntries(const std::string &payload)
{
    std::vector<std::string> out;
    // Numbers in packet headers are big-endian, unlike the lengths in front of the records.
    auto be = [&](size_t at, int n) {
        uint64_t v = 0;
        for (int b = 0; b < n; ++b)
            v = (v << 8) | (unsigned char)payload[at + b];
        return v;
    };
    // The packet's own header, then its entries one after another.
    size_t pos = 8 + be(4, 4) + 8;
    while (pos + 8 <= payload.size())
    {
        const uint64_t name = be(pos + 4, 4);
        // A name length of 0xFFFFFFFF marks an entry without a name. No name bytes follow, so the
        // header is 16 bytes long.
        const size_t head = 8 + (size_t)(name == 0xFFFFFFFFu ? 0 : name) + 8;
        // The body size is in the last 8 bytes of the header, so its place depends on the length
        // of the name.
        const size_t size = head + (size_t)be(pos + head - 8, 8);
        out.push_back(payload.substr(pos, size));
        pos += size;
    }
    return out;
}

// Objects listed out of id order or with an id twice come back sorted by
// id; of two with one id, the first listed stands.
TEST_F(SIM_SimulationStateFileTest, ObjectsInAnyOrderComeBackByIdFirstOneStanding)
{
    SIM_SimulationState state(myEngine);
    fill(state);
    std::vector<std::string> recs = records(gunzipped(saveState(state)));
    const size_t objrec = recs.size() - 4;
    // Entries of objects 0 ("ball"), 3 ("box"), 7 ("floor"); a second
    // object 3 ("twin") from another state, without sub-data.
    const std::vector<std::string> own = packetEntries(recs[objrec]);
    ASSERT_EQ(own.size(), 3u);
    std::string twin;
    {
        SIM_SimulationState other(myEngine);
        other.newObject(false, 3)->setName("twin");
        std::vector<std::string> r = records(gunzipped(saveState(other)));
        const std::vector<std::string> e = packetEntries(r[r.size() - 4]);
        ASSERT_EQ(e.size(), 1u);
        twin = e[0];
        other.clear(true);
    }
    // The numbers in the orders below index this array: 0 to 2 are the state's own objects and 3
    // is the twin.
    const std::string entries[] = {own[0], own[1], own[2], twin};
    struct Case
    {
        std::vector<int> order;
        const char *box;   // the name object 3 comes back with
    };
    // With {0, 3, 1, 2} the twin stands before "box" and wins; with {0, 1, 3, 2} it comes second
    // and is dropped. Where the other objects stand makes no difference.
    const Case cases[] = {
        {{0, 1, 2}, "box"},    {{2, 0, 1}, "box"},    {{2, 1, 0}, "box"},
        {{0, 1, 3, 2}, "box"}, {{0, 3, 1, 2}, "twin"}, {{2, 1, 3, 0}, "box"},
        {{3, 2, 0, 1}, "twin"},
    };
    for (const Case &c : cases)
    {
        std::ostringstream body;
        UT_TaintCPIO packet;
        // The name counts the entries and not the distinct objects, so it is "4" when an id is
        // repeated.
        packet.open(body, std::to_string(c.order.size()).c_str(), 0);
        for (int k : c.order)
            body << entries[k];
        packet.close(body);
        std::string raw;
        for (size_t i = 0; i < recs.size(); ++i)
            raw += record(i == objrec ? body.str() : recs[i]);
        // A new engine for each order keeps items of the last load from being found by their ids.
        SimTestEngine fresh;
        SIM_SimulationState back(&fresh);
        ASSERT_TRUE(loadState(&fresh, back, gzipped(raw))) << c.box;
        const SIM_ObjectArray &objs = back.getObjects();
        ASSERT_EQ(objs.entries(), 3u);
        const int ids[] = {0, 3, 7};
        const char *names[] = {"ball", c.box, "floor"};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(objs(i)->getObjectId(), ids[i]);
            EXPECT_STREQ(objs(i)->getName().buffer(), names[i]);
            // Looking an object up by id must lead to the same place as its position in the array.
            EXPECT_EQ(objs.findObjectById(ids[i]), objs(i));
        }
        // The first object 3 listed keeps its shared shape.
        EXPECT_EQ(objs(1)->getConstNamedSubData("Shape") != nullptr, std::strcmp(c.box, "box") == 0);
        EXPECT_EQ(back.getNextObjectId(), 8);
        back.clear(true);
    }
}

TEST_F(SIM_SimulationStateFileTest, ItemsAreListedByIdWordThreeFirst)
{
    // Ids made in one run differ only in their counter: give the items of a
    // saved file ids whose order by word 3 is the reverse of that by word 0.
    SIM_SimulationState state(myEngine);
    fill(state);
    std::string raw = gunzipped(saveState(state));
    const std::vector<UT_Guid> ids = listedIds(records(raw)[0]);
    ASSERT_GE(ids.size(), 3u);
    // Id k gets word 0 = k and word 3 = n - k. For three ids word 3 is 3, 2, 1 while word 0 is 0,
    // 1, 2, so sorting by the wrong word gives the opposite order. Each number fills a single
    // byte, which is enough below 256 items.
    for (size_t k = 0; k < ids.size(); ++k)
    {
        std::ostringstream o;
        ids[k].writeBinary(o);
        const std::string from = o.str();
        std::string to(16, '\0');
        to[3] = (char)k;                         // word 0, big-endian
        to[15] = (char)(ids.size() - k);         // word 3
        // References from other records hold the same 16 bytes, so they are replaced along with
        // the listed id or they would lead nowhere. The new id has the same size, so no record
        // length changes. The search goes on behind the replaced bytes.
        for (size_t at = raw.find(from); at != std::string::npos; at = raw.find(from, at + 16))
            raw.replace(at, 16, to);
    }
    SimTestEngine fresh;
    SIM_SimulationState back(&fresh);
    ASSERT_TRUE(loadState(&fresh, back, simtest::gzipped(raw)));
    const std::vector<UT_Guid> again = listedIds(records(gunzipped(saveState(back)))[0]);
    ASSERT_EQ(again.size(), ids.size());
    for (size_t k = 0; k < again.size(); ++k)
    {
        // After sorting, word 3 counts up from 1 and word 0 counts down from n - 1: for three ids
        // the first listed has 1 and 2.
        EXPECT_EQ(again[k].getWord(3), k + 1);
        EXPECT_EQ(again[k].getWord(0), ids.size() - 1 - k);
    }
    back.clear(true);
}

TEST_F(SIM_SimulationStateFileTest, RootsWithoutCreatorTakeTheGivenOne)
{
    SIM_SimulationState state(myEngine);
    state.newObject(false, 0);
    state.createSubStepObject(*state.getObjects()(0), 0.5);
    state.newRelationship("r", 0);
    const std::string file = saveState(state);
    // None of these roots has a creator, so the given 12 is taken with and without force.
    for (bool force : {false, true})
    {
        SIM_SimulationState back(myEngine);
        ASSERT_TRUE(loadState(myEngine, back, file, 12, force));
        EXPECT_EQ(back.getObjects()(0)->getCreatorId(), 12) << force;
        EXPECT_EQ(back.getRelationships()(0)->getCreatorId(), 12) << force;
        SIM_Time t = 0;
        // The search from time 0 finds the sub-step copy at 0.5, so the copy's creator is checked
        // too.
        EXPECT_EQ(back.getFirstObjectAfter(*back.getObjects()(0), t)->getCreatorId(), 12);
        back.clear(true);
    }
}

TEST_F(SIM_SimulationStateFileTest, UnsavableItemsAreHeldAndComeBackById)
{
    SIM_SimulationState state(myEngine);
    SIM_Object *o = state.newObject(false, -1);
    SIM_Data *alt = o->createNamedSubData("Held", "SIM_TestNoSave", 0);
    const UT_Guid id = alt->getUniqueId();
    std::string file = saveState(state);
    EXPECT_EQ(state.getNumCantBeSavedToDiskData(), 1);
    // A second save drops the first hold before holding again.
    file = saveState(state);
    EXPECT_EQ(state.getNumCantBeSavedToDiskData(), 1);

    state.clear(false);
    // The object is gone, so it is the state's hold that keeps the item alive; clear(false) must
    // not drop it.
    ASSERT_NE(myEngine->getDataWithId(id), nullptr);
    // The load has to use the same engine, since the file has only the id and the item itself
    // exists nowhere else.
    ASSERT_TRUE(loadState(myEngine, state, file));
    ASSERT_EQ(state.getObjects().entries(), 1u);
    // It is the very same item and not a new one of its type.
    EXPECT_EQ(state.getObjects()(0)->getConstNamedSubData("Held"), alt);
}

TEST_F(SIM_SimulationStateFileTest, SaveReportsAFailingStream)
{
    SIM_SimulationState state(myEngine);
    fill(state);
    std::ostringstream os;
    // The stream is broken before the first byte, so writes to it have no effect and save has to
    // notice that from the stream's state.
    os.setstate(std::ios::badbit);
    EXPECT_FALSE(state.save(os));
}

// A disk that fills while the state is written: far more records than one
// compressor block and labels that hardly compress, so the disk runs out
// while the compressor (a thread beside the writer when jobs allow) is in
// the middle of the stream.
TEST_F(SIM_SimulationStateFileTest, DiskFillingPartWayFailsTheSaveAndKeepsTheState)
{
    progtest::SmallDisk disk(64);
    if (!disk.ok())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    SIM_SimulationState state(myEngine);
    uint32 x = 7;
    for (int i = 0; i < 3000; ++i)
    {
        SIM_Object *o = state.newObject(false, -1);
        SIM_Data *d = o->createNamedSubData("Shape", "SIM_TestOptData", 0);
        std::string label(120, ' ');
        for (char &c : label)
        {
            // A linear congruential generator with a constant start, so the labels are the same on
            // each run. Overflow wraps by definition for an unsigned type. The upper half of x is
            // used because the low bits of such a generator repeat after few steps.
            x = x * 1103515245u + 12345u;
            // Gives characters from '!' (33) to 'z' (33 + 89 = 122), which are printable and
            // contain no space.
            c = (char)('!' + (x >> 16) % 90);
        }
        options(d).setOptionS("label", label.c_str());
    }
    const std::string whole = saveState(state);
    // If the labels had compressed well, the file might fit on the disk and the save would
    // succeed.
    ASSERT_GT(whole.size(), 4u * 65536);

    for (int jobs : {1, 4})
    {
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        const std::string path = disk.file("state.sim");
        // Both start as true, so a false further down can only come from the calls.
        bool saved = true, closed = true;
        int err = 0;
        {
            FS_Writer writer(path.c_str(), false);
            ASSERT_NE(writer.getStream(), nullptr) << jobs;
            saved = state.save(*writer.getStream());
            closed = writer.close();
            // Read after close, because the last bytes may be written, and fail, only there.
            err = writer.getErrno();
        }
        EXPECT_FALSE(saved) << jobs;
        EXPECT_FALSE(closed) << jobs;
        EXPECT_EQ(err, ENOSPC) << jobs;
        ::unlink(path.c_str());
        // The state is as it was: saved again, it gives the same bytes.
        EXPECT_EQ(saveState(state), whole) << jobs;
    }
    // The limit is static and outlives this test, so it is reset for those that run later.
    UT_ThreadedAlgorithm::setMaxJobs(0);

    SIM_SimulationState back(myEngine);
    ASSERT_TRUE(loadState(myEngine, back, whole));
    EXPECT_EQ(back.getObjects().entries(), 3000u);
}

// One entry: header (name null for none) and body.
std::string
entryOf(const char *name, const std::string &body)
{
    std::ostringstream p;
    UT_TaintCPIO c;
    c.open(p, name, 0);
    p << body;
    c.close(p);
    return p.str();
}

// Data-list entries that make no item (no name, a body that is not an id,
// a type nobody registered) are passed over wherever they stand: the items
// listed before and after them come back with their values.
TEST_F(SIM_SimulationStateFileTest, DataListEntriesThatMakeNoItemArePassedOverAnywhere)
{
    SIM_SimulationState state(myEngine);
    SIM_Object *object = state.newObject(false, 4);
    const char *names[] = {"First", "Second", "Third"};
    const double scales[] = {1.5, -2.25, 8.0};
    for (int k = 0; k < 3; ++k)
        options(object->createNamedSubData(names[k], "SIM_TestOptData", 0)).setOptionF("scale", scales[k]);
    const std::vector<std::string> recs = records(gunzipped(saveState(state)));
    // The five records that are never items, and one for each of the three items.
    ASSERT_EQ(recs.size(), 8u);
    const std::vector<std::string> listed = packetEntries(recs[0]);
    ASSERT_EQ(listed.size(), 3u);

    std::ostringstream idbytes;
    UT_Guid().writeBinary(idbytes);
    // The four kinds are an entry without a name, an id with bytes left over behind it, an empty
    // body and an unknown type.
    const std::string odd[] = {
        entryOf(nullptr, idbytes.str()),
        entryOf("SIM_TestOptData", idbytes.str() + "more"),
        entryOf("SIM_TestOptData", ""),
        entryOf("SIM_NoSuchType", idbytes.str()),
    };
    // Where the odd entries go among the three items (before item k), each
    // kind of them first in turn.
    const std::vector<int> cases[] = {{0}, {1}, {3}, {0, 2}, {1, 1, 1, 1}, {0, 1, 2, 3}};
    // c % 6 picks where the odd entries go and c / 6 which kind comes first. For c = 9 these are
    // {0, 2} and kind 1: odd[1] goes before the first item and odd[2] before the third.
    for (int c = 0; c < 4 * 6; ++c)
    {
        const int first = c / 6;
        const std::vector<int> &before = cases[c % 6];
        std::string entries, items;
        size_t n = 0, o = (size_t)first;
        // k = 3 has no item of its own and stands for the place behind the last one.
        for (int k = 0; k <= 3; ++k)
        {
            for (int b : before)
                if (b == k)
                {
                    entries += odd[o++ % 4];
                    // Records are matched to list entries by position, so an odd entry needs one
                    // as well. Without it the items behind it would be given each other's bodies.
                    items += record("");
                    ++n;
                }
            if (k < 3)
            {
                entries += listed[(size_t)k];
                // Record 0 is the data list, so the body of item k is record k + 1.
                items += record(recs[(size_t)k + 1]);
                ++n;
            }
        }
        const std::string list = entryOf(std::to_string(n).c_str(), entries);
        std::string raw = record(list) + items;
        // The list and the three items, records 0 to 3, were written anew above; the rest is taken
        // over as it is.
        for (size_t i = 4; i < recs.size(); ++i)
            raw += record(recs[i]);
        SimTestEngine fresh;
        SIM_SimulationState back(&fresh);
        ASSERT_TRUE(loadState(&fresh, back, gzipped(raw))) << first << " " << before.size();
        ASSERT_EQ(back.getObjects().entries(), 1u);
        const SIM_Object *loaded = back.getObjects()(0);
        ASSERT_EQ(loaded->getNumSubData(), 3);
        for (int k = 0; k < 3; ++k)
        {
            const SIM_Data *d = loaded->getConstNamedSubData(names[k]);
            ASSERT_NE(d, nullptr) << names[k];
            EXPECT_EQ(d->getUniqueId(), object->getConstNamedSubData(names[k])->getUniqueId());
            EXPECT_EQ(dynamic_cast<const SIM_OptionsUser *>(d)->getOptions().getOptionF("scale"), scales[k]);
        }
        // The object and its three items, nothing for the odd entries.
        EXPECT_EQ(fresh.getNumLiveData(), 4);
        back.clear(true);
    }
    state.clear(true);
}

TEST_F(SIM_SimulationStateFileTest, UnknownTypeIsSkipped)
{
    std::string list;
    {
        std::ostringstream p;
        UT_TaintCPIO outer, inner;
        outer.open(p, "1", 0);
        inner.open(p, "SIM_NoSuchType", 0);
        UT_Guid().writeBinary(p);
        inner.close(p);
        outer.close(p);
        list = p.str();
    }
    // The record of the unknown item is still there and has to be stepped over before the objects
    // can be read. The relationships record is left out, which a load accepts.
    const std::string raw = record(list) + record(packet("SIM_NoSuchType")) + record(packet("0")) +
          record(packet("0")) + record(packet("0"));
    SIM_SimulationState state(myEngine);
    EXPECT_TRUE(loadState(myEngine, state, gzipped(raw)));
    EXPECT_TRUE(myEngine->myErrors.empty());
}

// The gzip trailer is the CRC-32 and then the length, 4 bytes each.
std::string
damagedChecksum(std::string file)
{
    // This is the first byte of the CRC. The mask is not zero, so the byte is sure to change,
    // while the compressed data in front of it stays whole: only the final check can notice.
    file[file.size() - 8] ^= 0x5a;
    return file;
}

TEST_F(SIM_SimulationStateFileTest, BadFilesGiveCode8AndAnEmptyState)
{
    SIM_SimulationState src(myEngine);
    fill(src);
    const std::string raw = gunzipped(saveState(src));
    const std::vector<std::string> recs = records(raw);
    // The relationships come last in the file, so their record starts its payload and 4 length
    // bytes before the end.
    size_t relstart = raw.size() - 4 - recs.back().size();

    std::string huge;
    // Still positive as a signed 32-bit number, but far beyond the few bytes that follow.
    put32le(huge, 0x7ffffff0u);
    huge += "only a few bytes";
    std::string negative;
    // Read as a signed 32-bit number this is -16.
    put32le(negative, 0xfffffff0u);

    struct Case
    {
        const char *what;
        std::string file;
    } cases[] = {
        {"not gzip", "plain bytes, not a gzip stream"},
        {"empty stream", gzipped("")},
        {"cut inside the length", gzipped(raw.substr(0, 2))},
        {"cut inside the object record", gzipped(raw.substr(0, relstart - 40))},
        {"cut inside the relationships", gzipped(raw.substr(0, raw.size() - 5))},
        {"length past the data", gzipped(huge)},
        {"negative length", gzipped(negative)},
        {"count not a number", gzipped(record(packet("1x")) + raw.substr(4 + recs[0].size()))},
        {"negative count", gzipped(record(packet("-1")))},
        {"empty data list", gzipped(record(""))},
        {"cut gzip member", saveState(src).substr(0, 30)},
        {"damaged checksum", damagedChecksum(saveState(src))},
    };
    for (const Case &c : cases)
    {
        // The errors are counted per engine, so each case needs its own for the count to be
        // exactly 1.
        SimTestEngine engine;
        SIM_SimulationState state(&engine);
        state.newObject(false, -1);
        state.clear(true);
        EXPECT_FALSE(loadState(&engine, state, c.file)) << c.what;
        // One error for the whole load, even when several layers fail because of the same damage.
        EXPECT_EQ(errorCount(&engine, 8), 1) << c.what;
        // When the cut is inside the relationships, the objects were complete in the file before
        // it; a failed load must not leave them in the state.
        EXPECT_EQ(state.getObjects().entries(), 0u) << c.what;
        EXPECT_EQ(state.getRelationships().entries(), 0u) << c.what;
        EXPECT_EQ(state.getSubStepObjects().fullCount(), 0) << c.what;
    }

    // A file that ends right after the empty packet is whole.
    SIM_SimulationState state(myEngine);
    // Cutting exactly between two records is no damage: the three objects stay, there are no
    // relationships and no error is reported.
    EXPECT_TRUE(loadState(myEngine, state, gzipped(raw.substr(0, relstart))));
    EXPECT_EQ(state.getObjects().entries(), 3u);
    EXPECT_EQ(state.getRelationships().entries(), 0u);
    EXPECT_EQ(errorCount(myEngine, 8), 0);
    state.clear(true);
}

} // namespace
