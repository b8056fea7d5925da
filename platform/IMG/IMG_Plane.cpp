/*
 * Stores a plane's name, type, colour model and four component name slots. Construction and
 * copying fill the slots through setComponentName, where null clears a slot. The index is copied
 * along with the rest, and IMG_Stat renumbers a plane when it takes it in.
 */
#include "IMG_Plane.h"

// The index stays -1 until an IMG_Stat inserts the plane.
IMG_Plane::IMG_Plane(const char *name, IMG_DataType type, IMG_ColorModel model,
                     const char *c0, const char *c1, const char *c2,
                     const char *c3)
    : myName(UT_String::ALWAYS_DEEP, name), myType(type), myModel(model),
      myIndex(-1)
{
    const char *names[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i)
        setComponentName(i, names[i]);
}

IMG_Plane::IMG_Plane(const IMG_Plane &src)
    : myName(UT_String::ALWAYS_DEEP, src.myName.buffer()), myType(src.myType),
      myModel(src.myModel), myIndex(src.myIndex)
{
    for (int i = 0; i < 4; ++i)
        setComponentName(i, src.myComponents[i].buffer());
}

IMG_Plane &
IMG_Plane::operator=(const IMG_Plane &src)
{
    if (this != &src)
    {
        setName(src.getName());
        myType = src.myType;
        myModel = src.myModel;
        myIndex = src.myIndex;
        for (int i = 0; i < 4; ++i)
            setComponentName(i, src.myComponents[i].buffer());
    }
    return *this;
}

IMG_Plane::~IMG_Plane() = default;

void
IMG_Plane::setName(const char *name)
{
    myName.harden(name ? name : "");
}

const char *
IMG_Plane::getComponentName(int i) const
{
    // The limit is the four slots, not the colour model, so a one-channel plane can still hold a
    // name in slot 3.
    if (i < 0 || i >= 4)
        return nullptr;
    return myComponents[i].isstring() ? myComponents[i].buffer() : nullptr;
}

void
IMG_Plane::setComponentName(int i, const char *name)
{
    if (i < 0 || i >= 4)
        return;
    if (name)
        myComponents[i].harden(name);
    else
        myComponents[i].freeData();
}

bool
IMG_Plane::getBlackWhitePoints(float &black, float &white) const
{
    // Both outputs are set although the result is false, so a caller can use 0 and 1 without
    // testing it.
    black = 0;
    white = 1;
    return false;
}
