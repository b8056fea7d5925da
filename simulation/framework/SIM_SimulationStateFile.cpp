// The simulation state file: SIM_SimulationState::save and load and their
// record helpers.
//
// Layout: one gzip stream of records, each a 32-bit little-endian length
// and that many bytes (0: an empty record):
//   1        data list: entry "<N>" holding N entries named by type, each
//            the item's unique id
//   2..N+1   each item's packet, or empty when it cannot be saved
//   N+2      objects: entry "<M>" holding each object's packet
//   N+3      sub-step copies: entry "<K>" holding, per copy, its time (a
//            big-endian double) and the copy's packet
//   N+4      entry "0", empty
//   N+5      relationships: entry "<R>" holding each relationship's packet
// Items are written in unique-id order, so that equal states give equal
// files.

#include "SIM_SimulationState.h"

#include "SIM_DataFactory.h"
#include "SIM_Engine.h"
#include "SIM_ObjectAtTime.h"
#include "SIM_Options.h"
#include "SIM_Relationship.h"
#include "UT_FlatTable.h"
#include "UT_Guid.h"
#include "UT_IStream.h"
#include "UT_OStrStream.h"
#include "UT_String.h"
#include "UT_TaintCPIO.h"

#include "sim_GZipStreamBuf.h"
#include "sim_InflateStream.h"
#include "sim_LoadedIds.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Payload bytes are read in pieces of this size, so that a record claims
// no more memory than the stream actually holds.
const int64 theRecordChunk = 65536;

// A record of this length or more is refused (the length field is signed).
const int64 theMaxRecord = INT32_MAX;

// An item's unique id as two numbers that order as the live-data table
// does (word 3 first).
struct IdKey
{
    uint64 myHigh;
    uint64 myLow;
    const SIM_Data *myData;

    static IdKey of(const SIM_Data *d)
    {
        const UT_Guid &id = d->getUniqueId();
        return IdKey{((uint64)id.getWord(3) << 32) | id.getWord(2),
                     ((uint64)id.getWord(1) << 32) | id.getWord(0), d};
    }
    bool operator<(const IdKey &k) const
    {
        return myHigh != k.myHigh ? myHigh < k.myHigh : myLow < k.myLow;
    }
    bool sameId(const IdKey &k) const { return myHigh == k.myHigh && myLow == k.myLow; }
};

// A set of item addresses in flat slots: no node per item.
struct ItemSlots
{
    typedef const SIM_Data *Slot;
    typedef const SIM_Data *Key;
    static const bool theHighBits = false;
    static uint64 hash(const SIM_Data *d)
    {
        return ((uintptr_t)d >> 4) * 0x9E3779B97F4A7C15ull >> 20;
    }
    static const SIM_Data *key(const SIM_Data *d) { return d; }
    static bool holds(const SIM_Data *s, const SIM_Data *d) { return s == d; }
    static bool isEmpty(const SIM_Data *s) { return !s; }
    static const SIM_Data *empty() { return nullptr; }
};

// A packet name holding a count: decimal digits only, at most INT_MAX.
bool
parseCount(const UT_String &name, int64 &count)
{
    const char *s = name.buffer();
    if (!s || !*s)
        return false;
    for (const char *p = s; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || !end || *end || v < 0 || v > INT_MAX)
        return false;
    count = v;
    return true;
}

bool
isNamed(const UT_String &name, const char *want)
{
    return name.buffer() && std::strcmp(name.buffer(), want) == 0;
}

// Opens a packet whose name is the count of its entries.
bool
openCountedPacket(UT_IStream &rec, UT_TaintCPIO &packet, int64 &count)
{
    UT_String name;
    return packet.open(rec, name) == 0 && parseCount(name, count);
}

// Opens the next entry; false when none opens.  An entry not of the wanted
// type is closed again and named is false.
bool
openEntryOf(UT_IStream &rec, UT_TaintCPIO &entry, const char *want, bool &named)
{
    UT_String type;
    if (entry.open(rec, type) != 0)
        return false;
    named = isNamed(type, want);
    if (!named)
        entry.close(rec);
    return true;
}

// One entry of a data list read straight from its record's bytes: the
// type's name (not NUL-terminated) and the unique id of the item.
struct ListEntry
{
    const char *myType;
    uint32 myTypeLength;
    UT_Guid myId;
};

