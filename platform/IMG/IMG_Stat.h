#ifndef IMG_STAT_H
#define IMG_STAT_H

// The description of an image file: its name, resolution (the display
// window, 0 to xres-1 by 0 to yres-1), an optional data window relative to
// it, the pixel aspect ratio and the list of planes.
//
// A scanline buffer holds one row of the data window: the planes in order,
// plane i starting at planeOffset(i) and taking getDataWidth() pixels of
// its size.  Within a plane the values are either interleaved per pixel or
// one run of getDataWidth() values per component, as the reader asks.
// Scanline 0 is the top row of the data window.

#include "IMG_FileTypes.h"
#include "IMG_Plane.h"
#include "SYS_Types.h"
#include "UT_PtrArray.h"
#include "UT_String.h"

#include <vector>

class IMG_Stat
{
public:
    IMG_Stat();
    // One plane "C" of the given type and colour model.
    IMG_Stat(unsigned xres, unsigned yres, IMG_DataType type = IMG_UCHAR,
             IMG_ColorModel model = IMG_RGBA);
    IMG_Stat(const IMG_Stat &src);
    IMG_Stat &operator=(const IMG_Stat &src);
    ~IMG_Stat();

    void copy(const IMG_Stat &src) { *this = src; }

    const char *getFilename() const { return myFilename.buffer(); }
    void setFilename(const char *name);

    unsigned getXres() const { return myXres; }
    unsigned getYres() const { return myYres; }
    void setResolution(unsigned xres, unsigned yres);

    float getAspectRatio() const { return myAspect; }
    void setAspectRatio(float aspect) { myAspect = aspect; }

    // Inclusive corners relative to the display window; they may lie
    // outside it.  Refused (false) when a corner is below its opposite.
    bool setDataWindow(int x1, int y1, int x2, int y2);
    void clearDataWindow();
    bool hasDataWindow() const { return myHasDataWindow; }
    // The data window, or the display window when there is none.
    void getDataWindow(int &x1, int &y1, int &x2, int &y2) const;
    unsigned getDataWidth() const;
    unsigned getDataHeight() const;

    // Planes.
    int getNumPlanes() const { return (int)myPlanes.entries(); }
    IMG_Plane *getPlane(int i) const;
    const char *getPlaneName(int i) const;
    IMG_Plane *getPlaneName(const char *name) const;
    int getPlaneIndex(const char *name) const;
    // Adds a plane at the end (addPlane) or before index (insertPlane, the
    // end when index is out of range).  Names are stored as given: callers
    // that need unique names test them first.  Null for a colour model
    // without components or a data type without size.
    IMG_Plane *addPlane(const char *name, IMG_DataType type,
                        IMG_ColorModel model, const char *c0 = nullptr,
                        const char *c1 = nullptr, const char *c2 = nullptr,
                        const char *c3 = nullptr);
    IMG_Plane *insertPlane(const char *name, IMG_DataType type,
                           IMG_ColorModel model, int index,
                           const char *c0 = nullptr, const char *c1 = nullptr,
                           const char *c2 = nullptr, const char *c3 = nullptr);
    IMG_Plane *addPlane(const IMG_Plane &plane);
    bool removePlane(int i);
    void removeAllPlanes();
    // Moves a plane to a new position; false when either is out of range.
    bool reorderPlane(const IMG_Plane *plane, int index);

    // Byte offset of plane i in a scanline buffer, bytes of one plane row
    // and of a whole row and image.  64-bit: callers check their sizes.
    int64 planeOffset(int i) const;
    int64 bytesPerPlaneScan(int i) const;
    int64 bytesPerScanline() const;
    int64 bytesPerImage() const;
    // Renumbers the planes and recomputes the offsets.
    void recomputeOffsets();

private:
    UT_String myFilename;
    unsigned myXres, myYres;
    float myAspect;
    bool myHasDataWindow;
    int myX1, myY1, myX2, myY2;
    UT_PtrArray<IMG_Plane *> myPlanes;
    std::vector<int64> myOffsets; // one more than planes: the row size
};

#endif
