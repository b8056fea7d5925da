// Fuzz target: EXR files through the image library's open and scanline
// reading, with the EXR plug-in's code linked in.  Every input must give a
// failed open or reads that succeed or fail cleanly.

#include "IMG_EXRio.h"
#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Stat.h"
#include "UT_EnvControl.h"
#include "UT_Environment.h"

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfThreading.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
const IMG_Format *theFormat = nullptr;
std::string thePath;
} // namespace

extern "C" int
LLVMFuzzerInitialize(int *, char ***)
{
    // Keep pictures small enough for the fuzzer's memory limit.
    Imf::Header::setMaxImageSize(4096, 4096);
    Imf::Header::setMaxTileSize(1024, 1024);
    Imf::setGlobalThreadCount(0);
    CorvaneSetenv("CORVANE_DISABLE_IMAGE_DSO", "1");
    UT_EnvControl::varChanged("CORVANE_DISABLE_IMAGE_DSO");
    IMG_EXRio::registerFormat();
    theFormat = IMG_Format::findFormatByName("OpenEXR");
    const char *dir = std::getenv("TMPDIR");
    thePath = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_exr_" +
              std::to_string(::getpid()) + ".exr";
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(thePath.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The last byte picks how the caller reads: native runs, interleaved,
    // or converted to 8 bits or floats.
    IMG_FileParms parms;
    const uint8_t mode = size ? data[size - 1] : 0;
    parms.setInterleaved(mode & 1);
    if (mode & 2)
        parms.setDataType(mode & 4 ? IMG_UCHAR : IMG_FLOAT);
    IMG_File *file = IMG_File::open(thePath.c_str(), &parms, theFormat);
    if (file)
    {
        const IMG_Stat &stat = file->getStat();
        void *row = std::calloc(size_t(stat.bytesPerScanline()) + 1, 1);
        const unsigned rows = stat.getDataHeight() < 4096 ? stat.getDataHeight() : 4096;
        for (unsigned y = 0; row && y < rows; ++y)
            file->readIntoBuffer(int(rows - 1 - y), row);
        std::free(row);
        file->close();
        delete file;
    }
    std::remove(thePath.c_str());
    return 0;
}
