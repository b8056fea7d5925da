/*
 * Describes an image by its resolution, an optional data window and an ordered list of planes that
 * it owns. recomputeOffsets derives each plane's index and its byte offset in a scanline that
 * stores the planes one after another, and the methods that change the planes, resolution or
 * window finish by calling it. A type or model set directly on a plane reaches the offsets only at
 * the next such call.
 */
#include "IMG_Stat.h"

#include <cstring>

IMG_Stat::IMG_Stat()
    : myFilename(UT_String::ALWAYS_DEEP), myXres(0), myYres(0), myAspect(1),
      myHasDataWindow(false), myX1(0), myY1(0), myX2(0), myY2(0)
{
    // Gives myOffsets its closing entry; bytesPerScanline reads back(), so the array must not be
    // empty even without planes.
    recomputeOffsets();
}

IMG_Stat::IMG_Stat(unsigned xres, unsigned yres, IMG_DataType type,
                   IMG_ColorModel model)
    : IMG_Stat()
{
    myXres = xres;
    myYres = yres;
    // The single plane is named "C". A type or model that insertPlane refuses leaves the
    // description without planes.
    addPlane("C", type, model);
}

// The default constructor runs first because the assignment deletes existing planes and needs a
// valid, empty list to start from.
IMG_Stat::IMG_Stat(const IMG_Stat &src) : IMG_Stat()
{
    *this = src;
}

IMG_Stat &
IMG_Stat::operator=(const IMG_Stat &src)
{
    if (this == &src)
        return *this;
    setFilename(src.getFilename());
    myXres = src.myXres;
    myYres = src.myYres;
    myAspect = src.myAspect;
    myHasDataWindow = src.myHasDataWindow;
    myX1 = src.myX1;
    myY1 = src.myY1;
    myX2 = src.myX2;
    myY2 = src.myY2;
    removeAllPlanes();
    // Each plane is copied, since both descriptions delete their own.
    for (int i = 0; i < src.getNumPlanes(); ++i)
        myPlanes.append(new IMG_Plane(*src.myPlanes(i)));
    recomputeOffsets();
    return *this;
}

IMG_Stat::~IMG_Stat()
{
    removeAllPlanes();
}

void
IMG_Stat::setFilename(const char *name)
{
    if (name)
        myFilename.harden(name);
    else
        myFilename.freeData();
}

void
IMG_Stat::setResolution(unsigned xres, unsigned yres)
{
    myXres = xres;
    myYres = yres;
    recomputeOffsets();
}

bool
IMG_Stat::setDataWindow(int x1, int y1, int x2, int y2)
{
    // Corners are inclusive, so equal corners make a window one pixel wide or high. A refused
    // window leaves the former one in place.
    if (x2 < x1 || y2 < y1)
        return false;
    myHasDataWindow = true;
    myX1 = x1;
    myY1 = y1;
    myX2 = x2;
    myY2 = y2;
    recomputeOffsets();
    return true;
}

void
IMG_Stat::clearDataWindow()
{
    myHasDataWindow = false;
    recomputeOffsets();
}

void
IMG_Stat::getDataWindow(int &x1, int &y1, int &x2, int &y2) const
{
    if (myHasDataWindow)
    {
        x1 = myX1;
        y1 = myY1;
        x2 = myX2;
        y2 = myY2;
    }
    else
    {
        x1 = 0;
        y1 = 0;
        // Without a window the whole image is reported, also with inclusive corners: a width of
        // 1920 gives 1919, and a width of 0 gives -1.
        x2 = int(myXres) - 1;
        y2 = int(myYres) - 1;
    }
}

unsigned
IMG_Stat::getDataWidth() const
{
    // Widened to 64 bits so that corners far apart do not overflow the subtraction. A window from
    // -10 to 9 is 20 wide.
    return myHasDataWindow ? unsigned(int64(myX2) - myX1 + 1) : myXres;
}

unsigned
IMG_Stat::getDataHeight() const
{
    return myHasDataWindow ? unsigned(int64(myY2) - myY1 + 1) : myYres;
}

IMG_Plane *
IMG_Stat::getPlane(int i) const
{
    if (i < 0 || i >= getNumPlanes())
        return nullptr;
    return myPlanes(i);
}

const char *
IMG_Stat::getPlaneName(int i) const
{
    const IMG_Plane *p = getPlane(i);
    return p ? p->getName() : nullptr;
}

