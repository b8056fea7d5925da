#ifndef TIL_SEQUENCE_H
#define TIL_SEQUENCE_H

// What a sequence of images holds: where it starts (a frame number), how
// many frames, the rate, the resolution and the planes (by name).

#include "TIL_Plane.h"

#include <string>
#include <vector>

class TIL_Sequence
{
public:
    TIL_Sequence() = default;

    void reset() { *this = TIL_Sequence(); }

    float getStart() const { return myStart; }
    void setStart(float start) { myStart = start; }
    int getLength() const { return myLength; }
    void setLength(int length) { myLength = length; }
    float getFrameRate() const { return myRate; }
    void setFrameRate(float rate) { myRate = rate; }
    int getXres() const { return myXres; }
    int getYres() const { return myYres; }
    void setResolution(int xres, int yres)
    {
        myXres = xres;
        myYres = yres;
    }
    bool isStill() const { return myStill; }
    void setStill(bool still) { myStill = still; }
    void setExtendModes(int before, int after)
    {
        myBefore = before;
        myAfter = after;
    }
    int getExtendBefore() const { return myBefore; }
    const std::vector<std::string> &getPlanes() const { return myPlanes; }
    // Planes by name: "C" has the components r, g, b; "A" has a; any
    // other name one component.
    void setPlanes(const std::vector<std::string> &planes);
    // Planes with their own formats and components.
    void setPlaneList(const std::vector<TIL_Plane> &planes);
    const TIL_Plane *getPlane(const char *name) const;
    TIL_Plane *getPlane(const char *name);
    int getNumPlanes() const { return int(myPlaneList.size()); }
    TIL_Plane *getPlane(int i) { return &myPlaneList[size_t(i)]; }
    float getAspect() const { return myAspect; }
    void setAspect(float aspect) { myAspect = aspect; }

    // The image index at time t (0 for the first frame), or -1 outside the
    // sequence.
    int getImageIndex(double t) const;
    // Resolution, frames, rate, pixel aspect and planes, a line each.
    std::string getInfoText() const;

private:
    std::vector<std::string> myPlanes;
    std::vector<TIL_Plane> myPlaneList;
    float myStart = 1.0f;
    float myRate = 30.0f;
    float myAspect = 1.0f;
    int myLength = 0;
    int myXres = 0;
    int myYres = 0;
    int myBefore = 0;
    int myAfter = 0;
    bool myStill = false;
};

#endif
