/*
 * Gives the viewer's tests an image source that has a frame range and names but no pixels: opening
 * and existence checks succeed even for frames outside the range, while a read fails and leaves
 * the raster untouched.
 */
#ifndef TIVROFRAMESOURCE_H
#define TIVROFRAMESOURCE_H

// A source of the frames first..last for the viewer's tests: every frame
// is there, none reads.

#include "TIL_Sequence.h"
#include "TIVRO_ImageSource.h"

#include <string>

namespace tivrotest
{

class FrameSource : public TIVRO_ImageSource
{
public:
    FrameSource(int first, int last, const char *name, const char *full)
        : TIVRO_ImageSource(nullptr, theNextSourceId++), myName(name), myFull(full)
    {
        myInfo.setStart(float(first));
        // Both ends count: 1 to 5 gives 5 - 1 + 1 = 5 frames.
        myInfo.setLength(last - first + 1);
    }
    bool open(int &, int, double) override { return true; }
    void close(int) override {}
    const TIL_Sequence *getSequenceInfo(double) override { return &myInfo; }
    bool frameExists(int, bool) override { return true; }
    bool readImage(PXL_Raster &, int) override { return false; }
    std::string getSourceName() const override { return myName; }
    std::string getFullSourceName() const override { return myFull; }

private:
    TIL_Sequence myInfo;
    std::string myName, myFull;
};

} // namespace tivrotest

#endif