// The next count entries of a record (size bytes, the entries starting at
// pos) while each is named and holds an id, as UT_CPIO reads them; stops
// at the first other one, which the reading proper takes from the
// position returned.
int64
scanList(const char *bytes, int64 size, int64 pos, int64 count, std::vector<ListEntry> &list)
{
    list.clear();
    if (pos < 0 || pos > size)
        return pos;
    list.reserve((size_t)std::min(count, (size - pos) / 32));
    // One id copied into every entry and overwritten: a made one would
    // take a number for nothing.
    static const UT_Guid theBlank;
    while ((int64)list.size() < count)
    {
        const char *type, *body;
        uint32 length;
        const size_t used = UT_CPIO::sizedEntryAt(bytes + pos, (size_t)(size - pos), 16, type, length, body);
        if (!used)
            break;
        list.push_back(ListEntry{type, length, theBlank});
        list.back().myId.readBinary((const unsigned char *)body);
        pos += (int64)used;
    }
    return pos;
}

// The factories of the types a data list names.  The types repeat in
// turn (the items of each object were made together): the one after the
// last found is tried first.
class TypeFactories
{
public:
    // The type's name is length bytes at type.
    const SIM_DataFactory *find(const SIM_Engine &engine, const char *type, size_t length)
    {
        const size_t n = myTypes.size();
        for (size_t k = 0; k < n; ++k)
        {
            const size_t i = (myLast + 1 + k) % n;
            const std::string &known = myTypes[i].myType;
            if (known.size() == length && std::memcmp(known.data(), type, length) == 0)
            {
                myLast = i;
                return myTypes[i].myFactory;
            }
        }
        // Only found ones are kept: a type with no factory is asked again.
        std::string name(type, length);
        const SIM_DataFactory *factory = engine.getDataFactory(name.c_str());
        if (factory && n < theMaxTypes)
        {
            myTypes.push_back(Type{std::move(name), factory});
            myLast = n;
        }
        return factory;
    }

private:
    static const size_t theMaxTypes = 64;
    struct Type
    {
        std::string myType;
        const SIM_DataFactory *myFactory;
    };
    std::vector<Type> myTypes;
    size_t myLast = 0;
};

// How far ahead of a lookup its bucket, then its first entry, are fetched.
const size_t theBucketAhead = 16;
const size_t theChainAhead = 8;

} // namespace

// ---------------------------------------------------------------------------
// Records

void
SIM_SimulationState::openOStream(UT_OStrStream *&os, UT_TaintCPIO *cpio, int64 count)
{
    // A stream kept from the last record starts over, keeping its block.
    if (os)
    {
        os->clear();
        os->seekp(0);
    }
    else
        os = new UT_OStrStream();
    if (cpio)
    {
        std::string name = std::to_string((long long)count);
        cpio->open(*os, name.c_str(), 0);
    }
}

bool
SIM_SimulationState::closeOStream(UT_OStrStream *&os, std::ostream &out, UT_TaintCPIO *cpio,
                                  bool keep)
{
    bool ok = true;
    if (cpio && cpio->close(*os) != 0)
        ok = false;
    if (!os->good())
        ok = false;
    const int64 length = (int64)os->pcount();
    const char *bytes = os->str();
    if (length >= theMaxRecord)
        ok = false;
    else
    {
        char lenbytes[4];
        const uint32 ulen = (uint32)length;
        for (int b = 0; b < 4; ++b)
            lenbytes[b] = (char)((ulen >> (8 * b)) & 0xff);
        out.write(lenbytes, 4);
        if (length > 0)
            out.write(bytes, (std::streamsize)length);
        out.flush();
        if (!out.good())
            ok = false;
    }
    os->freeze(false);
    if (!keep)
    {
        delete os;
        os = nullptr;
    }
    return ok;
}

