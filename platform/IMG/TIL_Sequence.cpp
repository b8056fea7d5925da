/*
 * Maps a time to an image index and keeps the planes in two forms, a list of names and a list of
 * full planes. Each setter rebuilds both lists, so a pointer from getPlane is good only until the
 * next setter call.
 */
#include "TIL_Sequence.h"

#include <cstdio>

#include <cmath>

int
TIL_Sequence::getImageIndex(double t) const
{
    if (myLength <= 0)
        return -1;
    // Rounds to the nearest frame, with time 0 on frame 1. At rate 24 and start 1, t = 0.5 gives
    // floor(12.5) + 1 = 13, which is index 12.
    const double frame = std::floor(t * myRate + 0.5) + 1.0;
    const double index = frame - std::floor(myStart + 0.5);
    if (index < 0 || index >= myLength)
        return -1;
    return int(index);
}

std::string
TIL_Sequence::getInfoText() const
{
    char buf[256];
    std::string out;
    std::snprintf(buf, sizeof(buf), "Resolution: %d x %d\n", myXres, myYres);
    out += buf;
    if (myStill)
        out += "Still image\n";
    else
    {
        std::snprintf(buf, sizeof(buf), "Frames: %g to %g (%d)\n", double(myStart),
                      double(myStart) + myLength - 1, myLength);
        out += buf;
    }
    std::snprintf(buf, sizeof(buf), "Frame rate: %g\nPixel aspect: %g\n", double(myRate),
                  double(myAspect));
    out += buf;
    out += "Planes:";
    for (const std::string &p : myPlanes)
        out += " " + p;
    return out + "\n";
}

void
TIL_Sequence::setPlanes(const std::vector<std::string> &planes)
{
    myPlanes = planes;
    myPlaneList.clear();
    for (const std::string &name : planes)
    {
        std::vector<std::string> comps = {"v"};
        if (name == "C")
            comps = {"r", "g", "b"};
        else if (name == "A")
            comps = {"a"};
        myPlaneList.emplace_back(name.c_str(), 0, comps);
    }
}

void
TIL_Sequence::setPlaneList(const std::vector<TIL_Plane> &planes)
{
    myPlaneList = planes;
    myPlanes.clear();
    for (const TIL_Plane &p : planes)
        myPlanes.push_back(p.getName());
}

// A null name matches nothing, and the first plane with the name wins.
const TIL_Plane *
TIL_Sequence::getPlane(const char *name) const
{
    for (const TIL_Plane &p : myPlaneList)
        if (name && p.getName() == name)
            return &p;
    return nullptr;
}

TIL_Plane *
TIL_Sequence::getPlane(const char *name)
{
    for (TIL_Plane &p : myPlaneList)
        if (name && p.getName() == name)
            return &p;
    return nullptr;
}
