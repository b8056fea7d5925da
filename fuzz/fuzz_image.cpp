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

#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
const IMG_Format *theFormats[3] = {nullptr, nullptr, nullptr};
// One file per format, named so the library picks that format's reader.
std::string thePaths[3];
// Rows and bytes per row read at most.  Each read makes the library
// allocate a buffer of a whole strip or of up to 256 rows (16 MB at most),
// so the rows read per input also stay within a budget of those buffers.
const unsigned theMaxRows = 32;
const int64_t theMaxRowBytes = 1 << 20;
const int64_t theReadBufferBudget = 16 << 20;
} // namespace

extern "C" int
LLVMFuzzerInitialize(int *, char ***)
{
    OIIO::attribute("threads", 1);
    OIIO::attribute("limits:imagesize_MB", 4);
    // A file that its format's reader refuses is not offered to every other
    // reader the library has (some load large tables on each try).
    OIIO::attribute("try_all_readers", 0);
    CorvaneSetenv("CORVANE_DISABLE_IMAGE_DSO", "1");
    UT_EnvControl::varChanged("CORVANE_DISABLE_IMAGE_DSO");
    const char *names[3] = {"PNG", "TIFF", "JPEG"};
    const char *extensions[3] = {".png", ".tif", ".jpg"};
    const char *dir = std::getenv("TMPDIR");
    for (int i = 0; i < 3; ++i)
    {
        theFormats[i] = IMG_Format::findFormatByName(names[i]);
        thePaths[i] = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_image_" +
                      std::to_string(::getpid()) + extensions[i];
    }
    return 0;
}

namespace
{
// The PNG library allocates what a chunk's length claims before reading it:
// a few hundred bytes can ask for gigabytes, past the fuzzer's memory limit.
bool
pngClaimsTooMuch(const uint8_t *data, size_t size)
{
    const uint32_t maxChunk = 1u << 24;
    for (size_t at = 8; at + 8 <= size;)
    {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
        if (length > maxChunk)
            return true;
        at += size_t(length) + 12;
    }
    return false;
}
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[size - 1];
    const IMG_Format *format = theFormats[(mode & 3) % 3];
    const std::string &path = thePaths[(mode & 3) % 3];
    if (!format || ((mode & 3) % 3 == 0 && pngClaimsTooMuch(data, size - 1)))
        return 0;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size - 1, f);
    std::fclose(f);

    IMG_FileParms parms;
    parms.setInterleaved(mode & 4);
    if (mode & 8)
        parms.setDataType(mode & 16 ? IMG_UCHAR : IMG_FLOAT);
    // OpenImageIO's PNG reader reports a read error with png_error, whose
    // longjmp skips the destructor of the message it built: a leak in the
    // library.  The reader code of ours that PNG runs is the same for TIFF
    // and JPEG, whose inputs stay leak-checked.
    const bool png = (mode & 3) % 3 == 0;
    if (png)
        __lsan_disable();
    IMG_File *file = IMG_File::open(path.c_str(), &parms, format);
    if (file)
    {
        const IMG_Stat &stat = file->getStat();
        const int64_t rowBytes = stat.bytesPerScanline();
        if (rowBytes > 0 && rowBytes <= theMaxRowBytes)
        {
            void *row = std::calloc(size_t(rowBytes) + 1, 1);
            unsigned rows =
                stat.getDataHeight() < theMaxRows ? stat.getDataHeight() : theMaxRows;
            const int64_t height = stat.getDataHeight() > 256 ? stat.getDataHeight() : 256;
            int64_t perRead = 4 * height * rowBytes;
            perRead = perRead < (16 << 20) ? perRead : (16 << 20);
            const int64_t budget = theReadBufferBudget / perRead;
            if (int64_t(rows) > budget)
                rows = budget > 1 ? unsigned(budget) : 1;
            for (unsigned y = 0; row && y < rows; ++y)
                if (!file->readIntoBuffer(int(mode & 32 ? rows - 1 - y : y), row))
                    break;
            std::free(row);
        }
        file->close();
        delete file;
    }
    if (png)
        __lsan_enable();
    std::remove(path.c_str());
    return 0;
}