bool
SIM_SimulationState::openIStream(UT_IStream &in, UT_IStream *&record, RecordBytes &bytes)
{
    record = nullptr;
    bytes.myData = nullptr;
    bytes.mySize = 0;
    unsigned char lenbytes[4];
    if (in.bread(reinterpret_cast<char *>(lenbytes), 4) != 4)
        return false;
    uint32 ulen = 0;
    for (int b = 0; b < 4; ++b)
        ulen |= (uint32)lenbytes[b] << (8 * b);
    const int64 length = (int64)(int32)ulen;
    if (length < 0)
        return false;
    if (length == 0)
        return true;
    const char *data = in.viewBytes(length);
    if (!data)
    {
        // The copy grows only as bytes arrive: a false length runs out of
        // data long before it runs out of memory.
        int64 have = 0;
        while (have < length)
        {
            const int64 piece = std::min(theRecordChunk, length - have);
            const size_t need = (size_t)(have + piece);
            if (need > bytes.myCapacity)
            {
                const size_t room = std::max(need, std::min((size_t)length, bytes.myCapacity * 2));
                char *grown = static_cast<char *>(std::realloc(bytes.myCopy.get(), room));
                if (!grown)
                {
                    bytes.myCopy.reset();
                    bytes.myCapacity = 0;
                    return false;
                }
                (void)bytes.myCopy.release();
                bytes.myCopy.reset(grown);
                bytes.myCapacity = room;
            }
            if (in.bread(bytes.myCopy.get() + have, piece) != piece)
            {
                bytes.myCopy.reset();
                bytes.myCapacity = 0;
                return false;
            }
            have += piece;
        }
        data = bytes.myCopy.get();
    }
    bytes.myData = data;
    bytes.mySize = (size_t)length;
    if (bytes.myStream)
        bytes.myStream->readMemory(data, length);
    else
        bytes.myStream.reset(new UT_IStream(data, length, UT_ISTREAM_BINARY));
    record = bytes.myStream.get();
    return true;
}

void
SIM_SimulationState::closeIStream(UT_IStream *&record, RecordBytes &bytes)
{
    // The stream stays for the next record.
    record = nullptr;
    // The memory stays for the next record of the same load.
    bytes.myData = nullptr;
    bytes.mySize = 0;
}

void
SIM_SimulationState::reserveFor(int64 count, size_t bytes) const
{
    // A count is trusted only as far as the record could hold that many
    // entries: each takes at least its header and a unique id.
    getEngine().reserveNewData(std::min(count, (int64)(bytes / 16)));
}

void
SIM_SimulationState::applyCreatorId(SIM_Data &root, int creatorid, bool forcecreator) const
{
    if (root.getCreatorId() < 0 || forcecreator)
        root.setCreationInfo(creatorid, root.getCreatorIndex(), root.getCreationTime());
}

// ---------------------------------------------------------------------------
// Saving

bool
SIM_SimulationState::save(std::ostream &os) const
{
    return saveRecords(os, false);
}

bool
SIM_SimulationState::saveScratch(std::ostream &os) const
{
    return saveRecords(os, true);
}

