#ifndef TIL_DEEPRASTERREADER_H
#define TIL_DEEPRASTERREADER_H

// What a render-stream handler fills: the resolution and planes the
// stream's header gave, the image made from them, and the tiles, tags and
// end of the stream as they arrive.  Subclasses turn tags into actions;
// the base keeps every tag it is given as text.

#include "TIL_DeepRaster.h"

#include "SYS_Types.h"

#include <map>
#include <string>
#include <vector>

class TIL_DeepRasterReader
{
public:
    TIL_DeepRasterReader() = default;
    virtual ~TIL_DeepRasterReader();
    TIL_DeepRasterReader(const TIL_DeepRasterReader &) = delete;
    TIL_DeepRasterReader &operator=(const TIL_DeepRasterReader &) = delete;

    void setResolution(int xres, int yres);
    virtual int getXres() const { return myXres; }
    virtual int getYres() const { return myYres; }
    void addPlane(const char *name, int format, int vectorSize);
    // Of the plane added last.
    void setBlackWhitePoints(uint32 black, uint32 white);
    int getNumPlanes() const { return int(myPlanes.size()); }
    const TIL_DeepRaster::Plane &getPlaneInfo(int i) const { return myPlanes[size_t(i)]; }
    virtual int getPlaneDataFormat(int i) const;

    // Makes the image of the layout (newDeepRaster), all pixels 0; the
    // reader owns it until stealDeepRaster.
    bool createDeepRaster(bool allocate);
    // The image made, now the caller's (null when there is none).
    TIL_DeepRaster *stealDeepRaster();
    // The image the reader fills, which it does not own.
    void setDeepRaster(TIL_DeepRaster *raster);
    TIL_DeepRaster *getDeepRaster() const { return myRaster; }

    // A tile of wire data into the image; false when it does not fit.
    virtual bool writeTile(int plane, int x0, int x1, int y0, int y1, const void *data,
                           size_t bytes);
    virtual bool setTag(int id, const char *name, const char *value);
    virtual bool setTag(int id, const char *name, const std::vector<std::string> &values);
    virtual bool setTag(int id, const char *name, const int64 *values, int count);
    virtual bool setTag(int id, const char *name, const double *values, int count);
    // The stream ended whole.
    virtual bool complete();
    bool isComplete() const { return myComplete; }

    // Tags the base was given, as text (values joined by blanks).
    const std::map<std::string, std::string> &getTags() const { return myTags; }

protected:
    virtual TIL_DeepRaster *newDeepRaster() { return new TIL_DeepRaster; }

private:
    std::vector<TIL_DeepRaster::Plane> myPlanes;
    std::map<std::string, std::string> myTags;
    TIL_DeepRaster *myOwned = nullptr;
    TIL_DeepRaster *myRaster = nullptr;
    int myXres = 0;
    int myYres = 0;
    bool myComplete = false;
};

#endif
