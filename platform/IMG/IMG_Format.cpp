/*
 * Keeps the process-wide registry of image formats and picks one for a file by name, extension,
 * leading bytes or a stream test. Constructing an IMG_Format adds it to the registry, and the
 * lookups first call initializeFormats to fill it. Where several formats match, better() folds
 * them in registry order, keeping one winner. The virtuals defined here are the defaults a format
 * inherits: no claim on a file, no options and a very large size limit.
 */
#include "IMG_Format.h"

#include "IMG_FileOptionList.h"
#include "IMG_PluginLoader.h"
#include "IMG_Stat.h"
#include "UT_IStream.h"
#include "UT_PtrArray.h"
#include "UT_String.h"
#include "img_OIIOFormat.h"

#include <cstring>
#include <strings.h>

namespace
{
UT_PtrArray<IMG_Format *> &
registry()
{
    // Allocated once and not deleted, so the registry is still there if a format is destroyed
    // during static destruction and removes itself.
    static UT_PtrArray<IMG_Format *> *theFormats = new UT_PtrArray<IMG_Format *>;
    return *theFormats;
}

// Locations are kept for the life of the process, one copy per path.
const char *
keepLocation(const char *path)
{
    // A format holds its location as a bare pointer, so the text must outlast the path string of
    // the load in progress. Formats from one plug-in share a copy.
    static UT_PtrArray<char *> *thePaths = new UT_PtrArray<char *>;
    if (!path)
        return nullptr;
    for (unsigned i = 0; i < thePaths->entries(); ++i)
        if (!std::strcmp((*thePaths)(i), path))
            return (*thePaths)(i);
    char *copy = strdup(path);
    thePaths->append(copy);
    return copy;
}

bool theInitialized = false;

// Among formats that claim a file, the one whose priority wins.
const IMG_Format *
better(const IMG_Format *best, const IMG_Format *f)
{
    if (!best)
        return f;
    // Only the later candidate is asked; the current best has no say.
    return f->resolvePriority(best) ? f : best;
}
} // namespace

// The loading file is null unless a plug-in's newIMGFormat is running, which is how built-in
// formats get a null location.
IMG_Format::IMG_Format()
    : myLocation(keepLocation(IMG_PluginLoader::getLoadingFile()))
{
    registry().append(this);
}

IMG_Format::~IMG_Format()
{
    registry().remove(this);
}

bool
IMG_Format::checkExtension(const char *) const
{
    return false;
}

bool
IMG_Format::checkMagic(unsigned int) const
{
    return false;
}

bool
IMG_Format::checkMagicSeekable(UT_IStream &) const
{
    return false;
}

bool
IMG_Format::checkDevice(const char *) const
{
    return false;
}

void
IMG_Format::getMaxResolution(unsigned &x, unsigned &y) const
{
    x = 2147483647u;
    y = 2147483647u;
}

const IMG_FileOptionList *
IMG_Format::getOptions() const
{
    static const IMG_FileOptionList theNone;
    return &theNone;
}

bool
IMG_Format::resolvePriority(const IMG_Format *) const
{
    return true;
}

bool
IMG_Format::isFormatOk(const IMG_Stat &stat) const
{
    unsigned mx, my;
    getMaxResolution(mx, my);
    return stat.getXres() <= mx && stat.getYres() <= my;
}

bool
IMG_Format::matchExtensions(const char *filename, const char **extensions)
{
    if (!filename || !extensions)
        return false;
    size_t n = std::strlen(filename);
    for (; *extensions; ++extensions)
    {
        size_t e = std::strlen(*extensions);
        // Compares the tail of the name: for "a.TIFF" and ".tiff", n is 6 and e is 5, so the
        // comparison starts at index 1. An empty extension is skipped because it would match every
        // name.
        if (e && e <= n && !strcasecmp(filename + n - e, *extensions))
            return true;
    }
    return false;
}

void
IMG_Format::initializeFormats()
{
    if (theInitialized)
        return;
    // Set before the work because loadPlugins calls getNFormats, which comes back here; set
    // afterwards, registerBuiltins would run a second time.
    theInitialized = true;
    img_OIIOFormat::registerBuiltins();
    IMG_PluginLoader::loadPlugins();
}

int
IMG_Format::getNFormats()
{
    initializeFormats();
    return (int)registry().entries();
}

const IMG_Format *
IMG_Format::getFormat(int i)
{
    initializeFormats();
    if (i < 0 || i >= (int)registry().entries())
        return nullptr;
    return registry()(unsigned(i));
}

const IMG_Format *
IMG_Format::findFormatByName(const char *name)
{
    initializeFormats();
    const IMG_Format *best = nullptr;
    for (unsigned i = 0; name && i < registry().entries(); ++i)
        if (!strcasecmp(registry()(i)->getFormatName(), name))
            best = better(best, registry()(i));
    return best;
}

const IMG_Format *
IMG_Format::findFormat(const char *filename, const IMG_Stat *stat)
{
    initializeFormats();
    const IMG_Format *best = nullptr;
    for (unsigned i = 0; filename && i < registry().entries(); ++i)
    {
        const IMG_Format *f = registry()(i);
        if (f->checkExtension(filename) && (!stat || f->isFormatOk(*stat)))
            best = better(best, f);
    }
    return best;
}

const IMG_Format *
IMG_Format::findFormatByMagic(unsigned int magic)
{
    initializeFormats();
    const IMG_Format *best = nullptr;
    for (unsigned i = 0; i < registry().entries(); ++i)
        if (registry()(i)->checkMagic(magic))
            best = better(best, registry()(i));
    return best;
}

const IMG_Format *
IMG_Format::findFormatSeekable(UT_IStream &is)
{
    initializeFormats();
    int64 start = is.tellg();
    unsigned char bytes[4] = {0, 0, 0, 0};
    int64 got = is.bread(reinterpret_cast<char *>(bytes), 4);
    is.seekg(start);
    const IMG_Format *best = nullptr;
    // A stream shorter than four bytes skips the magic word but can still match in the seekable
    // tests below.
    if (got == 4)
    {
        // Built by shifts, so the host's byte order does not matter: bytes 01 02 03 04 give
        // 0x04030201.
        unsigned magic = unsigned(bytes[0]) | unsigned(bytes[1]) << 8 |
                         unsigned(bytes[2]) << 16 | unsigned(bytes[3]) << 24;
        best = findFormatByMagic(magic);
    }
    if (best)
        return best;
    // Reached only when no format claimed the magic word. Each test may move the stream, so it
    // goes back to the start before the next one runs.
    for (unsigned i = 0; i < registry().entries(); ++i)
    {
        bool hit = registry()(i)->checkMagicSeekable(is);
        is.seekg(start);
        if (hit)
            best = better(best, registry()(i));
    }
    return best;
}
