/*
 * Writes and reads a container of named channels made of big-endian fields. For writing, create
 * attaches a stream, addChannel adds channels that gather their tiles in memory, and close puts
 * everything out at once: header, channel descriptions, then the tile records channel by channel.
 * open reads the same sequence and replaces the current contents only once all of it has been
 * accepted. The file owns its channels, so pointers to them end with close, or with a later create
 * or open that succeeds.
 */
#include "TBF_File.h"
#include "TBF_Channel.h"

#include "UT_IStream.h"

#include <zlib.h>

#include <cstring>
#include <ostream>

namespace
{
void
putU16(std::vector<uint8> &out, uint32 v)
{
    out.push_back((uint8)(v >> 8));
    out.push_back((uint8)v);
}

void
putU32(std::vector<uint8> &out, uint32 v)
{
    out.push_back((uint8)(v >> 24));
    out.push_back((uint8)(v >> 16));
    out.push_back((uint8)(v >> 8));
    out.push_back((uint8)v);
}

// Negative numbers go out as their two's complement bits, so -1 becomes four 0xff bytes, and i32
// turns them back.
void
putI32(std::vector<uint8> &out, int v)
{
    putU32(out, (uint32)v);
}

// Big-endian fields from a stream; each false when the stream ran short.
class FieldReader
{
public:
    explicit FieldReader(UT_IStream &is) : myStream(is) {}

    bool bytes(void *data, int64 count)
    {
        // An empty read succeeds without touching the stream.
        return count == 0 || myStream.bread(static_cast<char *>(data), count) == count;
    }
    bool u16(uint32 &v)
    {
        uint8 b[2];
        if (!bytes(b, 2))
            return false;
        v = ((uint32)b[0] << 8) | b[1];
        return true;
    }
    bool u32(uint32 &v)
    {
        uint8 b[4];
        if (!bytes(b, 4))
            return false;
        v = ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | b[3];
        return true;
    }
    bool i32(int &v)
    {
        uint32 u;
        if (!u32(u))
            return false;
        v = (int)u;
        return true;
    }
    // Appends count bytes to out as they arrive, so a length that claims
    // more than the stream holds costs no more than what was there.
    bool append(std::vector<uint8> &out, int64 count)
    {
        static constexpr int64 theChunk = 64 * 1024;
        while (count > 0)
        {
            // A count of 150000 arrives as 65536, 65536 and 18928 bytes. When the stream runs
            // short, out keeps the partial chunk, so the caller has to discard it.
            const int64 n = count < theChunk ? count : theChunk;
            const size_t at = out.size();
            out.resize(at + (size_t)n);
            if (!bytes(out.data() + at, n))
                return false;
            count -= n;
        }
        return true;
    }

private:
    UT_IStream &myStream;
};

// Longest block a tile of that many value bytes may have.
int64
maxBlockLength(int compression, int64 tileBytes)
{
    // Data that does not compress can grow slightly under zlib, so the limit for compressed blocks
    // is compressBound and not the tile's own size.
    return compression == TBF_COMPRESS_NONE ? tileBytes
                                            : (int64)compressBound((uLong)tileBytes);
}
} // namespace

TBF_File::TBF_File()
    : myStream(nullptr)
    , myFileType(0)
    , myCompression(TBF_COMPRESS_NONE)
{
}

TBF_File::~TBF_File() = default;

// Destroys the channels and forgets the stream, which belongs to the caller and is neither flushed
// nor closed here.
void
TBF_File::clear()
{
    myChannels.clear();
    myStream = nullptr;
    myFileType = 0;
    myCompression = TBF_COMPRESS_NONE;
}

bool
TBF_File::create(std::ostream &os, int fileType, int compression)
{
    // The tests come before clear, so a refused call leaves the present contents alone. A call
    // that succeeds drops channels not yet written.
    if ((compression != TBF_COMPRESS_NONE && compression != TBF_COMPRESS_ZLIB) ||
        !os.good())
        return false;
    clear();
    myStream = &os;
    myFileType = fileType;
    myCompression = compression;
    return true;
}

