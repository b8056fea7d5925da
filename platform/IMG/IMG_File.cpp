/*
 * Image files are opened, created, read and written here one scanline at a time, with conversion
 * between the layout a format stores and the one the caller's buffers use. myStat describes the
 * stored side and myUserStat the caller's; prepareRead() or prepareWrite() derives one from the
 * other and fills myMap, which names the source of each destination component. If the two layouts
 * agree, myDirect lets rows pass straight through, otherwise they go through the buffer myRow.
 * Rows are written from the top down into a temporary file, and close() puts it in place of the
 * target only if nothing failed.
 */
#include "IMG_File.h"

#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Plane.h"
#include "UT_ErrorManager.h"
#include "UT_FileReplacer.h"
#include "UT_IFStream.h"
#include "UT_WorkBuffer.h"
#include "fpreal16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace
{
// The largest scanline the library keeps in memory.
const int64 theMaxScanline = int64(1) << 30;

// Conversions between types pass through a double. Bytes and 16-bit integers are scaled to 0..1,
// so byte 128 loads as about 0.502, while 32-bit integers and floating types keep their own value.
// memcpy is used because a value in a packed row may not be aligned for its type.
double
loadValue(IMG_DataType type, const unsigned char *p)
{
    switch (type)
    {
    case IMG_UCHAR: return *p / 255.0;
    case IMG_USHORT:
    {
        uint16 v;
        std::memcpy(&v, p, 2);
        return v / 65535.0;
    }
    case IMG_UINT:
    {
        uint32 v;
        std::memcpy(&v, p, 4);
        return double(v);
    }
    case IMG_FLOAT:
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case IMG_HALF:
    {
        uint16 v;
        std::memcpy(&v, p, 2);
        return fpreal16::bitsToFloat(v);
    }
    default: return 0;
    }
}

// NaN is tested first because comparisons with it are false, and converting it to an integer
// afterwards would be undefined.
double
clampUnit(double v)
{
    return std::isnan(v) ? 0.0 : std::min(1.0, std::max(0.0, v));
}

// The reverse of loadValue(). Adding 0.5 rounds to nearest, so byte 128 goes out as 128/255 and
// comes back as 128 and not 127. Float and half values are not clamped, which lets values above 1
// survive.
void
storeValue(IMG_DataType type, unsigned char *p, double v)
{
    switch (type)
    {
    case IMG_UCHAR: *p = (unsigned char)(clampUnit(v) * 255.0 + 0.5); break;
    case IMG_USHORT:
    {
        uint16 s = uint16(clampUnit(v) * 65535.0 + 0.5);
        std::memcpy(p, &s, 2);
        break;
    }
    case IMG_UINT:
    {
        // The upper bound is the largest 32-bit integer, exact in a double. Adding 0.5 and
        // truncating still fits, so the cast cannot overflow.
        double c = std::isnan(v) ? 0.0 : std::min(4294967295.0, std::max(0.0, v));
        uint32 u = uint32(c + 0.5);
        std::memcpy(p, &u, 4);
        break;
    }
    case IMG_FLOAT:
    {
        float f = float(v);
        std::memcpy(p, &f, 4);
        break;
    }
    case IMG_HALF:
    {
        uint16 h = fpreal16::floatToBits(float(v));
        std::memcpy(p, &h, 2);
        break;
    }
    default: break;
    }
}

// One plane's row in a buffer: where component c of pixel x lies.
struct PlaneRow
{
    // base points at the plane's own row, not at the start of the whole scanline. width is used
    // only for the planar layout, where the components follow one another in runs of that length.
    unsigned char *base;
    IMG_DataType type;
    int components;
    bool interleaved;
    int64 width;

    // For 16-bit RGB, component 1 of pixel 2 is value 2 * 3 + 1 = 7, at byte 14, when interleaved.
    // In a planar row 100 wide it is value 100 + 2 = 102, at byte 204.
    unsigned char *at(int c, int64 x) const
    {
        int64 s = IMGbytesPerValue(type);
        int64 index = interleaved ? x * components + c : c * width + x;
        return base + index * s;
    }
};

// Moves count values of S bytes from one stride to another.
template <int S>
void
copyStrided(const unsigned char *from, int64 fs, unsigned char *to, int64 ts, int64 count)
{
    // The size is a compile-time constant, which lets the compiler turn the copy into a plain load
    // and store.
    for (int64 i = 0; i < count; ++i, from += fs, to += ts)
        std::memcpy(to, from, S);
}

// Copies count values of one component, converting between types.
void
copyComponent(const PlaneRow &src, int sc, int64 sx, const PlaneRow &dst,
              int dc, int64 dx, int64 count)
{
    if (count <= 0)
        return;
    const int64 s = IMGbytesPerValue(src.type), d = IMGbytesPerValue(dst.type);
    // The strides are the byte steps from one pixel to the next within a component: 8 for
    // interleaved half RGBA, 2 for the same data in planar form. Source and destination may differ
    // in both type and layout.
    const int64 fs = src.interleaved ? s * src.components : s;
    const int64 ts = dst.interleaved ? d * dst.components : d;
    const unsigned char *from = src.at(sc, sx);
    unsigned char *to = dst.at(dc, dx);
    if (src.type == IMG_HALF && dst.type == IMG_UCHAR)
    {
        // Every half has its byte in a table: the same values as below.
        static const std::vector<unsigned char> table = [] {
            // The table is filled through loadValue() and storeValue(), so it cannot drift from
            // the general path. As a local static it is built once, on first use, and C++ guards
            // that against concurrent callers.
            std::vector<unsigned char> t(65536);
            for (uint32 h = 0; h < 65536; ++h)
            {
                const uint16 bits = uint16(h);
                unsigned char b[2];
                std::memcpy(b, &bits, 2);
                storeValue(IMG_UCHAR, &t[h], loadValue(IMG_HALF, b));
            }
            return t;
        }();
        for (int64 i = 0; i < count; ++i, from += fs, to += ts)
        {
            uint16 bits;
            std::memcpy(&bits, from, 2);
            *to = table[bits];
        }
        return;
    }
    // A double holds any of these types exactly, so the only loss comes from storing into the
    // destination type.
    if (src.type != dst.type)
    {
        for (int64 i = 0; i < count; ++i, from += fs, to += ts)
            storeValue(dst.type, to, loadValue(src.type, from));
        return;
    }
    // Both runs are contiguous, as in planar rows or planes with one component, so a single copy
    // does.
    if (fs == s && ts == s)
    {
        std::memcpy(to, from, size_t(s * count));
        return;
    }
    switch (s)
    {
    case 1: copyStrided<1>(from, fs, to, ts, count); break;
    case 2: copyStrided<2>(from, fs, to, ts, count); break;
    case 4: copyStrided<4>(from, fs, to, ts, count); break;
    default:
        for (int64 i = 0; i < count; ++i, from += fs, to += ts)
            std::memcpy(to, from, size_t(s));
        break;
    }
}

// Zero bytes mean 0 in the integer, float and half types alike, so no conversion is needed. An
// interleaved row is stepped through value by value to leave the neighbouring components alone.
void
zeroComponent(const PlaneRow &dst, int dc, int64 dx, int64 count)
{
    if (count <= 0)
        return;
    const int64 s = IMGbytesPerValue(dst.type);
    unsigned char *to = dst.at(dc, dx);
    if (!dst.interleaved)
    {
        std::memset(to, 0, size_t(s * count));
        return;
    }
    const int64 ts = s * dst.components;
    for (int64 i = 0; i < count; ++i, to += ts)
        std::memset(to, 0, size_t(s));
}

// The buffer is taken to hold a whole scanline, plane after plane, and interleaving applies only
// within a plane. A caller whose buffer holds just one plane has to replace base afterwards.
PlaneRow
planeRow(const IMG_Stat &stat, int plane, void *buffer, bool interleaved)
{
    const IMG_Plane *p = stat.getPlane(plane);
    PlaneRow row;
    row.base = static_cast<unsigned char *>(buffer) + stat.planeOffset(plane);
    row.type = p->getDataType();
    row.components = p->getComponentCount();
    row.interleaved = interleaved;
    row.width = stat.getDataWidth();
    return row;
}

// The type a format stores for a caller's type, by preference.
IMG_DataType
storedType(IMG_DataType want, int supported)
{
    // A row starts with the wanted type itself and goes on with the substitutes in order. If
    // 16-bit is wanted and the format has only bytes and floats, the second row picks floats.
    static const IMG_DataType prefs[5][5] = {
        {IMG_UCHAR, IMG_USHORT, IMG_HALF, IMG_FLOAT, IMG_UINT},
        {IMG_USHORT, IMG_FLOAT, IMG_HALF, IMG_UCHAR, IMG_UINT},
        {IMG_UINT, IMG_FLOAT, IMG_USHORT, IMG_HALF, IMG_UCHAR},
        {IMG_FLOAT, IMG_HALF, IMG_USHORT, IMG_UCHAR, IMG_UINT},
        {IMG_HALF, IMG_FLOAT, IMG_USHORT, IMG_UCHAR, IMG_UINT}};
    // The numbers must follow the order of the table's rows. Anything not listed, half included,
    // uses the last row.
    int row = want == IMG_UCHAR ? 0 : want == IMG_USHORT ? 1 : want == IMG_UINT ? 2
            : want == IMG_FLOAT ? 3 : 4;
    for (IMG_DataType t : prefs[row])
        if (supported & t)
            return t;
    return IMG_DT_ANY;
}

// The colour model a format stores for a component count: the largest it
// supports up to the count, else the smallest above it.
IMG_ColorModel
storedModel(int components, int supported)
{
    // Four components in a format with only three-component colour get 3, and the fourth is
    // dropped. One component in the same format goes up to 3, and prepareWrite() leaves the extra
    // ones without a source.
    for (int n = components; n >= 1; --n)
        if (supported & IMGcolorModelFromSize(n))
            return IMGcolorModelFromSize(n);
    for (int n = components + 1; n <= 4; ++n)
        if (supported & IMGcolorModelFromSize(n))
            return IMGcolorModelFromSize(n);
    return IMG_CM_ANY;
}

// For failures where there is no usable file object to carry the message; once one exists,
// setError() is used instead.
void
addError(const char *what, const char *name)
{
    UT_WorkBuffer msg;
    msg.sprintf("%s \"%s\"", what, name ? name : "");
    UTaddCommonError(UT_CE_MESSAGE, msg.buffer());
}
} // namespace

