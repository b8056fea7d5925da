#ifndef TIL_DEEPRASTER_H
#define TIL_DEEPRASTER_H

// A multi-plane image as a render stream fills it: each plane has a name,
// a data format (0 8-bit, 1 16-bit, 2 32-bit unsigned, 3 32-bit float,
// 4 16-bit float), a vector size (components per pixel, 1..4), black and
// white points, and its own pixels: row 0 the top row, components
// interleaved, values in host byte order.  A plane is incomplete while
// tiles may still be missing.

#include "SYS_Types.h"

#include <cstddef>
#include <string>
#include <vector>

class PXL_Raster;

class TIL_DeepRaster
{
public:
    struct Plane
    {
        std::string name;
        int format = 0;
        int vectorSize = 1;
        uint32 black = 0;
        uint32 white = 0;
        bool incomplete = true;
        std::vector<uint8> pixels;
    };

    TIL_DeepRaster() = default;
    // Removes the disk file of pixels paged out.
    virtual ~TIL_DeepRaster();
    TIL_DeepRaster(const TIL_DeepRaster &) = delete;
    TIL_DeepRaster &operator=(const TIL_DeepRaster &) = delete;

    // Bytes of one component of a format; 0 for a format outside 0..4.
    static int bytesPerComponent(int format);

    // The layout (no pixels until allocate).
    void setResolution(int xres, int yres);
    int getXres() const { return myXres; }
    int getYres() const { return myYres; }
    void addPlane(const Plane &plane);
    int getNumPlanes() const { return int(myPlanes.size()); }
    Plane &getPlane(int i) { return myPlanes[size_t(i)]; }
    const Plane &getPlane(int i) const { return myPlanes[size_t(i)]; }
    // The plane of that name, -1 when there is none.
    int findPlane(const std::string &name) const;
    // Bytes of one pixel of a plane, and of the whole plane.
    int64 getPixelBytes(int i) const;
    int64 getPlaneBytes(int i) const;
    int64 getTotalBytes() const;
    // Gives every plane its pixels, all 0.
    void allocate();

    const std::string &getName() const { return myName; }
    void setName(const std::string &name) { myName = name; }

    // Every component of a plane (-1: every plane) in the inclusive pixel
    // box x0..x1, y0..y1 (clipped to the image) becomes value (a fraction
    // of the full range for the integer formats).
    void clearOutside(int plane, int x0, int y0, int x1, int y1, float value);
    // A tile of wire data (multi-byte values big-endian), row by row from
    // y0; false, storing nothing, when the box is not inside the image or
    // the byte count is not that of the box.
    bool writeTile(int plane, int x0, int x1, int y0, int y1, const void *data, size_t bytes);

    void setIncomplete(bool on);
    bool isIncomplete() const;
    // Same resolution and planes (name, format, vector size) in order.
    bool matches(const TIL_DeepRaster &other) const;
    // The other image's layout and pixels.
    void copy(const TIL_DeepRaster &other);

    // Every other pixel of a plane (a checkerboard) at half its value: a
    // picture shown as the one before the new one arrives.
    void dither(int plane);

    // Moves every plane's pixels to a new file in dir (made 0600, never
    // replacing a file) and frees them: false, keeping them, when the file
    // cannot be written.  readFromDisk brings them back and removes the
    // file; false (the planes left empty) when it cannot be read.
    bool writeToDisk(const std::string &dir);
    bool readFromDisk();
    bool isOnDisk() const { return !myDiskFile.empty(); }
    // Removes the disk file; the pixels paged out are lost.
    void dropDiskFile();
    const std::string &getDiskFile() const { return myDiskFile; }
    // The bytes of pixels held in memory now.
    int64 getMemoryBytes() const;

    // A plane as 8-bit RGBA: one component shows grey, two grey and alpha,
    // three opaque colour; floats are clamped to 0..1.
    void toRGBA(PXL_Raster &out, int plane) const;

    // Converts between a 16-bit float and a float.
    static float halfToFloat(uint16 h);
    static uint16 floatToHalf(float f);

private:
    std::vector<Plane> myPlanes;
    std::string myName;
    std::string myDiskFile;
    int myXres = 0;
    int myYres = 0;
};

#endif