TBF_Channel *
TBF_File::addChannel(const char *name, int storage, int components, int typeInfo)
{
    // Names are the key for lookups and open refuses repeated ones, so a second channel of the
    // same name is not added.
    if (!isWriting() || !name || getChannel(name) ||
        (int)myChannels.size() >= MAX_CHANNELS)
        return nullptr;
    // These are the bounds open applies to names, storage and components, so a channel accepted
    // here is not refused on those grounds when read back.
    const size_t length = std::strlen(name);
    if (length == 0 || length > (size_t)MAX_NAME_LENGTH ||
        TBF_Channel::getStorageSize(storage) == 0 || components < 1 ||
        components > TBF_Channel::MAX_COMPONENTS)
        return nullptr;
    // The constructor is private and open only to this class as a friend, so std::make_unique
    // could not call it. Holding channels by pointer keeps the returned address valid while the
    // vector grows.
    myChannels.emplace_back(new TBF_Channel(this, name, storage, components, typeInfo));
    return myChannels.back().get();
}

TBF_Channel *
TBF_File::getChannel(const char *name)
{
    if (!name)
        return nullptr;
    for (const std::unique_ptr<TBF_Channel> &channel : myChannels)
        if (channel->myName == name)
            return channel.get();
    return nullptr;
}

const TBF_Channel *
TBF_File::getChannel(const char *name) const
{
    // The cast only shares the lookup, which changes nothing.
    return const_cast<TBF_File *>(this)->getChannel(name);
}

bool
TBF_File::close()
{
    // With nothing being written there is nothing to put out, so closing only forgets the contents
    // and counts as success.
    if (!isWriting())
    {
        clear();
        return true;
    }

    std::ostream &os = *myStream;
    std::vector<uint8> head;
    putU32(head, MAGIC);
    putU32(head, VERSION);
    putI32(head, myFileType);
    putI32(head, myCompression);
    putU32(head, (uint32)myChannels.size());
    for (const std::unique_ptr<TBF_Channel> &channel : myChannels)
    {
        const TBF_Channel &c = *channel;
        putU16(head, (uint32)c.myName.size());
        head.insert(head.end(), c.myName.begin(), c.myName.end());
        putI32(head, c.myStorage);
        putI32(head, c.myComponents);
        putI32(head, c.myTypeInfo);
        // A channel whose resolution was never set writes 0 here, followed by no sizes and later
        // no tile records.
        putI32(head, c.myDimensions);
        // All resolutions come before all tile sizes, not in pairs, and open reads them in that
        // order.
        for (int i = 0; i < c.myDimensions; ++i)
            putI32(head, c.myRes[i]);
        for (int i = 0; i < c.myDimensions; ++i)
            putI32(head, c.myTileSize[i]);
    }
    os.write(reinterpret_cast<const char *>(head.data()), (std::streamsize)head.size());

    // Tile records that follow one another in a channel's store go out in
    // one write (the usual case: every tile saved once, in order).
    static const char theNoTile[4] = {0, 0, 0, 0};
    for (const std::unique_ptr<TBF_Channel> &channel : myChannels)
    {
        const TBF_Channel &c = *channel;
        const char *store = reinterpret_cast<const char *>(c.myData.data());
        uint64 runStart = 0, runEnd = 0;
        auto flush = [&]() {
            if (runEnd > runStart)
                os.write(store + runStart, (std::streamsize)(runEnd - runStart));
            runStart = runEnd = 0;
        };
        // Walks the tiles in number order, which is the order in the file, whatever order they
        // were saved in. Records at 0 to 24, 24 to 48 and 72 to 96 go out as one write of 48 bytes
        // and one of 24; the gap, left by a replaced tile, is skipped.
        for (int t = 0; t < c.myTileCount; ++t)
        {
            const uint64 offset = c.myTileOffset[(size_t)t];
            if (offset == TBF_Channel::NO_TILE)
            {
                // The pending run holds lower-numbered tiles, so it has to go out before this
                // marker.
                flush();
                // A length of 0 marks a tile never saved. It cannot be mistaken for a record,
                // since a saved block has at least one byte.
                os.write(theNoTile, 4);
                continue;
            }
            const uint8 *record = c.myData.data() + offset;
            // The stored length covers the block alone; the 4 added bytes are the length field
            // itself.
            const uint64 length = 4 + (((uint64)record[0] << 24) | ((uint64)record[1] << 16) |
                                       ((uint64)record[2] << 8) | record[3]);
            if (offset != runEnd || runEnd == runStart)
            {
                flush();
                runStart = offset;
            }
            runEnd = offset + length;
        }
        flush();
    }

    // A failed write leaves the stream in a bad state, so one test after the last write covers
    // them all. The channels are dropped even when it fails.
    const bool ok = os.good();
    clear();
    return ok;
}