// A myRowY of -1 means that no row is held. The error text makes deep copies, so a message may
// come from a buffer that does not outlive the call.
IMG_File::IMG_File()
    : myFormat(nullptr), myReplacer(nullptr), myMode(CLOSED), myError(false),
      myErrorText(UT_String::ALWAYS_DEEP), myUserInterleaved(true),
      myNativeInterleaved(true), myDirect(true), myRowData(nullptr), myRowY(-1), myNextRow(0), myRowShift(0),
      myColumnShift(0)
{
}

IMG_File::~IMG_File()
{
    // Formats close their own handles in their destructors; here only the
    // state is dropped (and a new file never closed is removed).
    myMode = CLOSED;
    delete myReplacer;
}

// Common first step of open() and create(). The options are set before the format touches the
// file, so it can consult them while opening. The caller owns the result; null means an error has
// already been added, worded by cannot.
IMG_File *
IMG_File::newFile(const IMG_Format *format, const char *filename, const IMG_FileParms *parms,
                  const char *cannot)
{
    IMG_File *file = format->createFile();
    if (!file)
    {
        addError(cannot, filename);
        return nullptr;
    }
    file->myFormat = format;
    if (parms)
        for (int i = 0; i < parms->getOptionCount(); ++i)
            file->setOption(parms->getOptionToken(i), parms->getOptionValue(i));
    return file;
}

