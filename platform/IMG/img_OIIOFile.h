#ifndef IMG_OIIOFILE_H
#define IMG_OIIOFILE_H

// A file of a built-in format: one plane "C" of interleaved components
// read and written through the image-file library (the pixels of the common
// PNG files through img_PNGReader).

#include "IMG_File.h"

class img_OIIOFormat;

class img_OIIOFile : public IMG_File
{
public:
    explicit img_OIIOFile(const img_OIIOFormat *format);
    ~img_OIIOFile() override;

    const char *className() const override { return "img_OIIOFile"; }
    void getAdditionalInfo(UT_String &text) override;

protected:
    bool open() override;
    bool readScanline(int y, void *buffer) override;
    bool create(const IMG_Stat &stat) override;
    bool writeScanline(int y, const void *buffer) override;
    bool closeFile() override;
    bool peekScanline(int y, const void *&row) override;

private:
    // True when the PNG reader holds the image's rows (decoding them on
    // first use); false when the library reads them.
    bool usePNGReader();
    // Our own FILE under the library's output; closeProxy is false when a
    // byte did not reach the file.
    bool openProxy(const char *name);
    bool closeProxy();

    struct Handles;
    Handles *myHandles;
};

#endif