bool
TBF_File::open(UT_IStream &is)
{
    FieldReader in(is);
    uint32 magic, version, channelCount;
    int fileType, compression;
    if (!in.u32(magic) || magic != MAGIC || !in.u32(version) || version != VERSION ||
        !in.i32(fileType) || !in.i32(compression) ||
        (compression != TBF_COMPRESS_NONE && compression != TBF_COMPRESS_ZLIB) ||
        !in.u32(channelCount) || channelCount > (uint32)MAX_CHANNELS)
        return false;

    // Channels are built aside, so any early return frees them and leaves the present contents
    // unchanged, though the stream has already been read from.
    std::vector<std::unique_ptr<TBF_Channel>> channels;
    channels.reserve(channelCount);
    char name[MAX_NAME_LENGTH + 1];
    for (uint32 n = 0; n < channelCount; ++n)
    {
        uint32 nameLength;
        // A zero byte inside the name is refused because the name is used as a C string from here
        // on and would be cut short there.
        if (!in.u16(nameLength) || nameLength == 0 || nameLength > (uint32)MAX_NAME_LENGTH ||
            !in.bytes(name, nameLength) || std::memchr(name, 0, nameLength))
            return false;
        name[nameLength] = 0;
        for (const std::unique_ptr<TBF_Channel> &other : channels)
            if (other->myName == name)
                return false;

        int storage, components, typeInfo, dimensions;
        // The dimension count is checked before the loops below use it to fill arrays of fixed
        // size.
        if (!in.i32(storage) || !in.i32(components) || !in.i32(typeInfo) ||
            !in.i32(dimensions) || dimensions < 0 || dimensions > TBF_Channel::MAX_DIMENSIONS)
            return false;
        int res[TBF_Channel::MAX_DIMENSIONS], tileSize[TBF_Channel::MAX_DIMENSIONS];
        for (int i = 0; i < dimensions; ++i)
            if (!in.i32(res[i]))
                return false;
        for (int i = 0; i < dimensions; ++i)
            if (!in.i32(tileSize[i]))
                return false;
        int counts[TBF_Channel::MAX_DIMENSIONS];
        int64 tileCount;
        // Applies the same limits as setResolution, so tile sizes taken from the stream are
        // bounded before anything is read by them.
        if (!TBF_Channel::checkLayout(dimensions, res, tileSize, storage, components,
                                      counts, &tileCount))
            return false;

        channels.emplace_back(new TBF_Channel(this, name, storage, components, typeInfo));
        channels.back()->setLayout(dimensions, res, tileSize, counts, tileCount);
    }

    // The tile records go into each channel's store as they are; the
    // offsets grow with the records actually read.
    for (const std::unique_ptr<TBF_Channel> &channel : channels)
    {
        TBF_Channel &c = *channel;
        for (int t = 0; t < c.myTileCount; ++t)
        {
            uint32 length;
            if (!in.u32(length))
                return false;
            if (length == 0)
            {
                // One entry is added for every tile, saved or not, so that the position in
                // myTileOffset stays equal to the tile number.
                c.myTileOffset.push_back(TBF_Channel::NO_TILE);
                continue;
            }
            const int64 tileBytes = c.getTileBytes(t);
            // An uncompressed block has to match the tile's size exactly. A compressed one is only
            // held to its upper limit here; damage inside it shows up when loadTile unpacks it.
            if ((int64)length > maxBlockLength(compression, tileBytes) ||
                (compression == TBF_COMPRESS_NONE && (int64)length != tileBytes))
                return false;
            const size_t offset = c.myData.size();
            // The length is put back in front of the block, giving the same record form that
            // saveTile builds and loadTile expects.
            c.myData.push_back((uint8)(length >> 24));
            c.myData.push_back((uint8)(length >> 16));
            c.myData.push_back((uint8)(length >> 8));
            c.myData.push_back((uint8)length);
            if (!in.append(c.myData, length))
                return false;
            c.myTileOffset.push_back(offset);
        }
    }

    // Nothing can be refused from here on, so the old channels may go. The new ones were built
    // with this file as owner and stay valid through the swap.
    clear();
    myChannels.swap(channels);
    myFileType = fileType;
    myCompression = compression;
    return true;
}