// Returns a file ready for reading, which the caller must delete, or null after adding an error.
// The format comes from the argument, else from the file's contents, else from its name.
IMG_File *
IMG_File::open(const char *filename, const IMG_FileParms *parms,
               const IMG_Format *format)
{
    if (!filename || !*filename)
    {
        addError("No image file name", filename);
        return nullptr;
    }
    if (!format)
    {
        UT_IFStream is;
        // Contents are tried before the name, so a file with a misleading suffix can still be
        // recognised. The stream is local to this block and closes before the format opens the
        // file itself. If it cannot be opened, the name may still give a format, and openFile()
        // then reports the failure.
        if (is.open(filename, UT_ISTREAM_BINARY))
            format = IMG_Format::findFormatSeekable(is);
        if (!format)
            format = IMG_Format::findFormat(filename);
    }
    if (!format)
    {
        addError("Unknown image format", filename);
        return nullptr;
    }
    IMG_File *file = newFile(format, filename, parms, "Format cannot read");
    if (!file)
        return nullptr;
    // The names are stored before openFile() so that a format can already apply the selection
    // while it opens.
    if (parms)
        file->mySelectNames = parms->getPlaneSelection();
    if (!file->openFile(filename))
    {
        addError("Unable to open image file", filename);
        delete file;
        return nullptr;
    }
    file->myMode = READING;
    if (!file->prepareRead(parms))
    {
        addError("Image too large to read", filename);
        delete file;
        return nullptr;
    }
    return file;
}

