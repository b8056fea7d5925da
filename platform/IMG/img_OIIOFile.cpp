/*
 * Reads and writes an image file as one plane of interleaved components through OpenImageIO.
 * open() fills myStat from the file's header; rows then come from the library or, for common PNG
 * files, from an img_PNGReader that starts on the first row asked for and is dropped if it fails.
 * create() sets up the output, through a FILE of this class where the format allows it, so that
 * closeFile() can report a write that failed late. What must last between these calls is kept in
 * Handles.
 */
#include "img_OIIOFile.h"

#include "IMG_Plane.h"
#include "img_OIIOFormat.h"
#include "img_PNGReader.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// input is set while reading and output while writing. The output uses proxy and proxy uses file,
// so they must be taken down in that order.
struct img_OIIOFile::Handles
{
    std::unique_ptr<OIIO::ImageInput> input;
    std::unique_ptr<OIIO::ImageOutput> output;
    // Where the format takes one, the output goes through our own FILE, so
    // that a write the library does not check still fails the close.
    std::unique_ptr<OIIO::Filesystem::IOProxy> proxy;
    FILE *file = nullptr;
    // The sample type of the row buffers, which can differ from the type stored in the file.
    OIIO::TypeDesc type;
    int channels = 0;
    // The file's number for its first stored row; readScanline adds it, as its own y starts at 0.
    int originY = 0;
    std::string library;
    // The common PNG files decode without the library; it reads the rest,
    // and every file this reader gives up on.
    std::unique_ptr<img_PNGReader> png;
    std::string name;
    int width = 0, height = 0;
};

