#ifndef IMG_EXRIOFORMAT_H
#define IMG_EXRIOFORMAT_H

// The EXR format of the image library: what it can store and the write
// options it offers ("comment", "storage", "tilex", "tiley",
// "compression"); its file objects are IMG_EXRio.

#include "IMG_Format.h"

class IMG_FileOptionList;

class IMG_EXRioFormat : public IMG_Format
{
public:
    IMG_EXRioFormat();
    ~IMG_EXRioFormat() override;

    const char *getFormatName() const override { return "OpenEXR"; }
    const char *getFormatDescription() const override
        { return "OpenEXR (ILM) v1.2.2"; }
    const char *getDefaultExtension() const override { return "exr"; }
    bool checkExtension(const char *filename) const override;
    bool checkMagic(unsigned int magic) const override;
    int getSupportedTypes() const override;
    int getSupportedColorModels() const override;
    void getMaxResolution(unsigned &x, unsigned &y) const override;
    bool isReadRandomAccess() const override { return true; }
    bool isWriteRandomAccess() const override { return false; }
    bool isTopFirst() const override { return true; }
    bool isDataWindowSupported() const override { return true; }
    bool isDeepRasterSupported() const override { return true; }
    int getDeepRasterRGBASupport() const override { return 2; }
    bool isDataInterleaved() const override { return false; }
    bool canPlaneTypesDiffer() const override { return true; }
    const IMG_FileOptionList *getOptions() const override;
    IMG_File *createFile() const override;
};

// The plug-in's entry points.
extern "C" {
void CorvaneDSOVersion(const char **version);
void newIMGFormat();
}

#endif