// Unlike open(), only the name can suggest a format here, as there are no contents to look at yet.
// On failure the half-made object is deleted and null returned; otherwise the caller owns the file
// and must call close() for the target to be replaced.
IMG_File *
IMG_File::create(const char *filename, const IMG_Stat &stat,
                 const IMG_FileParms *parms, const IMG_Format *format)
{
    if (!filename || !*filename)
    {
        addError("No image file name", filename);
        return nullptr;
    }
    if (!format)
        format = IMG_Format::findFormat(filename);
    if (!format)
    {
        addError("Unknown image format", filename);
        return nullptr;
    }
    IMG_File *file = newFile(format, filename, parms, "Format cannot write");
    if (!file)
        return nullptr;
    // Runs before any file is made, so a description the format cannot hold is refused without
    // touching the disk.
    if (!file->prepareWrite(stat, parms))
    {
        addError("Image cannot be stored in this format", filename);
        delete file;
        return nullptr;
    }
    // The format writes a new file beside the target, by that file's name.
    file->myReplacer = new UT_FileReplacer;
    if (!file->myReplacer->open(filename))
    {
        UTaddCommonError(UT_CE_MESSAGE, file->myReplacer->getError().c_str());
        delete file;
        return nullptr;
    }
    // prepareWrite left the format's description in myStat.
    IMG_Stat native(file->myStat);
    // The format sees the temporary path in its description as well as in the argument, so either
    // one leads it to the same file.
    native.setFilename(file->myReplacer->getTempPath());
    if (!file->createFile(file->myReplacer->getTempPath(), native))
    {
        addError("Unable to create image file", filename);
        delete file;
        return nullptr;
    }
    // Messages name the target.
    file->myStat.setFilename(filename);
    // Set only once the format has created its file; before that write() refuses rows.
    file->myMode = WRITING;
    return file;
}

// The caller sees the layout its buffers must have, not the stored one. Until a prepare step has
// filled myUserStat it has no planes, and the stored description is returned.
const IMG_Stat &
IMG_File::getStat() const
{
    return myUserStat.getNumPlanes() ? myUserStat : myStat;
}

// Needs myStat as filled in by the format's open(). Derives the caller's layout and the component
// map, and decides whether rows need conversion.
bool
IMG_File::prepareRead(const IMG_FileParms *parms)
{
    const int n = myStat.getNumPlanes();
    // A format may have made the selection while opening; it is redone only if its size does not
    // match the planes.
    if (mySelected.size() != size_t(n))
        selectPlanesToRead();
    myUserStat = myStat;
    myUserInterleaved = parms ? parms->isInterleaved() : true;
    bool nativeInterleaved = !myFormat || myFormat->isDataInterleaved();
    // The format is first asked to deliver the caller's layout itself. If it agrees, the
    // components need not be rearranged here.
    if (nativeInterleaved != myUserInterleaved && setReadInterleaved(myUserInterleaved))
        nativeInterleaved = myUserInterleaved;
    myNativeInterleaved = nativeInterleaved;
    myDirect = true;
    myMap.assign(size_t(n), {});
    for (int i = 0; i < n; ++i)
    {
        IMG_Plane *p = myUserStat.getPlane(i);
        if (parms && parms->getDataType() != IMG_DT_ANY)
            p->setDataType(parms->getDataType());
        // With a single component, interleaved and planar rows are the same bytes, so a different
        // layout setting alone does not rule out direct reading.
        if (p->getDataType() != myStat.getPlane(i)->getDataType() ||
            (p->getComponentCount() > 1 && myUserInterleaved != nativeInterleaved))
            myDirect = false;
        // When reading, the planes correspond one to one, so the map is the identity; only write
        // maps can drop, merge or pad components.
        for (int c = 0; c < p->getComponentCount(); ++c)
            myMap[size_t(i)].push_back({i, c});
    }
    // A changed data type changes the size of a plane's row and so the start of the planes after
    // it. This must come before the size check below.
    myUserStat.recomputeOffsets();
    if (myStat.bytesPerScanline() > theMaxScanline ||
        myUserStat.bytesPerScanline() > theMaxScanline)
        return false;
    myRow.assign(size_t(myStat.bytesPerScanline()), 0);
    myRowY = -1;
    return true;
}

