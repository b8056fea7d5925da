#ifndef IMG_PNGREADER_H
#define IMG_PNGREADER_H

// The pixels of the common PNG files, decoded without the image-file
// library: 8- and 16-bit grey, grey-alpha, RGB and RGBA, not interlaced,
// with no palette, transparency or significant-bits chunk.  The whole file
// is read at once; every chunk's CRC is checked, the joined image data is
// inflated in one call (its adler32 checked) and the rows are unfiltered in
// place.  Anything else, and any fault in the file, is left to the library,
// which then reads the file as it always did and reports what it finds.

#include "SYS_Types.h"

class img_PNGReader
{
public:
    img_PNGReader();
    ~img_PNGReader();

    img_PNGReader(const img_PNGReader &) = delete;
    img_PNGReader &operator=(const img_PNGReader &) = delete;

    // Reads the named file and checks that it is one this reader decodes,
    // with the size, samples a pixel and bytes a sample the library found.
    bool open(const char *filename, int width, int height, int channels, int sampleBytes);
    // Inflates and unfilters every row; false when the data is not exactly
    // a whole image.  Samples end in native byte order.
    bool decode();
    bool isDecoded() const { return myDecoded; }

    // Row y of the decoded image (row 0 is the top).
    const uint8 *row(int y) const
        { return myPixels + int64(y) * (myRowBytes + 1) + 1; }
    int64 rowBytes() const { return myRowBytes; }

    // Bytes kept between files (the reader's own).
    struct Block;

private:
    Block *myFile;     // the file's bytes, image data joined at myData
    Block *myImage;    // the inflated rows, each after its filter byte
    const uint8 *myData = nullptr;
    size_t myDataSize = 0;
    uint8 *myPixels = nullptr;
    int myHeight = 0;
    int myPixelBytes = 0;
    int mySampleBytes = 0;
    int64 myRowBytes = 0;
    bool myDecoded = false;
};

#endif
