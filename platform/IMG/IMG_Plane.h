#ifndef IMG_PLANE_H
#define IMG_PLANE_H

// One plane of an image: a name, a data type, a colour model (1 to 4
// components) and optional component names.  Planes belong to an IMG_Stat,
// which keeps their order and their offsets in a scanline buffer.

#include "IMG_FileTypes.h"
#include "UT_String.h"

class IMG_Plane
{
public:
    IMG_Plane(const char *name, IMG_DataType type, IMG_ColorModel model,
              const char *c0 = nullptr, const char *c1 = nullptr,
              const char *c2 = nullptr, const char *c3 = nullptr);
    IMG_Plane(const IMG_Plane &src);
    IMG_Plane &operator=(const IMG_Plane &src);
    ~IMG_Plane();

    const char *getName() const { return myName.nonNullBuffer(); }
    void setName(const char *name);

    IMG_DataType getDataType() const { return myType; }
    void setDataType(IMG_DataType type) { myType = type; }
    IMG_ColorModel getColorModel() const { return myModel; }
    void setColorModel(IMG_ColorModel model) { myModel = model; }
    int getComponentCount() const { return IMGvectorSize(myModel); }
    // Bytes of one pixel of the plane (components times value size).
    int getPixelSize() const
        { return getComponentCount() * IMGbytesPerValue(myType); }

    // Component names; null when the component has none.
    const char *getComponentName(int i) const;
    void setComponentName(int i, const char *name);

    // The plane's position in its description (kept by IMG_Stat).
    int getPlaneIndex() const { return myIndex; }

    // Black and white points of integer data; false when the plane uses the
    // full range of its type (the only case the stand-in knows).
    bool getBlackWhitePoints(float &black, float &white) const;

private:
    friend class IMG_Stat;

    UT_String myName;
    IMG_DataType myType;
    IMG_ColorModel myModel;
    UT_String myComponents[4];
    int myIndex;
};

#endif