// Works out what the format will store for the caller's image. Returns false if the image is
// empty, a plane has no usable type or colour model, or a row is too long.
bool
IMG_File::prepareWrite(const IMG_Stat &stat, const IMG_FileParms *parms)
{
    const IMG_Format *f = myFormat;
    if (stat.getNumPlanes() == 0 || stat.getXres() == 0 || stat.getYres() == 0 ||
        !f->isFormatOk(stat))
        return false;
    // The description gives the types to store; the caller's buffers may
    // hold another.
    myUserStat = stat;
    if (parms && parms->getDataType() != IMG_DT_ANY)
    {
        for (int i = 0; i < myUserStat.getNumPlanes(); ++i)
            myUserStat.getPlane(i)->setDataType(parms->getDataType());
        myUserStat.recomputeOffsets();
    }
    myUserInterleaved = parms ? parms->isInterleaved() : true;

    // The format's description: planes it can hold, types it stores.
    IMG_Stat native(myUserStat);
    // Starting from a copy and dropping only the planes keeps the resolution and data window of
    // the caller's description.
    native.removeAllPlanes();
    myMap.clear();
    const int types = f->getSupportedTypes();
    const int models = f->getSupportedColorModels();
    // A format without deep rasters stores just the first plane; the others are left out, apart
    // from a possible alpha.
    int count = f->isDeepRasterSupported() ? myUserStat.getNumPlanes() : 1;
    for (int i = 0; i < count; ++i)
    {
        const IMG_Plane *p = myUserStat.getPlane(i);
        std::vector<ComponentSource> sources;
        for (int c = 0; c < p->getComponentCount(); ++c)
            sources.push_back({i, c});
        // A single-plane format takes the alpha plane as a fourth colour.
        int alpha = myUserStat.getPlaneIndex("A");
        // alpha > 0 rules out both a missing plane and the case where "A" is the first plane
        // itself. An RGB plane plus a one-component "A" is then stored as RGBA, if the format has
        // that model.
        if (count == 1 && sources.size() == 3 && alpha > 0 &&
            myUserStat.getPlane(alpha)->getComponentCount() == 1 &&
            (models & IMG_RGBA))
            sources.push_back({alpha, 0});
        IMG_ColorModel model = storedModel(int(sources.size()), models);
        // The type is chosen from stat, not myUserStat, whose types may have been replaced by
        // those of the caller's buffers. Where planes cannot differ, the later ones take the type
        // picked for the first.
        IMG_DataType type = f->canPlaneTypesDiffer() || i == 0
                                ? storedType(stat.getPlane(i)->getDataType(), types)
                                : native.getPlane(0)->getDataType();
        if (model == IMG_CM_ANY || type == IMG_DT_ANY)
            return false;
        // Cuts off components the model has no room for, or pads with plane -1, which write()
        // leaves at zero. Three sources stored as RGBA end with {-1, 0}.
        sources.resize(size_t(IMGvectorSize(model)), {-1, 0});
        IMG_Plane *np = native.addPlane(p->getName(), type, model);
        for (int c = 0; c < np->getComponentCount(); ++c)
        {
            const ComponentSource &src = sources[size_t(c)];
            const IMG_Plane *sp = myUserStat.getPlane(src.plane);
            np->setComponentName(c, sp ? sp->getComponentName(src.component)
                                       : nullptr);
        }
        // A source plane above 0 in the fourth place marks an alpha merged from its own plane,
        // which may have no component name to pass on.
        if (sources.size() == 4 && sources[3].plane > 0 && !np->getComponentName(3))
            np->setComponentName(3, "a");
        myMap.push_back(sources);
    }

    // A data window the format cannot store is written as the whole image.
    myRowShift = myColumnShift = 0;
    if (native.hasDataWindow() && !f->isDataWindowSupported())
    {
        int x1, y1, x2, y2;
        native.getDataWindow(x1, y1, x2, y2);
        // The shifts move the caller's window into the full image. With a window starting at (10,
        // 5), the caller's row 0 becomes row 5 and its column 0 becomes column 10.
        myColumnShift = x1;
        myRowShift = y1;
        native.clearDataWindow();
    }
    native.recomputeOffsets();

    // Passing rows straight through requires the same position, width and planes; the loop below
    // adds type, component count and layout.
    myDirect = myRowShift == 0 && myColumnShift == 0 &&
               native.getDataWidth() == myUserStat.getDataWidth() &&
               native.getNumPlanes() == myUserStat.getNumPlanes();
    bool nativeInterleaved = f->isDataInterleaved();
    if (nativeInterleaved != myUserInterleaved && setWriteInterleaved(myUserInterleaved))
        nativeInterleaved = myUserInterleaved;
    myNativeInterleaved = nativeInterleaved;
    for (int i = 0; myDirect && i < native.getNumPlanes(); ++i)
    {
        const IMG_Plane *np = native.getPlane(i);
        const IMG_Plane *up = myUserStat.getPlane(i);
        if (np->getDataType() != up->getDataType() ||
            np->getComponentCount() != up->getComponentCount() ||
            (np->getComponentCount() > 1 && myUserInterleaved != nativeInterleaved))
            myDirect = false;
    }
    if (native.bytesPerScanline() > theMaxScanline ||
        myUserStat.bytesPerScanline() > theMaxScanline)
        return false;
    // Set at the end, once nothing can fail any more. create() takes the format's description from
    // here.
    myStat = native;
    myRow.assign(size_t(myStat.bytesPerScanline()), 0);
    myNextRow = 0;
    return true;
}

