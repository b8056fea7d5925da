#ifndef IMG_EXRIO_H
#define IMG_EXRIO_H

// One EXR file of the image library, read and written one scanline at a
// time.  Scanline files of the usual compressions go through the chunk
// reader and writer (IMG_EXRioChunks, IMG_EXRioChunkWriter), which decode
// and compress whole chunks, ahead or behind in the library's thread pool;
// the others through the library's files, with its threads in blocks of
// scanlines, the next block read ahead or the last one written behind on
// a helper thread.  Reading
// groups the file's channels into planes: "name.comp" channels of one pixel
// type form a plane of up to four components, the top-level R, G, B and A
// become the colour plane "C" and the alpha plane "A", Z becomes "Pz", any
// other channel a plane of its own.  Writing maps planes back to channels
// and records the plane order in the string attribute "order" so that
// reading restores it.

#include "IMG_File.h"
#include "UT_PtrArray.h"
#include "UT_String.h"
#include "UT_StringArray.h"

class IMG_EXRio : public IMG_File
{
public:
    IMG_EXRio();
    ~IMG_EXRio() override;

    // Makes the EXR format the first time; later calls do nothing.
    static void registerFormat();

    const char *className() const override { return "IMG_EXRio"; }
    void getAdditionalInfo(UT_String &text) override;

    // Applies an order text (as the writer records it) to the planes read.
    void reorderPlanes(const char *order);

    // The image data type of an EXR pixel type (0 UINT, 1 HALF, 2 FLOAT).
    static IMG_DataType mapEXRTypeToIMG(int type);
    // "r", "g" or "b" for the usual names of red, green and blue.
    static const char *getRGBAliases(const char *name);

    // EXR channel names of plane i's components, in component order.
    const UT_StringArray *getPlaneChannels(int i) const;

protected:
    bool open() override;
    bool readScanline(int y, void *buffer) override;
    bool peekScanline(int y, const void *&row) override;
    // Straight into the caller's rows, in one call to the library.
    bool readScanlines(int y, int rows, void *buffer, int64 yStride) override;
    // Reading and writing can take each plane's components interleaved per
    // pixel as well as in runs.
    bool setReadInterleaved(bool interleaved) override;
    bool setWriteInterleaved(bool interleaved) override;
    bool create(const IMG_Stat &stat) override;
    bool writeScanline(int y, const void *buffer) override;
    bool closeFile() override;

    bool writeHeader(const char *filename);
    // The plane order text of the planes and channel names chosen.
    void savePlaneOrder(UT_String &order) const;

private:
    struct Handles;

    bool openHeader();
    bool buildWriter(const char *filename);
    void clearPlaneChannels();
    void movePlane(int from, int to);
    void insertPlaneChannels(int index, UT_StringArray *names);
    void findSlices();
    // Points the slices at buffer's rows: row firstY (a file row) at
    // buffer, the next ones yStride bytes apart (0: every row there).
    bool setSliceBases(const void *buffer, int64 firstY = 0, int64 yStride = 0,
                       int64 rows = 1);
    // Whether rows are read through the chunk reader (opened the first
    // time), with targets for the planes selected now.
    bool useChunks();
    // Reading in blocks: sizes them at the first row.
    void sizeReadBlocks();
    // Row y of the data window in a block (read now, or taken from the
    // block read ahead); false when its block cannot be read.
    bool blockRow(int y, const unsigned char *&row);
    // Points library file's frame buffer at block b for rows [y, y + rows).
    bool aimBlock(void *file, int b, int64 y, int64 rows);
    // The library file the thread ahead reads: made the first time;
    // false when it cannot be (no reading ahead then).
    bool openAhead();
    void dropAhead();
    // Starts reading the block after the current one on a thread of its
    // own; nothing when it is already being read or the image ends.
    void readAhead();
    // Waits for the block read ahead: true when one was read whole.
    bool waitAhead();
    // Writes the scanlines gathered so far (on the thread behind unless
    // last or the first block); false once a write failed.
    bool flushBlock(bool last);
    // Waits for the block being written behind: false when it failed.
    bool waitBehind();

    Handles *myHandles;
    UT_PtrArray<UT_StringArray *> planeChannels;
    int dataOriginX;
    int dataOriginY;
};

#endif