bool
SIM_SimulationState::saveRecords(std::ostream &os, bool members) const
{
    // The held items belong to the file being written: they are renewed.
    SIM_SimulationState *self = const_cast<SIM_SimulationState *>(this);
    self->clearCantBeSavedToDiskData();

    // Every item in use once, in unique id order.  The ids are copied
    // beside the items so that the sort does not chase pointers; an item
    // met again (shared by several roots) is not walked again.
    std::vector<const SIM_Data *> roots;
    roots.reserve(myObjects.entries() + myRelationships.entries());
    for (unsigned i = 0; i < myObjects.entries(); ++i)
        roots.push_back(myObjects(i));
    int64 numcopies = 0;
    for (unsigned r = 0; r < mySubSteps.entries(); ++r)
    {
        const SIM_ObjectAtTimeArray *row = mySubSteps(r);
        for (unsigned k = 0; k < row->entries(); ++k)
        {
            roots.push_back((*row)(k)->myObject);
            ++numcopies;
        }
    }
    for (unsigned i = 0; i < myRelationships.entries(); ++i)
        roots.push_back(myRelationships(i));
    // Room for the roots' own sub-data; deeper ones make the arrays grow.
    size_t expect = 0;
    for (const SIM_Data *root : roots)
        expect += root ? (size_t)root->getNumSubData() : 0;
    std::vector<IdKey> keys;
    keys.reserve(expect);
    UT_FlatTable<ItemSlots> seen;
    seen.reserve(expect);
    std::vector<const SIM_Data *> stack;
    for (const SIM_Data *root : roots)
    {
        if (!root)
            continue;
        stack.assign(1, root);
        while (!stack.empty())
        {
            const SIM_Data *d = stack.back();
            stack.pop_back();
            for (int i = d->getNumSubData() - 1; i >= 0; --i)
            {
                const SIM_Data *c = d->getConstSubData(i);
                if (c && seen.insert(c).second)
                {
                    keys.push_back(IdKey::of(c));
                    stack.push_back(c);
                }
            }
        }
    }
    std::sort(keys.begin(), keys.end());
    // Two items with one id are saved once, as before.
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const IdKey &a, const IdKey &b) { return a.sameId(b); }),
               keys.end());
    std::vector<const SIM_Data *> items;
    items.reserve(keys.size());
    for (const IdKey &k : keys)
        items.push_back(k.myData);
    std::vector<IdKey>().swap(keys);

    bool ok = true;
    {
        sim_GZipStreamBuf gzbuf(os, members ? sim_GZipStreamBuf::MEMBERS
                                            : sim_GZipStreamBuf::ONE_MEMBER);
        std::ostream out(&gzbuf);
        // One memory stream serves every record in turn.
        UT_OStrStream *rec = nullptr;
        UT_TaintCPIO packet;
        openOStream(rec, &packet, (int64)items.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            const SIM_Data *d = items[i];
            if (i + 8 < items.size())
                __builtin_prefetch(items[i + 8]);
            UT_CPIO::writeSizedHeader(*rec, d->getDataType().nonNullBuffer(), 16);
            d->getUniqueId().writeBinary(*rec);
        }
        ok = closeOStream(rec, out, &packet, true);

        // Items go in id order, not memory order: each is asked for a few
        // records before its turn.
        for (size_t i = 0; i < items.size(); ++i)
        {
            const SIM_Data *d = items[i];
            if (i + 4 < items.size())
                __builtin_prefetch(items[i + 4]);
            if (!ok)
                break;
            openOStream(rec, nullptr, 0);
            if (d->getCanBeSavedToDisk())
                d->save(*rec);
            else
                self->addToCantBeSavedToDiskData(d);
            ok = closeOStream(rec, out, nullptr, true);
        }

        if (ok)
        {
            UT_TaintCPIO p;
            openOStream(rec, &p, (int64)myObjects.entries());
            for (unsigned i = 0; i < myObjects.entries(); ++i)
            {
                if (i + 4 < myObjects.entries())
                    __builtin_prefetch(myObjects(i + 4));
                myObjects(i)->save(*rec);
            }
            ok = closeOStream(rec, out, &p, true);
        }
        if (ok)
        {
            UT_TaintCPIO p;
            openOStream(rec, &p, numcopies);
            for (unsigned r = 0; r < mySubSteps.entries(); ++r)
            {
                const SIM_ObjectAtTimeArray *row = mySubSteps(r);
                for (unsigned k = 0; k < row->entries(); ++k)
                {
                    uint64 bits = 0;
                    const double t = (*row)(k)->myTime;
                    std::memcpy(&bits, &t, sizeof(bits));
                    char be[8];
                    for (int b = 0; b < 8; ++b)
                        be[b] = (char)((bits >> (8 * (7 - b))) & 0xff);
                    rec->write(be, 8);
                    (*row)(k)->myObject->save(*rec);
                }
            }
            ok = closeOStream(rec, out, &p, true);
        }
        if (ok)
        {
            UT_TaintCPIO p;
            openOStream(rec, &p, 0);
            ok = closeOStream(rec, out, &p, true);
        }
        if (ok)
        {
            UT_TaintCPIO p;
            openOStream(rec, &p, (int64)myRelationships.entries());
            for (unsigned i = 0; i < myRelationships.entries(); ++i)
                myRelationships(i)->save(*rec);
            ok = closeOStream(rec, out, &p, true);
        }
        delete rec;
        // A refused write fails the member; nothing after it is written.
        if (!gzbuf.finish() || !out.good())
            ok = false;
    }
    os.flush();
    return ok && os.good();
}

// ---------------------------------------------------------------------------
// Loading