// An index beyond the recorded flags counts as selected, so before any selection is made the
// existing planes are readable.
bool
IMG_File::isPlaneSelected(int index) const
{
    if (index < 0 || index >= myStat.getNumPlanes())
        return false;
    return size_t(index) >= mySelected.size() || mySelected[size_t(index)];
}

// With no names given the planes are all selected; otherwise a plane must be named to be read, and
// names that match nothing are ignored.
void
IMG_File::selectPlanesToRead()
{
    const int n = myStat.getNumPlanes();
    mySelected.assign(size_t(n), true);
    if (mySelectNames.entries() > 0)
        for (int i = 0; i < n; ++i)
            mySelected[size_t(i)] = mySelectNames.find(myStat.getPlaneName(i)) >= 0;
}

// Makes myRowData point at row y in the stored layout. The last row is remembered, so reading
// several planes of one scanline decodes it once.
bool
IMG_File::fetchRow(int y)
{
    if (y == myRowY)
        return true;
    // Forgotten before the attempt: if reading fails halfway, myRow may hold parts of two rows and
    // must not pass for the old one.
    myRowY = -1;
    const void *held = nullptr;
    if (!peekScanline(y, held))
        return false;
    if (!held)
    {
        if (!readScanline(y, myRow.data()))
            return false;
        held = myRow.data();
    }
    // The pointer is either myRow or memory lent by the format. Lent memory has to stay valid for
    // as long as myRowY names the row, because later calls reuse it without asking again.
    myRowData = static_cast<const unsigned char *>(held);
    myRowY = y;
    return true;
}

// Reads one row in the caller's layout. Without a plane the buffer takes a whole scanline; with
// one it takes just that plane's row, from its first byte.
bool
IMG_File::readIntoBuffer(int y, void *buffer, const IMG_Plane *plane)
{
    if (myMode != READING || !buffer)
        return false;
    if (y < 0 || unsigned(y) >= myStat.getDataHeight())
    {
        setError("Scanline out of range");
        return false;
    }
    if (plane && !isPlaneSelected(plane->getPlaneIndex()))
    {
        setError("Plane not selected for reading");
        return false;
    }
    if (myDirect && !plane)
    {
        // This read goes past fetchRow(), and a row lent by the format may not outlive it, so the
        // remembered row is given up.
        myRowY = -1;
        if (!readScanline(y, buffer))
        {
            setError("Unable to read scanline");
            return false;
        }
        return true;
    }
    if (!fetchRow(y))
    {
        setError("Unable to read scanline");
        return false;
    }
    const bool nativeInterleaved = myNativeInterleaved;
    const int64 width = myStat.getDataWidth();
    for (int i = 0; i < myUserStat.getNumPlanes(); ++i)
    {
        if (plane && plane->getPlaneIndex() != i)
            continue;
        // The bytes of an unselected plane keep their place in the buffer but are not written, so
        // they hold whatever the caller left there.
        if (!isPlaneSelected(i))
            continue;
        PlaneRow dst = planeRow(myUserStat, i, buffer, myUserInterleaved);
        // planeRow() added the plane's offset within a full scanline, which a buffer for one plane
        // does not have.
        if (plane)
            dst.base = static_cast<unsigned char *>(buffer);
        for (int c = 0; c < dst.components; ++c)
        {
            const ComponentSource &s = myMap[size_t(i)][size_t(c)];
            PlaneRow src = planeRow(myStat, s.plane, const_cast<unsigned char *>(myRowData),
                                    nativeInterleaved);
            copyComponent(src, s.component, 0, dst, c, 0, width);
        }
    }
    return true;
}

// The buffer must hold the data height times one row, packed without gaps. On failure it returns
// false, and rows read before the bad one stay in the buffer.
bool
IMG_File::readImage(void *buffer, const IMG_Plane *plane)
{
    if (myMode != READING || !buffer)
        return false;
    int64 row = plane ? myUserStat.bytesPerPlaneScan(plane->getPlaneIndex())
                      : myUserStat.bytesPerScanline();
    unsigned char *out = static_cast<unsigned char *>(buffer);
    if (myDirect && !plane && myStat.getDataHeight() > 0)
    {
        // The caller's rows are the file's: the format fills them all.
        myRowY = -1;
        if (!readScanlines(0, int(myStat.getDataHeight()), buffer, row))
        {
            setError("Unable to read scanline");
            return false;
        }
        return true;
    }
    // The product is formed in 64 bits, since a large image can exceed 2 GB even though a single
    // row is limited to 1 GB.
    for (unsigned y = 0; y < myStat.getDataHeight(); ++y)
        if (!readIntoBuffer(int(y), out + int64(y) * row, plane))
            return false;
    return true;
}

