#ifndef TIL_COMPOPTIONS_H
#define TIL_COMPOPTIONS_H

// Process-wide compositing options: the names of the colour and alpha
// planes and how Cineon (10-bit log) images are turned into linear ones.

#include <string>

class TIL_CompOptions
{
public:
    struct CineonParms
    {
        bool convert = false;
        std::string lutFile;
        int whitePoint = 685;
        float filmGamma = 0.6f;
        int imageWhite = 4095;
    };

    static const char *getColorName() { return "C"; }
    static const char *getAlphaName() { return "A"; }

    static void setCineonParms(bool convert, const char *lutFile, int whitePoint, float filmGamma,
                               int imageWhite);
    static const CineonParms &getCineonParms();
};

#endif