bool
SIM_SimulationState::load(UT_IStream &is, int creatorid, bool forcecreator)
{
    clearObjectNameTable();
    const SIM_Engine &engine = getEngine();
    // A spill's members are inflated whole; other files stream, their
    // inflate running beside the parsing.
    sim_InflateStream gz(is);
    UT_IStream *rec = nullptr;
    RecordBytes buf;
    bool ok = true;

    struct Item
    {
        SIM_Data *myData;
        bool myIsNew;
    };
    std::vector<Item> items;
    // What the data list found or made, for the records after it.
    std::unique_ptr<sim_LoadedIds> loaded;

    // Data list.
    if (!openIStream(gz, rec, buf) || !rec)
        ok = false;
    else
    {
        UT_TaintCPIO packet;
        int64 count = 0;
        std::vector<ListEntry> list;
        TypeFactories factories;
        // The live item of an id, or one made of the type (length bytes).
        auto itemOf = [&](const UT_Guid &id, const char *type, size_t length) {
            Item item{engine.getDataWithId(id), false};
            if (!item.myData && type)
            {
                const SIM_DataFactory *factory = factories.find(engine, type, length);
                item.myData = factory ? factory->newData(id) : nullptr;
                item.myIsNew = item.myData != nullptr;
            }
            return item;
        };
        if (!openCountedPacket(*rec, packet, count))
            ok = false;
        else
        {
            // Room for the objects too, which come later and uncounted: a
            // state seldom has more of them than a quarter of its items.
            reserveFor(count + count / 4, buf.mySize);
            // The usual entries are read from the bytes at once, so that
            // the table's places for their ids can be fetched early.
            const int64 end = scanList(buf.myData, (int64)buf.mySize, rec->tellg(), count, list);
            loaded.reset(new sim_LoadedIds(engine, list.size()));
            items.reserve(list.size());
            for (size_t i = 0; i < list.size(); ++i)
            {
                // The table lies all over memory: its places for the ids
                // a few entries on are fetched now.
                if (i + theBucketAhead < list.size())
                    engine.prefetchDataWithId(list[i + theBucketAhead].myId, false);
                if (i + theChainAhead < list.size())
                    engine.prefetchDataWithId(list[i + theChainAhead].myId, true);
                const ListEntry &e = list[i];
                const Item item = itemOf(e.myId, e.myType, e.myTypeLength);
                loaded->add(e.myId, item.myData);
                items.push_back(item);
            }
            if (!list.empty() && !rec->seekg(end, 0))
                ok = false;
        }
        // The rest, entry by entry.  Every entry takes bytes, so a count
        // beyond the data ends at the first entry that is not there.  One
        // reader serves every entry in turn (each is closed before the
        // next opens).
        UT_TaintCPIO entry;
        UT_Guid id;
        for (int64 i = (int64)list.size(); ok && i < count; ++i)
        {
            const char *type;
            if (entry.openView(*rec, type) != 0)
            {
                ok = false;
                break;
            }
            Item item{nullptr, false};
            if (entry.getBodyLength() == 16 && id.readBinary(*rec))
            {
                item = itemOf(id, type, type ? std::strlen(type) : 0);
                if (loaded)
                    loaded->add(id, item.myData);
            }
            entry.close(*rec);
            items.push_back(item);
        }
        if (ok)
            packet.close(*rec);
    }
    closeIStream(rec, buf);

    // Data records: only items made here are filled; live ones keep what
    // they hold.
    UT_TaintCPIO record;
    for (size_t i = 0; ok && i < items.size(); ++i)
    {
        // The items were made long before their records come: a few are
        // fetched ahead, then their options' slots, then the values.
        if (i + 8 < items.size() && items[i + 8].myData)
            items[i + 8].myData->prefetch();
        if (i + 4 < items.size() && items[i + 4].myData)
            if (const SIM_Options *opts = items[i + 4].myData->getOptionsPointer())
                opts->prefetch(false);
        if (i + 2 < items.size() && items[i + 2].myData)
            if (const SIM_Options *opts = items[i + 2].myData->getOptionsPointer())
                opts->prefetch(true);
        if (!openIStream(gz, rec, buf))
        {
            ok = false;
            break;
        }
        if (!rec)
            continue;
        const char *type;
        if (record.openView(*rec, type) != 0)
            ok = false;
        else
        {
            SIM_Data *d = items[i].myData;
            // Made by the data list above and only attached since.
            if (d && items[i].myIsNew && d->getDataType() == type)
                d->loadMadeData(*rec);
            record.close(*rec);
        }
        closeIStream(rec, buf);
    }

    // Objects.
    if (ok && (!openIStream(gz, rec, buf) || !rec))
        ok = false;
    else if (ok)
    {
        UT_TaintCPIO packet;
        int64 count = 0;
        if (!openCountedPacket(*rec, packet, count))
            ok = false;
        else
            reserveFor(count, buf.mySize);
        // A new object's id is new, so its place in the table is not in
        // the cache: the next two objects are made ahead (not registered
        // yet) and their places fetched.
        SIM_Object *made[2] = {nullptr, nullptr};
        for (int64 i = 0; ok && i < count && !rec->isEof(); ++i)
        {
            UT_TaintCPIO entry;
            bool named = false;
            if (!openEntryOf(*rec, entry, "SIM_Object", named))
                break;
            if (!named)
                continue;
            SIM_Object *object = made[0] ? made[0] : new SIM_Object(this);
            made[0] = made[1];
            made[1] = i + 2 < count ? new SIM_Object(this) : nullptr;
            if (made[1])
                engine.prefetchDataWithId(made[1]->getUniqueId(), false);
            if (made[0])
                engine.prefetchDataWithId(made[0]->getUniqueId(), true);
            engine.registerNewData(object);
            object->load(*rec);
            const int id = object->getObjectId();
            // Saved in id order: an id past the last one listed goes at the
            // end, with no search through the list.
            const unsigned n = myObjects.entries();
            const bool last = n == 0 || myObjects(n - 1)->getObjectId() < id;
            // An id twice, or one the id counter cannot pass, is dropped.
            if (id < 0 || id == INT_MAX || (!last && myObjects.findObjectById(id)))
                freeObject(object);
            else
            {
                applyCreatorId(*object, creatorid, forcecreator);
                if (last)
                    myObjects.append(object);
                else
                    myObjects.uniqueSortedInsert(object);
            }
            entry.close(*rec);
        }
        // Made for entries that were not there.
        for (SIM_Object *object : made)
            delete object;
        clearObjectNameTable();
    }
    closeIStream(rec, buf);

    // Sub-step copies.
    if (ok && (!openIStream(gz, rec, buf) || !rec))
        ok = false;
    else if (ok)
    {
        UT_TaintCPIO packet;
        int64 count = 0;
        if (!openCountedPacket(*rec, packet, count))
            ok = false;
        for (int64 i = 0; ok && i < count; ++i)
        {
            unsigned char be[8];
            if (rec->bread(reinterpret_cast<char *>(be), 8) != 8)
            {
                ok = false;
                break;
            }
            uint64 bits = 0;
            for (int b = 0; b < 8; ++b)
                bits = (bits << 8) | be[b];
            double t = 0;
            std::memcpy(&t, &bits, sizeof(t));
            UT_TaintCPIO entry;
            bool named = false;
            if (!openEntryOf(*rec, entry, "SIM_Object", named))
                continue;
            if (!named)
                continue;
            SIM_Object *object = allocObject();
            if (!object->load(*rec))
                ok = false;
            applyCreatorId(*object, creatorid, forcecreator);
            object->setSubStepCopyFromObject(myObjects.findObjectById(object->getObjectId()));
            addSubStepObject(new SIM_ObjectAtTime(object, t));
            entry.close(*rec);
        }
    }
    closeIStream(rec, buf);

    // The empty packet.
    if (ok && (!openIStream(gz, rec, buf) || !rec))
        ok = false;
    else if (ok)
    {
        UT_TaintCPIO packet;
        UT_String name;
        if (packet.open(*rec, name) != 0)
            ok = false;
        else
            packet.close(*rec);
    }
    closeIStream(rec, buf);

    // Relationships; a file may end before them, but not inside them.
    if (ok && !gz.isEof() && !openIStream(gz, rec, buf))
        ok = false;
    else if (ok && rec)
    {
        UT_TaintCPIO packet;
        int64 count = 0;
        if (!openCountedPacket(*rec, packet, count))
            ok = false;
        bool failed = false;
        for (int64 i = 0; ok && i < count && !rec->isEof(); ++i)
        {
            UT_TaintCPIO entry;
            bool named = false;
            if (!openEntryOf(*rec, entry, "SIM_Relationship", named))
                break;
            if (!named)
                continue;
            SIM_Relationship *rel = allocRelationship();
            if (!rel->load(*rec))
                failed = true;
            if (myRelationships.findRelationshipByName(rel->getName()))
                releaseRelationship(rel);
            else
            {
                applyCreatorId(*rel, creatorid, forcecreator);
                myRelationships.uniqueSortedInsert(rel);
            }
            entry.close(*rec);
        }
        if (failed)
            ok = false;
    }
    closeIStream(rec, buf);

    // Read on to the end, so the gzip trailer's checksum and length are
    // checked as well.
    if (ok)
    {
        char rest[4096];
        while (gz.bread(rest, sizeof(rest)) > 0)
        {
        }
        if (gz.isError())
            ok = false;
    }

    if (ok)
    {
        // New objects must not take an id that was loaded.
        for (unsigned i = 0; i < myObjects.entries(); ++i)
            if (myObjects(i)->getObjectId() >= myNextObjectId)
                myNextObjectId = myObjects(i)->getObjectId() + 1;
    }
    else
    {
        engine.addError(nullptr, nullptr, 8, is.getLabel(), UT_ERROR_ERROR);
        clear(true);
    }
    engine.purgeUnusedData();
    return ok;
}