// Writes zero rows from myNextRow up to but not including nativeRow: at 2 with a target of 5 it
// writes 2, 3 and 4. It clears myRow on the way, so it has to run before a converted row is built
// there.
bool
IMG_File::writeBlankRowsTo(int nativeRow)
{
    if (myNextRow >= nativeRow)
        return true;
    std::fill(myRow.begin(), myRow.end(), 0);
    for (; myNextRow < nativeRow; ++myNextRow)
        if (!writeScanline(myNextRow, myRow.data()))
            return false;
    return true;
}

// The row counter moves only after the format has accepted the row, so a failed row is not counted
// as written.
bool
IMG_File::putRow(int nativeRow, const void *buffer)
{
    if (!writeScanline(nativeRow, buffer))
        return false;
    finishedScanline(nativeRow);
    myNextRow = nativeRow + 1;
    return true;
}

// Takes one whole scanline in the caller's layout. Rows must come in increasing order, as the
// formats are fed from the top down; a row at or above one already written is an error.
bool
IMG_File::write(int y, const void *buffer, const IMG_Plane *plane)
{
    if (myMode != WRITING || !buffer)
        return false;
    if (plane)
    {
        setError("Plane-by-plane writing is not supported");
        return false;
    }
    if (y < 0 || unsigned(y) >= myUserStat.getDataHeight())
    {
        setError("Scanline out of range");
        return false;
    }
    const int64 nativeRow = int64(y) + myRowShift;
    if (nativeRow < myNextRow)
    {
        setError("Scanlines must be written top first");
        return false;
    }
    if (nativeRow >= int64(myStat.getDataHeight()))
        return true; // below the image: clipped
    if (myDirect)
    {
        if (!putRow(int(nativeRow), buffer))
        {
            setError("Unable to write scanline");
            return false;
        }
        return true;
    }
    if (!writeBlankRowsTo(int(nativeRow)))
    {
        setError("Unable to write scanline");
        return false;
    }
    // Columns of the caller's row that fall inside the native row.
    const int64 uw = myUserStat.getDataWidth();
    const int64 nw = myStat.getDataWidth();
    // Example with a caller's row of 100, a stored row of 80 and a shift of -10: first is 10 and
    // last is min(100, 90) = 90. Columns 10 to 89 then land in stored columns 0 to 79.
    const int64 first = std::max<int64>(0, -int64(myColumnShift));
    const int64 last = std::min<int64>(uw, nw - myColumnShift);
    const bool nativeInterleaved = myNativeInterleaved;
    void *src = const_cast<void *>(buffer);
    for (int i = 0; i < myStat.getNumPlanes(); ++i)
    {
        PlaneRow dst = planeRow(myStat, i, myRow.data(), nativeInterleaved);
        for (int c = 0; c < dst.components; ++c)
        {
            const ComponentSource &s = myMap[size_t(i)][size_t(c)];
            // myRow still holds the previous scanline. Clearing the full width first leaves zeros
            // left and right of the window and in padded components, for which the loop then has
            // nothing to copy.
            zeroComponent(dst, c, 0, nw);
            if (s.plane < 0 || last <= first)
                continue;
            PlaneRow from = planeRow(myUserStat, s.plane, src, myUserInterleaved);
            copyComponent(from, s.component, first, dst, c,
                          first + myColumnShift, last - first);
        }
    }
    if (!putRow(int(nativeRow), myRow.data()))
    {
        setError("Unable to write scanline");
        return false;
    }
    return true;
}

// Expects the rows packed back to back, top row first, and stops at the first one that fails.
bool
IMG_File::writeImage(const void *buffer)
{
    if (myMode != WRITING || !buffer)
        return false;
    const int64 row = myUserStat.bytesPerScanline();
    const unsigned char *in = static_cast<const unsigned char *>(buffer);
    for (unsigned y = 0; y < myUserStat.getDataHeight(); ++y)
        if (!write(int(y), in + int64(y) * row))
            return false;
    return true;
}

// Finishes the file and reports whether it is complete. Calling it again is harmless and returns
// true, because the mode is already CLOSED.
bool
IMG_File::close()
{
    if (myMode == CLOSED)
        return true;
    // A file written with a failed row is incomplete.
    const bool writing = myMode == WRITING;
    // The error flag stays set until clearError(), so one reported error while writing is enough
    // for the new file to be given up here, even if later rows succeeded.
    bool ok = !(writing && myError);
    // Rows the caller did not supply, such as those below its data window, are filled with zeros
    // so that the format receives its full height.
    if (writing && ok && !writeBlankRowsTo(int(myStat.getDataHeight())))
        ok = false;
    myMode = CLOSED;
    // The format must close before the commit below, so that buffered data and trailing parts are
    // in the file before it takes the target's place.
    if (!closeFile())
        ok = false;
    if (writing && myReplacer)
    {
        if (!ok)
            myReplacer->abandon();
        else if (!myReplacer->commit())
        {
            ok = false;
            setError(std::strerror(myReplacer->getErrno()));
        }
        delete myReplacer;
        myReplacer = nullptr;
    }
    // Makes sure a failure leaves a message even when the step that failed gave none.
    if (!ok && !myError)
        setError("Unable to finish image file");
    return ok;
}

