#ifndef TIL_IMAGESOURCE_H
#define TIL_IMAGESOURCE_H

// A source of images that a viewer shows: callers open it around their
// questions (sequence, images), then close it.  A time of CURRENT_TIME
// handed to open stands for the current playback time.

#include <string>

class PXL_Raster;
class TIL_Sequence;

class TIL_ImageSource
{
public:
    static constexpr double CURRENT_TIME = 1.23456e18;

    TIL_ImageSource() = default;
    virtual ~TIL_ImageSource() = default;
    TIL_ImageSource(const TIL_ImageSource &) = delete;
    TIL_ImageSource &operator=(const TIL_ImageSource &) = delete;

    virtual bool open(int &token, int flag, double time) = 0;
    virtual void close(int token) = 0;
    virtual const TIL_Sequence *getSequence(double time) = 0;
    virtual bool frameExists(int frame, bool exact) = 0;
    // The image shown at frame into raster (RGBA, row 0 the top row).
    virtual bool getImage(PXL_Raster &raster, int frame) = 0;
    virtual std::string getSourceName() const = 0;
    virtual std::string getFullSourceName() const = 0;
};

#endif
