#ifndef TIL_PLANE_H
#define TIL_PLANE_H

// One plane of an image: its name ("C" colour, "A" alpha ...), the data
// format of its values (0 8-bit, 1 16-bit, 2 32-bit integers, 4 floats),
// its components and the values that stand for black and white.

#include "SYS_Types.h"

#include <string>
#include <vector>

class TIL_Plane
{
public:
    TIL_Plane() = default;
    TIL_Plane(const char *name, int format, const std::vector<std::string> &components)
        : myName(name ? name : ""), myComponents(components), myFormat(format)
    {
    }

    const std::string &getName() const { return myName; }
    void setName(const char *name) { myName = name ? name : ""; }
    int getFormat() const { return myFormat; }
    void setFormat(int format) { myFormat = format; }
    int getVectorSize() const { return int(myComponents.size()); }
    const std::vector<std::string> &getComponents() const { return myComponents; }
    void setComponents(const std::vector<std::string> &c) { myComponents = c; }

    // Black and white points; unused (0, 0) means the format's full range.
    void setBlackWhitePoints(int64 black, int64 white)
    {
        myBlack = black;
        myWhite = white;
    }
    void getBlackWhitePoints(int64 &black, int64 &white) const
    {
        black = myBlack;
        white = myWhite;
    }
    bool usesBlackWhitePoints() const { return myBlack != myWhite; }

private:
    std::string myName;
    std::vector<std::string> myComponents;
    int64 myBlack = 0;
    int64 myWhite = 0;
    int myFormat = 0;
};

#endif