IMG_Plane *
IMG_Stat::getPlaneName(const char *name) const
{
    // A name that is not found becomes index -1, which getPlane turns into null.
    return getPlane(getPlaneIndex(name));
}

int
IMG_Stat::getPlaneIndex(const char *name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < getNumPlanes(); ++i)
        if (!std::strcmp(myPlanes(i)->getName(), name))
            return i;
    return -1;
}

IMG_Plane *
IMG_Stat::addPlane(const char *name, IMG_DataType type, IMG_ColorModel model,
                   const char *c0, const char *c1, const char *c2,
                   const char *c3)
{
    return insertPlane(name, type, model, getNumPlanes(), c0, c1, c2, c3);
}

IMG_Plane *
IMG_Stat::insertPlane(const char *name, IMG_DataType type,
                      IMG_ColorModel model, int index, const char *c0,
                      const char *c1, const char *c2, const char *c3)
{
    // A plane needs one concrete type and model, or its pixel size would be 0: IMG_DT_ANY is
    // refused, and so is a set such as IMG_RGB with IMG_RGBA.
    if (IMGvectorSize(model) == 0 || IMGbytesPerValue(type) == 0)
        return nullptr;
    IMG_Plane *plane = new IMG_Plane(name, type, model, c0, c1, c2, c3);
    // An index out of range appends the plane instead of failing.
    if (index < 0 || index > getNumPlanes())
        index = getNumPlanes();
    myPlanes.insert(plane, unsigned(index));
    recomputeOffsets();
    return plane;
}

IMG_Plane *
IMG_Stat::addPlane(const IMG_Plane &plane)
{
    if (plane.getComponentCount() == 0 || plane.getPixelSize() == 0)
        return nullptr;
    IMG_Plane *copy = new IMG_Plane(plane);
    myPlanes.append(copy);
    recomputeOffsets();
    return copy;
}

bool
IMG_Stat::removePlane(int i)
{
    if (i < 0 || i >= getNumPlanes())
        return false;
    delete myPlanes(i);
    myPlanes.removeAt(unsigned(i));
    recomputeOffsets();
    return true;
}

void
IMG_Stat::removeAllPlanes()
{
    for (int i = 0; i < getNumPlanes(); ++i)
        delete myPlanes(i);
    // The list must be emptied before recomputeOffsets, which would otherwise write through the
    // deleted pointers.
    myPlanes.resize(0);
    recomputeOffsets();
}

bool
IMG_Stat::reorderPlane(const IMG_Plane *plane, int index)
{
    // The plane is found by address, so a copy with the same name does not match.
    int from = plane ? myPlanes.find(const_cast<IMG_Plane *>(plane)) : -1;
    if (from < 0 || index < 0 || index >= getNumPlanes())
        return false;
    IMG_Plane *p = myPlanes(from);
    myPlanes.removeAt(unsigned(from));
    // The index is the final position, counted after the removal: moving the first of planes A, B,
    // C to 2 gives B, C, A.
    myPlanes.insert(p, unsigned(index));
    recomputeOffsets();
    return true;
}

int64
IMG_Stat::planeOffset(int i) const
{
    if (i < 0 || i >= getNumPlanes())
        return -1;
    return myOffsets[size_t(i)];
}

int64
IMG_Stat::bytesPerPlaneScan(int i) const
{
    const IMG_Plane *p = getPlane(i);
    return p ? int64(p->getPixelSize()) * getDataWidth() : 0;
}

int64
IMG_Stat::bytesPerScanline() const
{
    return myOffsets.back();
}

int64
IMG_Stat::bytesPerImage() const
{
    return bytesPerScanline() * int64(getDataHeight());
}

void
IMG_Stat::recomputeOffsets()
{
    // One entry more than there are planes; the last holds the size of the whole scanline.
    myOffsets.assign(size_t(getNumPlanes()) + 1, 0);
    int64 off = 0;
    for (int i = 0; i < getNumPlanes(); ++i)
    {
        myPlanes(i)->myIndex = i;
        myOffsets[size_t(i)] = off;
        // At a data width of 100, an RGBA float plane followed by a one-channel float plane gets
        // offsets 0 and 1600, and the total is 2000.
        off += bytesPerPlaneScan(i);
    }
    myOffsets.back() = off;
}
