/*
 * Collects a stream's resolution and planes, builds an image from them, then passes tiles through
 * to it and stores tags as text. The layout calls have to come before createDeepRaster(), which
 * hands size and planes to the new image; a plane added later does not reach it. Two pointers are
 * kept apart: myOwned is what the destructor deletes, myRaster is where tiles go, and they may
 * differ.
 */
#include "TIL_DeepRasterReader.h"

#include <cstdio>

TIL_DeepRasterReader::~TIL_DeepRasterReader()
{
    delete myOwned;
}

void
TIL_DeepRasterReader::setResolution(int xres, int yres)
{
    myXres = xres;
    myYres = yres;
}

void
TIL_DeepRasterReader::addPlane(const char *name, int format, int vectorSize)
{
    TIL_DeepRaster::Plane p;
    p.name = name ? name : "";
    p.format = format;
    p.vectorSize = vectorSize;
    // 8-bit planes start with white at 255, others at 0, until setBlackWhitePoints() replaces it.
    p.white = format == 0 ? 255 : 0;
    myPlanes.push_back(p);
}

void
TIL_DeepRasterReader::setBlackWhitePoints(uint32 black, uint32 white)
{
    if (myPlanes.empty())
        return;
    myPlanes.back().black = black;
    myPlanes.back().white = white;
}

int
TIL_DeepRasterReader::getPlaneDataFormat(int i) const
{
    return i >= 0 && i < getNumPlanes() ? myPlanes[size_t(i)].format : -1;
}

bool
TIL_DeepRasterReader::createDeepRaster(bool allocate)
{
    delete myOwned;
    myOwned = newDeepRaster();
    myOwned->setResolution(myXres, myYres);
    for (const TIL_DeepRaster::Plane &p : myPlanes)
        myOwned->addPlane(p);
    if (allocate)
        myOwned->allocate();
    myRaster = myOwned;
    return true;
}

TIL_DeepRaster *
TIL_DeepRasterReader::stealDeepRaster()
{
    TIL_DeepRaster *r = myOwned;
    // Only ownership is given up: myRaster still points at the image, so writeTile() goes on
    // filling it and the new owner has to keep it alive meanwhile.
    myOwned = nullptr;
    return r;
}

void
TIL_DeepRasterReader::setDeepRaster(TIL_DeepRaster *raster)
{
    myRaster = raster;
}

bool
TIL_DeepRasterReader::writeTile(int plane, int x0, int x1, int y0, int y1, const void *data,
                                size_t bytes)
{
    return myRaster && myRaster->writeTile(plane, x0, x1, y0, y1, data, bytes);
}

bool
TIL_DeepRasterReader::setTag(int, const char *name, const char *value)
{
    myTags[name ? name : ""] = value ? value : "";
    return true;
}

bool
TIL_DeepRasterReader::setTag(int, const char *name, const std::vector<std::string> &values)
{
    std::string text;
    for (const std::string &v : values)
        text += (text.empty() ? "" : " ") + v;
    myTags[name ? name : ""] = text;
    return true;
}

bool
TIL_DeepRasterReader::setTag(int, const char *name, const int64 *values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + std::to_string((long long)values[i]);
    myTags[name ? name : ""] = text;
    return true;
}

bool
TIL_DeepRasterReader::setTag(int, const char *name, const double *values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        // %g gives six significant digits, so 0.1234567 is kept as 0.123457; a long result such as
        // -1.79769e+308 with its blank takes 14 characters and fits.
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%s%g", i ? " " : "", values[i]);
        text += buf;
    }
    myTags[name ? name : ""] = text;
    return true;
}

bool
TIL_DeepRasterReader::complete()
{
    myComplete = true;
    if (myRaster)
        myRaster->setIncomplete(false);
    return true;
}