namespace
{
// Four library types pass through unchanged. Any other, such as double or a signed integer, is
// read as float, and read tells the library to convert to that.
IMG_DataType
typeFromLibrary(OIIO::TypeDesc t, OIIO::TypeDesc &read)
{
    if (t == OIIO::TypeDesc::UINT8)
    {
        read = OIIO::TypeDesc::UINT8;
        return IMG_UCHAR;
    }
    if (t == OIIO::TypeDesc::UINT16)
    {
        read = OIIO::TypeDesc::UINT16;
        return IMG_USHORT;
    }
    if (t == OIIO::TypeDesc::UINT32)
    {
        read = OIIO::TypeDesc::UINT32;
        return IMG_UINT;
    }
    if (t == OIIO::TypeDesc::HALF)
    {
        read = OIIO::TypeDesc::HALF;
        return IMG_HALF;
    }
    read = OIIO::TypeDesc::FLOAT;
    return IMG_FLOAT;
}

OIIO::TypeDesc
typeToLibrary(IMG_DataType t)
{
    switch (t)
    {
    case IMG_UCHAR: return OIIO::TypeDesc::UINT8;
    case IMG_USHORT: return OIIO::TypeDesc::UINT16;
    case IMG_UINT: return OIIO::TypeDesc::UINT32;
    case IMG_HALF: return OIIO::TypeDesc::HALF;
    default: return OIIO::TypeDesc::FLOAT;
    }
}

// call()'s answer; a failure clears the library's error text of io, and a
// throw is a failure.
template <typename IO, typename Call>
bool
scanlineCall(IO &io, const Call &call)
{
    try
    {
        const bool ok = call();
        if (!ok)
            io.geterror();
        return ok;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

img_OIIOFile::img_OIIOFile(const img_OIIOFormat *format)
    : myHandles(new Handles)
{
    myHandles->library = format->getLibraryName();
}

// close() has to run while myHandles still exists, and here rather than in a base destructor,
// where virtual calls no longer reach this class.
img_OIIOFile::~img_OIIOFile()
{
    close();
    delete myHandles;
}

bool
img_OIIOFile::open()
{
    try
    {
        const char *name = myStat.getFilename();
        if (!name)
            return false;
        // Colours as stored: no multiplying by alpha.
        OIIO::ImageSpec config;
        config.attribute("oiio:UnassociatedAlpha", 1);
        // The config must go in with the open call, since the library decides about alpha as it
        // reads the header.
        myHandles->input = OIIO::ImageInput::open(name, &config);
        if (!myHandles->input)
        {
            OIIO::geterror(); // drop the library's message
            return false;
        }
        const OIIO::ImageSpec &imgspec = myHandles->input->spec();
        if (imgspec.width <= 0 || imgspec.height <= 0 || imgspec.nchannels <= 0 ||
            imgspec.depth > 1)
        {
            closeFile();
            return false;
        }
        myStat.removeAllPlanes();
        // A file that gives no full (display) size counts as being all image.
        int fw = imgspec.full_width > 0 ? imgspec.full_width : imgspec.width;
        int fh = imgspec.full_height > 0 ? imgspec.full_height : imgspec.height;
        myStat.setResolution(unsigned(fw), unsigned(fh));
        if (imgspec.x != imgspec.full_x || imgspec.y != imgspec.full_y || imgspec.width != fw ||
            imgspec.height != fh)
        {
            // The data window is relative to the display window and its ends are inclusive: x =
            // 10, full_x = 0 and width = 100 give 10 to 109. The sums are done in 64 bits because
            // the header's values can overflow an int, and a window that does not fit is refused.
            int64 x1 = int64(imgspec.x) - imgspec.full_x, y1 = int64(imgspec.y) - imgspec.full_y;
            int64 x2 = x1 + imgspec.width - 1, y2 = y1 + imgspec.height - 1;
            if (x2 > 2147483647 || y2 > 2147483647 || x1 < -2147483647 - 1 ||
                y1 < -2147483647 - 1)
            {
                closeFile();
                return false;
            }
            myStat.setDataWindow(int(x1), int(y1), int(x2), int(y2));
        }
        myHandles->originY = imgspec.y;
        // Channels past the fourth are left out: a file of six is read as its first four.
        myHandles->channels = imgspec.nchannels < 4 ? imgspec.nchannels : 4;
        IMG_DataType type = typeFromLibrary(imgspec.format, myHandles->type);
        IMG_Plane *plane = myStat.addPlane(
            "C", type, IMGcolorModelFromSize(myHandles->channels));
        for (int c = 0; plane && c < myHandles->channels; ++c)
        {
            // Names go to lower case, so "R" becomes "r". A channel without a name keeps the one
            // the plane already has.
            std::string n = c < int(imgspec.channelnames.size()) ? imgspec.channelnames[size_t(c)]
                                                              : std::string();
            for (char &ch : n)
                ch = char(std::tolower((unsigned char)ch));
            if (!n.empty())
                plane->setComponentName(c, n.c_str());
        }
        float aspect = imgspec.get_float_attribute("PixelAspectRatio", 1.0f);
        // A zero or negative ratio in the file is replaced by square pixels.
        myStat.setAspectRatio(aspect > 0 ? aspect : 1.0f);
        std::string comment = imgspec.get_string_attribute("ImageDescription");
        if (!comment.empty())
            setOption("comment", comment.c_str());
        myStat.recomputeOffsets();
        selectPlanesToRead();
        myHandles->png.reset();
        // The PNG reader is used only where its rows have the layout readScanline promises: one
        // format for all channels, 8 or 16 bits, and no channel left out. Nothing is decoded yet,
        // so opening a file just for its header stays cheap.
        if (myHandles->library == "png" && imgspec.channelformats.empty() &&
            imgspec.format == myHandles->type && imgspec.nchannels <= 4 &&
            (imgspec.format == OIIO::TypeDesc::UINT8 || imgspec.format == OIIO::TypeDesc::UINT16))
        {
            myHandles->png.reset(new img_PNGReader);
            myHandles->name = name;
            myHandles->width = imgspec.width;
            myHandles->height = imgspec.height;
        }
        return true;
    }
    catch (...)
    {
        closeFile();
        return false;
    }
}

bool
img_OIIOFile::usePNGReader()
{
    img_PNGReader *png = myHandles->png.get();
    if (!png)
        return false;
    if (png->isDecoded())
        return true;
    // The size and sample width from the library's header are passed on, and the reader refuses a
    // file that disagrees with them. type.size() is the bytes of one sample, 1 or 2 here.
    if (png->open(myHandles->name.c_str(), myHandles->width, myHandles->height,
                  myHandles->channels, int(myHandles->type.size())) &&
        png->decode())
        return true;
    // Dropping the reader makes the failure stick: later rows go straight to the library instead
    // of trying to decode again.
    myHandles->png.reset();
    return false;
}

bool
img_OIIOFile::peekScanline(int y, const void *&row)
{
    row = nullptr;
    // When the library reads the image, row stays null and the result is still true.
    if (myHandles->input && usePNGReader())
        row = myHandles->png->row(y);
    return true;
}

bool
img_OIIOFile::readScanline(int y, void *buffer)
{
    if (!myHandles->input)
        return true;
    if (usePNGReader())
    {
        // rowBytes() is a row's pixels alone, so buffer must hold width times channels times
        // sample size.
        std::memcpy(buffer, myHandles->png->row(y), size_t(myHandles->png->rowBytes()));
        return true;
    }
    return scanlineCall(*myHandles->input, [&] {
        // With originY = 100, row 0 of the caller is row 100 of the file.
        int row = myHandles->originY + y;
        // Rows kept in the file's own type are asked for as native: a read
        // that names a type, even the file's, makes the library allocate a
        // 16 MB conversion buffer on every call.
        const OIIO::ImageSpec &imgspec = myHandles->input->spec();
        // Channels with differing formats, or a file type that was mapped to float, do need
        // conversion, so those reads name the type.
        const OIIO::TypeDesc type =
            imgspec.channelformats.empty() && imgspec.format == myHandles->type
                ? OIIO::TypeDesc(OIIO::TypeDesc::UNKNOWN)
                : myHandles->type;
        // One row is a range of row to row + 1, and the channel range ends at myHandles->channels,
        // which is what leaves out channels past the fourth.
        return myHandles->input->read_scanlines(0, 0, row, row + 1, 0, 0, myHandles->channels,
                                                type, buffer);
    });
}

bool
img_OIIOFile::create(const IMG_Stat &stat)
{
    try
    {
        myStat.copy(stat);
        const char *name = myStat.getFilename();
        // One plane is written, the first; any others in stat are ignored.
        const IMG_Plane *plane = myStat.getPlane(0);
        if (!name || !*name || !plane)
            return false;
        // The library picks the writer by the extension of the name.
        myHandles->output = OIIO::ImageOutput::create(name);
        if (!myHandles->output)
        {
            OIIO::geterror();
            return false;
        }
        myHandles->channels = plane->getComponentCount();
        myHandles->type = typeToLibrary(plane->getDataType());
        OIIO::ImageSpec imgspec(int(myStat.getXres()), int(myStat.getYres()),
                             myHandles->channels, myHandles->type);
        imgspec.attribute("oiio:UnassociatedAlpha", 1);
        if (myStat.getAspectRatio() != 1.0f)
            imgspec.attribute("PixelAspectRatio", myStat.getAspectRatio());
        if (const char *comment = getOption("comment"))
            imgspec.attribute("ImageDescription", comment);
        if (const char *compression = getOption("compression"))
            imgspec.attribute("compression", compression);
        // The proxy has to be attached before the output is opened. Formats without proxy support
        // leave file null, and the library then opens the file by itself.
        if (myHandles->output->supports("ioproxy") && !openProxy(name))
        {
            myHandles->output.reset();
            return false;
        }
        if (!myHandles->output->open(name, imgspec))
        {
            myHandles->output->geterror();
            // The output goes before the proxy it writes through; the other order would leave it
            // with a dangling pointer.
            myHandles->output.reset();
            closeProxy();
            return false;
        }
        return true;
    }
    catch (...)
    {
        myHandles->output.reset();
        closeProxy();
        return false;
    }
}

bool
img_OIIOFile::writeScanline(int y, const void *buffer)
{
    if (!myHandles->output)
        return false;
    return scanlineCall(*myHandles->output, [&] {
        return myHandles->output->write_scanline(y, 0, myHandles->type, buffer);
    });
}

bool
img_OIIOFile::closeFile()
{
    bool ok = true;
    try
    {
        if (myHandles->input)
            myHandles->input->close();
        // A writer may put out its last data in close(), so a failure here means an incomplete
        // file and must reach the caller.
        if (myHandles->output && !myHandles->output->close())
        {
            myHandles->output->geterror();
            ok = false;
        }
    }
    catch (...)
    {
        ok = false;
    }
    // These run after a throw as well, so nothing stays open, and a second closeFile() finds
    // nothing to do and returns true.
    myHandles->input.reset();
    myHandles->output.reset();
    myHandles->png.reset();
    // closeProxy() stands first so that && cannot skip it when the library's close has already
    // failed.
    return closeProxy() && ok;
}

bool
img_OIIOFile::openProxy(const char *name)
{
    myHandles->file = std::fopen(name, "wb");
    if (!myHandles->file)
        return false;
    // The proxy is handed an open FILE and does not close it; closeProxy() does.
    myHandles->proxy.reset(new OIIO::Filesystem::IOFile(myHandles->file, OIIO::Filesystem::IOProxy::Write));
    if (!myHandles->output->set_ioproxy(myHandles->proxy.get()))
    {
        closeProxy();
        return false;
    }
    return true;
}

bool
img_OIIOFile::closeProxy()
{
    myHandles->proxy.reset();
    // No FILE means no proxy was in use, so there is nothing that could have failed.
    if (!myHandles->file)
        return true;
    // Every buffered byte must reach the file.
    bool ok = std::fflush(myHandles->file) == 0 && !std::ferror(myHandles->file);
    // fclose comes first so that it runs even after a failed flush. Its own result counts too, as
    // some write errors show up only there.
    ok = std::fclose(myHandles->file) == 0 && ok;
    myHandles->file = nullptr;
    return ok;
}

void
img_OIIOFile::getAdditionalInfo(UT_String &text)
{
    if (const char *comment = getOption("comment"))
        text.sprintf("Comment:   %s", comment);
}
