// Image files of the built-in formats (PNG, TIFF, JPEG over OpenImageIO)
// through the image library's open and scanline reading.  The last byte
// picks the format and how the caller reads; every input must give a failed
// open or reads that succeed or fail cleanly.

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Stat.h"
#include "UT_EnvControl.h"
#include "UT_Environment.h"

#include <OpenImageIO/imageio.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const IMG_Format *theFormats[3] = {nullptr, nullptr, nullptr};
std::string thePath;
// Rows and bytes per row read at most, within the fuzzer's memory limit.
const unsigned theMaxRows = 2048;
const int64_t theMaxRowBytes = 1 << 20;
} // namespace

// OpenImageIO's PNG reader reports a read error with png_error, whose
// longjmp skips the destructor of the message it built: a leak in the
// library, not ours.  Its frames are found only by the slow unwinder.
extern "C" const char *
__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *
__lsan_default_suppressions()
{
    return "leak:PNGInput::PngReadCallback\n";
}

extern "C" int
LLVMFuzzerInitialize(int *, char ***)
{
    OIIO::attribute("threads", 1);
    OIIO::attribute("limits:imagesize_MB", 256);
    CorvaneSetenv("CORVANE_DISABLE_IMAGE_DSO", "1");
    UT_EnvControl::varChanged("CORVANE_DISABLE_IMAGE_DSO");
    const char *names[3] = {"PNG", "TIFF", "JPEG"};
    for (int i = 0; i < 3; ++i)
        theFormats[i] = IMG_Format::findFormatByName(names[i]);
    const char *dir = std::getenv("TMPDIR");
    thePath = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_image_" +
              std::to_string(::getpid()) + ".img";
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[size - 1];
    const IMG_Format *format = theFormats[(mode & 3) % 3];
    if (!format)
        return 0;
    FILE *f = std::fopen(thePath.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size - 1, f);
    std::fclose(f);

    IMG_FileParms parms;
    parms.setInterleaved(mode & 4);
    if (mode & 8)
        parms.setDataType(mode & 16 ? IMG_UCHAR : IMG_FLOAT);
    IMG_File *file = IMG_File::open(thePath.c_str(), &parms, format);
    if (file)
    {
        const IMG_Stat &stat = file->getStat();
        const int64_t rowBytes = stat.bytesPerScanline();
        if (rowBytes > 0 && rowBytes <= theMaxRowBytes)
        {
            void *row = std::calloc(size_t(rowBytes) + 1, 1);
            const unsigned rows =
                stat.getDataHeight() < theMaxRows ? stat.getDataHeight() : theMaxRows;
            for (unsigned y = 0; row && y < rows; ++y)
                if (!file->readIntoBuffer(int(mode & 32 ? rows - 1 - y : y), row))
                    break;
            std::free(row);
        }
        file->close();
        delete file;
    }
    std::remove(thePath.c_str());
    return 0;
}