// Drops the file being written. Deleting the replacer without a commit leaves the target as it
// was, and the closed mode makes a later close() do nothing.
void
IMG_File::abortWrite()
{
    if (myMode != WRITING)
        return;
    myMode = CLOSED;
    closeFile();
    delete myReplacer;
    myReplacer = nullptr;
}

// Tokens and values sit at matching positions in two arrays, so they are removed and appended in
// pairs. A token set twice keeps the last value, and a null value just removes it.
void
IMG_File::setOption(const char *token, const char *value)
{
    if (!token)
        return;
    int i = myOptionTokens.find(token);
    if (i >= 0)
    {
        myOptionTokens.remove(i);
        myOptionValues.remove(i);
    }
    if (value)
    {
        myOptionTokens.append(token);
        myOptionValues.append(value);
    }
}

// Returns null for an unknown token. The text belongs to the stored array, so a later setOption()
// may invalidate the pointer.
const char *
IMG_File::getOption(const char *token) const
{
    int i = token ? myOptionTokens.find(token) : -1;
    return i >= 0 ? myOptionValues(i).buffer() : nullptr;
}

void
IMG_File::clearError()
{
    myError = false;
    myErrorText.freeData();
}

// The object keeps the first message, which is usually the cause, while the error manager receives
// them all. close() relies on the flag set here.
void
IMG_File::setError(const char *message)
{
    if (!myError)
        myErrorText.harden(message ? message : "");
    myError = true;
    UT_WorkBuffer msg;
    msg.sprintf("%s: %s", myStat.getFilename() ? myStat.getFilename() : "image",
                message ? message : "error");
    UTaddCommonError(UT_CE_MESSAGE, msg.buffer());
}

void
IMG_File::getAdditionalInfo(UT_String &)
{
}

bool
IMG_File::isTopFirst() const
{
    return !myFormat || myFormat->isTopFirst();
}

bool
IMG_File::isLeftFirst() const
{
    return !myFormat || myFormat->isLeftFirst();
}

bool
IMG_File::readTile(int, int, int, int, void *)
{
    return false;
}

bool
IMG_File::writeTile(int, int, int, int, const void *)
{
    return false;
}

// The default refuses, so a format that reads has to supply its own open() or openFile().
bool
IMG_File::open()
{
    return false;
}

// open() takes no argument, so the name has to be in myStat before it is called.
bool
IMG_File::openFile(const char *filename)
{
    myStat.setFilename(filename);
    return open();
}

// Plain fallback that asks for the rows one at a time. yStride is in bytes and may be larger than
// a row.
bool
IMG_File::readScanlines(int y, int rows, void *buffer, int64 yStride)
{
    unsigned char *out = static_cast<unsigned char *>(buffer);
    for (int i = 0; i < rows; ++i)
        if (!readScanline(y + i, out + int64(i) * yStride))
            return false;
    return true;
}

// Copies a plane's row in the stored type and layout, with no conversion. Going through fetchRow()
// lets calls for other planes of the same row share the decoded data.
bool
IMG_File::readPlaneScanline(int y, void *buffer, const IMG_Plane &plane)
{
    if (!fetchRow(y))
        return false;
    int i = plane.getPlaneIndex();
    if (i < 0 || i >= myStat.getNumPlanes())
        return false;
    std::memcpy(buffer, myRowData + myStat.planeOffset(i), size_t(myStat.bytesPerPlaneScan(i)));
    return true;
}

// True with a null row means that the format has nothing to lend, and fetchRow() then calls
// readScanline(). Returning false would count as a read error.
bool
IMG_File::peekScanline(int, const void *&row)
{
    row = nullptr;
    return true;
}

// Passes the name on inside a copy of the description, for formats that only supply create().
bool
IMG_File::createFile(const char *filename, const IMG_Stat &stat)
{
    IMG_Stat named(stat);
    named.setFilename(filename);
    return create(named);
}

bool
IMG_File::create(const IMG_Stat &)
{
    return false;
}

// A format that writes has to replace this; the failure returned here makes write() report an
// error and close() give the file up.
bool
IMG_File::writeScanline(int, const void *)
{
    return false;
}

bool
IMG_File::writePlaneScanline(int, const void *, const IMG_Plane &)
{
    return false;
}
