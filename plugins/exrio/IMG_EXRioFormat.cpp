/*
 * Describes the EXR format to the image library: static tables hold the extension, the menus and
 * the write options, and the query methods answer from them or from constants. The host calls
 * newIMGFormat(), which readies the EXR library before it makes the format object; createFile()
 * then gives a new IMG_EXRio for each file.
 */
#include "IMG_EXRioFormat.h"

#include "IMG_EXRio.h"
#include "IMG_FileOption.h"
#include "IMG_FileOptionList.h"
#include "IMG_FileTag.h"
#include "UT_Swap.h"

#include <OpenEXR/ImfHeader.h>

namespace
{
const char *const theVersion = "9.0";
// Equals 0x01312F76, the first four bytes of an EXR file read as a little-endian word.
const unsigned theMagic = 20000630u;
const char *theExtensions[] = {".exr", nullptr};

IMG_FileTag theStorageMenu[] = {
    IMG_FileTag("scan", "Scanline"),
    IMG_FileTag("tile", "Tile"),
    IMG_FileTag(nullptr, nullptr)};

IMG_FileTag theCompressionMenu[] = {
    IMG_FileTag("none", "None"),
    IMG_FileTag("rle", "RLE"),
    IMG_FileTag("zips", "ZIP, Single scanline"),
    IMG_FileTag("zip", "ZIP, Multi-scanline blocks"),
    IMG_FileTag("piz", "PIZ Wavelet"),
    IMG_FileTag("pix", "PXR24 (32 bit float compression, lossy)"),
    IMG_FileTag(nullptr, nullptr)};

// The entry with a null token ends the table, as the null tags end the menus, so five options are
// offered.
IMG_FileOption theOptions[] = {
    IMG_FileOption("comment", "Comment", IMG_FileTagList(), "none", 1, 0, 0, 2),
    IMG_FileOption("storage", "Storage", IMG_FileTagList(theStorageMenu), "scan",
                   1, 0, 0, 2),
    IMG_FileOption("tilex", "Tile X Size", IMG_FileTagList(), "128", 2, 2048, 1, 2),
    IMG_FileOption("tiley", "Tile Y Size", IMG_FileTagList(), "128", 2, 2048, 1, 2),
    IMG_FileOption("compression", "Compression",
                   IMG_FileTagList(theCompressionMenu), "piz", 1, 0, 0, 2),
    IMG_FileOption(nullptr, nullptr, IMG_FileTagList(), nullptr, 1, 0, 3, 2)};

IMG_FileOptionList theOptionList(theOptions);
} // namespace

IMG_EXRioFormat::IMG_EXRioFormat() = default;

IMG_EXRioFormat::~IMG_EXRioFormat() = default;

bool
IMG_EXRioFormat::checkExtension(const char *filename) const
{
    return matchExtensions(filename, theExtensions);
}

bool
IMG_EXRioFormat::checkMagic(unsigned int magic) const
{
    if (magic == theMagic)
        return true;
    // A word read in the other byte order, 0x762F3101, matches once its bytes are swapped.
    int swapped = int(magic);
    UTswapBytes(&swapped, 1);
    return unsigned(swapped) == theMagic;
}

int
IMG_EXRioFormat::getSupportedTypes() const
{
    return IMG_UINT | IMG_FLOAT | IMG_HALF;
}

int
IMG_EXRioFormat::getSupportedColorModels() const
{
    return IMG_1CHAN | IMG_2CHAN | IMG_RGB | IMG_RGBA;
}

void
IMG_EXRioFormat::getMaxResolution(unsigned &x, unsigned &y) const
{
    x = 2147483647u;
    y = 2147483647u;
}

const IMG_FileOptionList *
IMG_EXRioFormat::getOptions() const
{
    // The list is static and shared by the callers, who must not delete it.
    return &theOptionList;
}

IMG_File *
IMG_EXRioFormat::createFile() const
{
    return new IMG_EXRio();
}

extern "C" void
CorvaneDSOVersion(const char **version)
{
    *version = theVersion;
}

extern "C" void
newIMGFormat()
{
    try
    {
        Imf::staticInitialize();
    }
    catch (...)
    {
        return; // no format without the library's attribute types
    }
    // Making the object adds the format to the library's list; the pointer is not kept here.
    new IMG_EXRioFormat();
}
