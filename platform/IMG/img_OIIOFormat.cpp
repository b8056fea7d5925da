/*
 * Describes the image library's file types as formats of this program. registerBuiltins() splits
 * the library's extension list and makes one img_OIIOFormat for each type it does not skip. The
 * constructor then looks up the supported data types and colour models in a table keyed by the
 * library's name, and checkMagic() uses a second table in the same way. createFile() hands out the
 * img_OIIOFile that does the reading and writing.
 */
#include "img_OIIOFormat.h"

#include "IMG_FileOption.h"
#include "IMG_FileOptionList.h"
#include "IMG_FileTag.h"
#include "img_OIIOFile.h"

#include <OpenImageIO/imageio.h>

#include <cctype>
#include <cstring>
#include <string>

namespace
{
// The names "comment" and "compression" are the keys img_OIIOFile asks for when it creates a file.
// The row with the null name and IMG_OPTION_END ends the table.
const IMG_FileOption theOptions[] = {
    IMG_FileOption("comment", "Comment", IMG_FileTagList(), "", 1, 0,
                   IMG_OPTION_STRING, 2),
    IMG_FileOption("compression", "Compression", IMG_FileTagList(), "", 1, 0,
                   IMG_OPTION_STRING, 2),
    IMG_FileOption(nullptr, nullptr, IMG_FileTagList(), nullptr, 1, 0,
                   IMG_OPTION_END, 2)};
const IMG_FileOptionList theOptionList(theOptions);

struct TypeRow
{
    const char *name;
    int types;
    int models;
};

const int theAllModels = IMG_1CHAN | IMG_2CHAN | IMG_RGB | IMG_RGBA;
// Formats missing here keep the constructor's defaults: 8 and 16 bit integers and float, in all
// four models. Names must be spelled as the library spells them.
const TypeRow theTypes[] = {
    {"png", IMG_UCHAR | IMG_USHORT, theAllModels},
    {"jpeg", IMG_UCHAR, IMG_1CHAN | IMG_RGB},
    {"tiff", IMG_UCHAR | IMG_USHORT | IMG_UINT | IMG_FLOAT | IMG_HALF, theAllModels},
    {"hdr", IMG_FLOAT, IMG_RGB},
    {"bmp", IMG_UCHAR, IMG_1CHAN | IMG_RGB | IMG_RGBA},
    {"targa", IMG_UCHAR, theAllModels},
    {"pnm", IMG_UCHAR | IMG_USHORT, IMG_1CHAN | IMG_RGB},
};

// Leading bytes that mark a file of a format.
struct MagicRow
{
    const char *name;
    unsigned char bytes[4];
    int count;
};

// Only the first count bytes of a row are compared; the zeros after them are padding. TIFF has two
// rows, one for each byte order.
const MagicRow theMagic[] = {
    {"png", {0x89, 'P', 'N', 'G'}, 4},
    {"jpeg", {0xff, 0xd8, 0xff, 0}, 3},
    {"tiff", {'I', 'I', 42, 0}, 4},
    {"tiff", {'M', 'M', 0, 42}, 4},
    {"bmp", {'B', 'M', 0, 0}, 2},
    {"gif", {'G', 'I', 'F', '8'}, 4},
};

// Formats the stand-in does not offer: EXR is the plug-in's, the others are
// no files.
bool
skipped(const std::string &name)
{
    return name == "openexr" || name == "null" || name == "term";
}
} // namespace

img_OIIOFormat::img_OIIOFormat(const char *name, const char *extensions)
    : myName(UT_String::ALWAYS_DEEP), myDescription(UT_String::ALWAYS_DEEP),
      myLibraryName(UT_String::ALWAYS_DEEP, name), myTypes(IMG_UCHAR | IMG_USHORT | IMG_FLOAT),
      myModels(theAllModels)
{
    std::string upper(name);
    for (char &c : upper)
        c = char(std::toupper((unsigned char)c));
    myName.harden(upper.c_str());
    std::string desc = upper + " (built in)";
    myDescription.harden(desc.c_str());
    std::string list(extensions ? extensions : "");
    size_t start = 0;
    // "tif,tiff" gives ".tif" and ".tiff": the first comma is at 3, the second search finds none
    // and takes the end, 8, and start = 9 then stops the loop. Empty items are passed over.
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > start)
            myExtensions.append(("." + list.substr(start, comma - start)).c_str());
        start = comma + 1;
    }
    // The pointers are taken in a second loop, once the array no longer grows, because an append
    // could move the strings. They borrow from myExtensions, which must not change afterwards.
    for (int i = 0; i < myExtensions.entries(); ++i)
        myExtensionList.push_back(myExtensions(i).buffer());
    myExtensionList.push_back(nullptr);
    for (const TypeRow &row : theTypes)
        if (!std::strcmp(row.name, name))
        {
            myTypes = row.types;
            myModels = row.models;
        }
}

img_OIIOFormat::~img_OIIOFormat() = default;

void
img_OIIOFormat::registerBuiltins()
{
    static bool theDone = false;
    if (theDone)
        return;
    // Set before the library is asked, so a query that throws is not tried again.
    theDone = true;
    std::string all;
    try
    {
        all = OIIO::get_string_attribute("extension_list");
    }
    catch (...)
    {
        return;
    }
    // "format:ext,ext;format:ext..."
    size_t start = 0;
    // "png:png;jpeg:jpg,jpe" makes a format "png" with "png" and a format "jpeg" with "jpg,jpe".
    // An entry without a colon is passed over.
    while (start < all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        std::string entry = all.substr(start, end - start);
        size_t colon = entry.find(':');
        if (colon != std::string::npos)
        {
            std::string name = entry.substr(0, colon);
            if (!skipped(name))
                new img_OIIOFormat(name.c_str(), entry.substr(colon + 1).c_str());
        }
        start = end + 1;
    }
}

const char *
img_OIIOFormat::getDefaultExtension() const
{
    // The + 1 steps over the dot, so ".png" is returned as "png"; the result is null for a format
    // without extensions.
    return myExtensions.entries() ? myExtensions(0).buffer() + 1 : nullptr;
}

bool
img_OIIOFormat::checkExtension(const char *filename) const
{
    return matchExtensions(filename, const_cast<const char **>(myExtensionList.data()));
}

bool
img_OIIOFormat::checkMagic(unsigned int magic) const
{
    // The file's first byte is the lowest byte of magic, whatever the machine's byte order:
    // 0x474e5089 unpacks to 0x89, 'P', 'N', 'G'.
    unsigned char bytes[4] = {(unsigned char)(magic & 0xff),
                              (unsigned char)(magic >> 8 & 0xff),
                              (unsigned char)(magic >> 16 & 0xff),
                              (unsigned char)(magic >> 24 & 0xff)};
    for (const MagicRow &row : theMagic)
        if (!std::strcmp(row.name, myLibraryName.buffer()) &&
            !std::memcmp(row.bytes, bytes, size_t(row.count)))
            return true;
    // A format without a row in the table ends up here for every file.
    return false;
}

const IMG_FileOptionList *
img_OIIOFormat::getOptions() const
{
    return &theOptionList;
}

IMG_File *
img_OIIOFormat::createFile() const
{
    // The file copies the library name out of this format in its constructor.
    return new img_OIIOFile(this);
}
