#ifndef TBF_FILE_H
#define TBF_FILE_H

// A tiled binary file: named channels of tiled values (TBF_Channel),
// written to a stream in one piece when closed and read from a stream in
// one piece when opened, so a file can be embedded in a larger stream.
//
// Layout, every number big-endian with a fixed width:
//
//   uint32  magic 0x43544246 ("CTBF")
//   uint32  version, 1
//   int32   file type (the writer's tag, kept as is)
//   int32   compression: 0 raw tiles, 1 each tile zlib-compressed
//   uint32  channel count, at most MAX_CHANNELS
//   the channel table, per channel:
//     uint16  name length, 1 .. MAX_NAME_LENGTH; the name bytes (no NUL)
//     int32   storage (TBF_Storage)
//     int32   components, 1 .. TBF_Channel::MAX_COMPONENTS
//     int32   type info (the writer's tag, kept as is)
//     int32   dimensions, 0 .. TBF_Channel::MAX_DIMENSIONS (0: no tiles)
//     int32   resolution per dimension, >= 0
//     int32   tile size per dimension, >= 1
//   the tiles, channel after channel in table order, tile after tile
//   (first axis fastest):
//     uint32  block length; 0 for a tile never written
//     the block: the tile's values big-endian (see TBF_Channel for their
//     order), zlib-compressed under compression 1
//
// A channel has prod(ceil(resolution / tile size)) tiles, at most
// TBF_Channel::MAX_TILES, and one whole tile's values take at most
// TBF_Channel::MAX_TILE_BYTES.  A raw block is exactly the tile's value
// size; a zlib block inflates to exactly that size.
//
// Opening checks the whole layout and every block length before it
// keeps anything; blocks are inflated (and checked) as tiles are loaded.

#include "SYS_Types.h"

#include <iosfwd>
#include <memory>
#include <vector>

class TBF_Channel;
class UT_IStream;

enum TBF_Compression
{
    TBF_COMPRESS_NONE = 0,
    TBF_COMPRESS_ZLIB = 1
};

class TBF_File
{
public:
    static constexpr uint32 MAGIC = 0x43544246;
    static constexpr uint32 VERSION = 1;
    static constexpr int MAX_CHANNELS = 4096;
    static constexpr int MAX_NAME_LENGTH = 1024;

    TBF_File();
    // Closing is up to the owner: a file being written that is destroyed
    // unclosed writes nothing.
    ~TBF_File();

    TBF_File(const TBF_File &) = delete;
    TBF_File &operator=(const TBF_File &) = delete;

    // Starts a new file that close() writes to os, dropping whatever the
    // file held.  False for an unknown compression or a failed stream.
    bool create(std::ostream &os, int fileType, int compression);
    // Reads a whole file from the stream's current position, which is left
    // just past it.  On failure the file keeps what it held before.
    bool open(UT_IStream &is);
    // Writes a file being written (false when the stream fails) and drops
    // all channels.
    bool close();

    bool isWriting() const { return myStream != nullptr; }
    int getFileType() const { return myFileType; }
    int getCompression() const { return myCompression; }

    // A new, empty channel of a file being written.  Null for a file not
    // being written, a missing, empty, too long or already used name, an
    // unknown storage, or a component count outside 1..MAX_COMPONENTS.
    TBF_Channel *addChannel(const char *name, int storage, int components,
                            int typeInfo);
    int getNumChannels() const { return (int)myChannels.size(); }
    // The channel of that name; null when there is none.
    TBF_Channel *getChannel(const char *name);
    const TBF_Channel *getChannel(const char *name) const;

private:
    void clear();

    std::vector<std::unique_ptr<TBF_Channel>> myChannels;
    std::ostream *myStream;
    int myFileType;
    int myCompression;
};

#endif
