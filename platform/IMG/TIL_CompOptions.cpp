/*
 * Keeps one process-wide set of Cineon settings in a function-local static, made on first use. The
 * getter returns a reference to it, so later changes show through.
 */
#include "TIL_CompOptions.h"

namespace
{
TIL_CompOptions::CineonParms &
parms()
{
    static TIL_CompOptions::CineonParms p;
    return p;
}
} // namespace

void
TIL_CompOptions::setCineonParms(bool convert, const char *lutFile, int whitePoint, float filmGamma,
                                int imageWhite)
{
    CineonParms &p = parms();
    p.convert = convert;
    // std::string cannot be assigned a null pointer.
    p.lutFile = lutFile ? lutFile : "";
    p.whitePoint = whitePoint;
    p.filmGamma = filmGamma;
    p.imageWhite = imageWhite;
}

const TIL_CompOptions::CineonParms &
TIL_CompOptions::getCineonParms()
{
    return parms();
}
