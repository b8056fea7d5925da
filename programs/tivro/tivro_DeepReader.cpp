/*
 * Takes in one image sent over a socket: it parses the connection's header, creates the raster,
 * hands the connection to a TIL_DeepSocketHandler and passes arriving tiles and tags on to the
 * viewer. The header comes in either through readHeader in one blocking call, or through
 * beginHeader and repeated continueHeader calls; both end in applyHeader and then startStream.
 * After that writeTile stores pixels and reports progress to mySource, while the setTag overloads
 * turn named tags into changes of the source, the viewer windows or the audio settings. The reader
 * owns the pending connection until the handler gets it, and the image until takeImage is called.
 */
#include "tivro_DeepReader.h"

#include "IMGUI_View2D.h"
#include "IMGUI_ViewerPrefs.h"
#include "IMGUI_Viewport2D.h"
#include "TIL_DeepSocketHandler.h"
#include "TIVRO_Audio.h"
#include "TIVRO_Blocking.h"
#include "TIVRO_HostLink.h"
#include "TIVRO_MemoryLimit.h"
#include "TIVRO_SourceSocket.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_Manager.h"
#include "UI_Value.h"
#include "UT_NetPacket.h"
#include "UT_NetSocket.h"
#include "tivro_RenderedImage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <zlib.h>

namespace
{
// Accepts a decimal number only if the whole word is used up and the value lies in lo..hi, both
// included. "12x" and an empty word fail. v may be overwritten even when the result is false, so
// callers must test the result first.
bool
wholeNumber(const std::string &w, long long lo, long long hi, long long &v)
{
    if (w.empty())
        return false;
    // strtoll reports overflow through errno but does not clear it on success, so an old error
    // would make a good number fail.
    errno = 0;
    char *end = nullptr;
    v = std::strtoll(w.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && v >= lo && v <= hi;
}

// Zero, negative values, infinities and NaN are refused, and so is "1e999", which strtod turns
// into infinity.
bool
positiveNumber(const std::string &w, double &v)
{
    if (w.empty())
        return false;
    char *end = nullptr;
    v = std::strtod(w.c_str(), &end);
    return *end == '\0' && std::isfinite(v) && v > 0;
}

bool
frameNumber(const std::string &w, int &frame)
{
    long long v;
    if (!wholeNumber(w, TIVRO_SourceSocket::MIN_FRAME, TIVRO_SourceSocket::MAX_FRAME, v))
        return false;
    frame = int(v);
    return true;
}

std::vector<TIVRO_WindowContext *>
viewers()
{
    return TIVRO_WindowContext::everyWindow();
}

// Splits at runs of blanks, so "a  b " gives "a" and "b" and no empty words come out.
std::vector<std::string>
blankWords(const std::string &text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && std::strchr(" \t\r\n", text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !std::strchr(" \t\r\n", text[j]))
            ++j;
        if (j > i)
            out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}
} // namespace

tivro_DeepReader::tivro_DeepReader()
    : next(nullptr), myHandler(nullptr), myPendingConnection(nullptr), myHeaderDeadline(0),
      myHeaderPackets(0), mySource(nullptr), myPixelsDone(0),
      myLastProgressTime(0), myHandlerNumber(0), myStarted(false), myWantsNewSource(false),
      myOwnsImage(false)
{
}

tivro_DeepReader::~tivro_DeepReader()
{
    if (mySource)
        mySource->removeReader(this);
    deleteHandler();
    // Still set only when the header was never completed; continueHeader clears it before the
    // connection goes to the handler.
    if (myPendingConnection)
    {
        myPendingConnection->close();
        delete myPendingConnection;
    }
    if (myOwnsImage)
        delete getImage();
}

TIL_DeepRaster *
tivro_DeepReader::newDeepRaster()
{
    return new tivro_RenderedImage;
}

tivro_RenderedImage *
tivro_DeepReader::getImage() const
{
    // The cast relies on newDeepRaster, which makes the rasters of this class tivro_RenderedImage
    // objects.
    return static_cast<tivro_RenderedImage *>(getDeepRaster());
}

// Passes ownership to the caller: the destructor will no longer delete the image. The reader still
// reaches it through getImage, so it must outlive any further tiles.
tivro_RenderedImage *
tivro_DeepReader::takeImage()
{
    myOwnsImage = false;
    return getImage();
}

void
tivro_DeepReader::deleteHandler()
{
    delete myHandler;
    myHandler = nullptr;
}

TIVRO_SettingsRecord &
tivro_DeepReader::settings() const
{
    return TIVRO_WindowContext::settingsOf(mySource ? mySource->getViewer() : nullptr);
}

// Blocking way in. The header is one packet, or a packet starting with 'n' followed by the header
// packet; a second 'n' packet fails in applyHeader. On failure nothing here closes the connection,
// so that stays with the caller.
bool
tivro_DeepReader::readHeader(UT_NetSocket *connection)
{
    myPixelsDone = 0;
    myLastProgressTime = 0;
    myWantsNewSource = false;
    // One budget is passed to all the reads, rather than a fresh timeout for each packet.
    int budget = HEADER_TIMEOUT_MS;
    UT_NetPacket packet;
    std::vector<char> payload;
    auto readOne = [&]() {
        unsigned char head[4];
        if (!UT_NetPacket::read(connection, head, 4, &budget))
            return false;
        const uint32 length = (uint32(head[0]) << 24) | (uint32(head[1]) << 16) |
                              (uint32(head[2]) << 8) | uint32(head[3]);
        // Refusing zero here is also what makes the look at payload[0] below valid.
        if (length == 0 || length > MAX_HEADER)
            return false;
        payload.resize(length);
        return packet.readPacketData(connection, payload.data(), length, &budget);
    };
    if (!readOne())
        return false;
    if (payload[0] == 'n')
    {
        myWantsNewSource = true;
        if (!readOne())
            return false;
    }
    if (!applyHeader(payload.data(), payload.size()))
        return false;
    startStream(connection);
    return true;
}

// Stepwise way in. The reader takes over the connection at once and its destructor will close and
// delete it if the header never completes. The deadline is only stored; continueHeader does not
// test it.
void
tivro_DeepReader::beginHeader(UT_NetSocket *connection, int64 deadlineMs)
{
    myPixelsDone = 0;
    myLastProgressTime = 0;
    myWantsNewSource = false;
    myPendingConnection = connection;
    myHeaderDeadline = deadlineMs;
    myHeaderPackets = 0;
    myHeaderBytes.clear();
}

// Tells how many bytes the current packet needs in total, as far as the bytes so far can show.
// With fewer than 5 bytes the answer is 5. A plain packet of length 40 then needs 45; a deflated
// one needs 9 until its packed length is in, and with a packed length of 30 it needs 39. When bad
// is set the returned size must not be used.
size_t
tivro_DeepReader::headerPacketSize(bool &bad) const
{
    // The packet framing: a 32-bit length, a flag byte and, when the flag
    // says the payload is deflated, its 32-bit packed length.
    bad = false;
    const size_t have = myHeaderBytes.size();
    const unsigned char *h = reinterpret_cast<const unsigned char *>(myHeaderBytes.data());
    auto get32 = [h](size_t at) {
        return (uint32(h[at]) << 24) | (uint32(h[at + 1]) << 16) | (uint32(h[at + 2]) << 8) | uint32(h[at + 3]);
    };
    if (have < 5)
        return 5;
    const uint32 length = get32(0);
    bad = length == 0 || length > MAX_HEADER;
    if (!(h[4] & 1))
        return 5 + size_t(length);
    if (have < 9)
        return 9;
    const uint32 packed = get32(5);
    // Deflate cannot expand data by more than about 1032 to 1, so 10 packed bytes may claim at
    // most 10320. The 64-bit arithmetic keeps the product from wrapping.
    bad = bad || packed == 0 || uint64(packed) > uint64(compressBound(length)) ||
          uint64(length) > uint64(packed) * 1032;
    return 9 + size_t(packed);
}

// Needs a complete packet in myHeaderBytes, with the sizes already accepted by headerPacketSize.
bool
tivro_DeepReader::headerPayload(std::vector<char> &payload) const
{
    const unsigned char *h = reinterpret_cast<const unsigned char *>(myHeaderBytes.data());
    const uint32 length = (uint32(h[0]) << 24) | (uint32(h[1]) << 16) | (uint32(h[2]) << 8) | uint32(h[3]);
    if (!(h[4] & 1))
    {
        payload.assign(myHeaderBytes.begin() + 5, myHeaderBytes.end());
        return true;
    }
    payload.resize(length);
    uLongf out = length;
    const int zr = uncompress(reinterpret_cast<Bytef *>(payload.data()), &out, h + 9,
                              uLong(myHeaderBytes.size() - 9));
    // uncompress also succeeds when the data unpacks to less than the buffer holds, so the size
    // has to be compared as well.
    return zr == Z_OK && out == length;
}

// Does one read per call and returns HEADER_MORE until the header is whole. A deflated packet
// takes at least three calls: 5 bytes, 4 more, then the packed data. A read that brings no bytes
// counts as failure.
int
tivro_DeepReader::continueHeader()
{
    if (!myPendingConnection)
        return HEADER_FAILED;
    bool bad = false;
    size_t want = headerPacketSize(bad);
    if (bad)
        return HEADER_FAILED;
    const size_t had = myHeaderBytes.size();
    myHeaderBytes.resize(want);
    int count = 0;
    // Asks for no more than the current packet still lacks. Bytes beyond it belong to the next
    // packet or to the image stream, which the handler reads from the same connection.
    const int status = myPendingConnection->read(myHeaderBytes.data() + had, int(want - had), count, -1);
    if (status != 0 || count <= 0)
        return HEADER_FAILED;
    myHeaderBytes.resize(had + size_t(count));
    // The new bytes may have completed the length or the flag, so the size needed is worked out
    // again before deciding whether the packet is whole.
    want = headerPacketSize(bad);
    if (bad)
        return HEADER_FAILED;
    if (myHeaderBytes.size() < want)
        return HEADER_MORE;
    std::vector<char> payload;
    if (!headerPayload(payload))
        return HEADER_FAILED;
    myHeaderBytes.clear();
    // Only the first packet can be the 'n' marker. The buffer is already empty here, so the next
    // call starts on a new packet.
    if (++myHeaderPackets == 1 && payload[0] == 'n')
    {
        myWantsNewSource = true;
        return HEADER_MORE;
    }
    if (!applyHeader(payload.data(), payload.size()))
        return HEADER_FAILED;
    // clear() would keep the capacity; swapping with an empty vector gives the memory back.
    std::vector<char>().swap(myHeaderBytes);
    UT_NetSocket *connection = myPendingConnection;
    // Cleared before the handler gets the connection, so that the destructor does not close and
    // delete it as a pending one too.
    myPendingConnection = nullptr;
    startStream(connection);
    return HEADER_DONE;
}

// Reads the text up to the first NUL, in one of two forms told apart by the first letter. "O7 640
// 480 0 0 1 8" means handler 7, 640 by 480 and a single plane "C" with format 0, 4 components and
// white point 255. The 'R' form lists its planes by name. The reader's own fields are changed only
// after every check has passed.
bool
tivro_DeepReader::applyHeader(const char *payload, size_t length)
{
    const char *nul = static_cast<const char *>(std::memchr(payload, '\0', length));
    const std::string text(payload, nul ? size_t(nul - payload) : length);
    if (text.empty())
        return false;
    long long handler = 0, width = 0, height = 0;
    struct PlaneWords
    {
        std::string name;
        long long format, vsize, black, white;
    };
    std::vector<PlaneWords> planes;
    if (text[0] == 'O')
    {
        const std::vector<std::string> w = blankWords(text.substr(1));
        long long v[7];
        if (w.size() < 7)
            return false;
        for (int i = 0; i < 7; ++i)
            if (!wholeNumber(w[size_t(i)], INT_MIN, INT_MAX, v[i]))
                return false;
        handler = v[0];
        width = v[1];
        height = v[2];
        long long format = v[5], channels = v[6];
        // Translates the 'O' form's codes to the 0..4 used for planes. Other values pass through
        // unchanged and meet the range check further down; the channel codes are treated the same
        // way.
        switch (format)
        {
        case 1: format = 0; break;
        case 2: format = 1; break;
        case 4: format = 2; break;
        case 8: format = 3; break;
        case 16: format = 4; break;
        default: break;
        }
        switch (channels)
        {
        case 1: channels = 1; break;
        case 4:
        case 20: channels = 3; break;
        case 8:
        case 24: channels = 4; break;
        default: break;
        }
        planes.push_back(PlaneWords{"C", format, channels, 0, format == 0 ? 255 : 0});
    }
    else if (text[0] == 'R')
    {
        std::vector<std::string> w;
        if (!TIL_DeepSocketHandler::splitWords(text.data() + 1, text.size() - 1, w) || w.size() < 6)
            return false;
        long long unused, count;
        if (!wholeNumber(w[0], INT_MIN, INT_MAX, handler) || !wholeNumber(w[1], INT_MIN, INT_MAX, width) ||
            !wholeNumber(w[2], INT_MIN, INT_MAX, height) || !wholeNumber(w[3], INT_MIN, INT_MAX, unused) ||
            !wholeNumber(w[4], INT_MIN, INT_MAX, unused) || !wholeNumber(w[5], 1, MAX_PLANES, count))
            return false;
        // Every plane's five words must be there.
        if (w.size() < size_t(6 + 5 * count))
            return false;
        // Six words come first, then five per plane: name, format, component count, black and
        // white. Two planes thus need 16 words, the second starting at word 11. Extra words are
        // ignored.
        for (long long p = 0; p < count; ++p)
        {
            const size_t at = size_t(6 + 5 * p);
            PlaneWords pw;
            pw.name = w[at];
            if (pw.name.empty() || !wholeNumber(w[at + 1], INT_MIN, INT_MAX, pw.format) ||
                !wholeNumber(w[at + 2], INT_MIN, INT_MAX, pw.vsize) ||
                !wholeNumber(w[at + 3], 0, UINT32_MAX, pw.black) ||
                !wholeNumber(w[at + 4], 0, UINT32_MAX, pw.white))
                return false;
            planes.push_back(pw);
        }
    }
    else
        return false;
    if (width < 1 || width > MAX_RESOLUTION || height < 1 || height > MAX_RESOLUTION)
        return false;
    // Summed over all planes before anything is allocated. Width, height, format and component
    // count are range-checked before they enter the product.
    long long bytes = 0;
    for (const PlaneWords &p : planes)
    {
        if (p.format < 0 || p.format > 4 || p.vsize < 1 || p.vsize > 4)
            return false;
        bytes += width * height * p.vsize * TIL_DeepRaster::bytesPerComponent(int(p.format));
    }
    if (bytes > TIVRO_MemoryLimit::bytes(settings()))
        return false;
    myHandlerNumber = int(handler);
    setResolution(int(width), int(height));
    for (const PlaneWords &p : planes)
    {
        addPlane(p.name.c_str(), int(p.format), int(p.vsize));
        // Takes no plane argument, so it has to directly follow the addPlane it belongs to.
        setBlackWhitePoints(uint32(p.black), uint32(p.white));
    }
    return true;
}

// Needs the resolution and planes set by applyHeader. The image must be in place before the
// handler is made, because the handler is given this reader to deliver to.
void
tivro_DeepReader::startStream(UT_NetSocket *connection)
{
    createDeepRaster(true);
    setDeepRaster(stealDeepRaster());
    myOwnsImage = true;
    getDeepRaster()->clearOutside(-1, 0, 0, getXres(), getYres(), 0.1568f);
    myHandler = new TIL_DeepSocketHandler(myHandlerNumber, connection, this);
}

bool
tivro_DeepReader::writeTile(int plane, int x0, int x1, int y0, int y1, const void *data, size_t bytes)
{
    if (!TIL_DeepRasterReader::writeTile(plane, x0, x1, y0, y1, data, bytes))
        return false;
    progress(x0, x1, y0, y1);
    return true;
}

// Called for each stored tile; without a source or an image it does nothing. The first tile also
// puts the image into the source, unless a "currentframe" tag has already done so and set
// myStarted.
void
tivro_DeepReader::progress(int x0, int x1, int y0, int y1)
{
    if (!mySource || !getImage())
        return;
    mySource->sourceChanged(false);
    if (!myStarted)
    {
        const int first = mySource->getFirstSlotFrame();
        // The image goes to the last slot: first frame 10 with 3 slots gives 12. With no slots,
        // max() makes the range the first frame alone.
        const int last = first + std::max(1, mySource->getNumSlots()) - 1;
        mySource->setRenderRange(first, last, true);
        mySource->setImageFrame(last, getImage());
        myStarted = true;
    }
    // The corners are inclusive, so a tile from 0 to 63 both ways counts 64 * 64 = 4096 pixels.
    myPixelsDone += (long long)(std::abs(x1 - x0) + 1) * (std::abs(y1 - y0) + 1);
    const long long now = (long long)std::time(nullptr);
    // time() counts whole seconds, so progress is sent at most once for each of them, however many
    // tiles arrive. The very first report is preceded by one of 0.
    if (now == myLastProgressTime)
        return;
    if (myLastProgressTime == 0)
        mySource->updateProgress(0, getImage());
    mySource->updateProgress(float(double(myPixelsDone) / (double(getXres()) * getYres())), getImage());
    myLastProgressTime = now;
}

bool
tivro_DeepReader::setTag(int id, const char *name, const char *value)
{
    if (std::strcmp(name, "statusmessage") == 0)
    {
        if (UI_Manager *m = UI_Manager::getManager())
            if (UI_Value *v = m->getValueSymbol("status.val"))
            {
                v->setValue(value);
                v->changed();
            }
        return true;
    }
    return TIL_DeepRasterReader::setTag(id, name, value);
}

bool
tivro_DeepReader::setTag(int id, const char *name, const int64 *values, int count)
{
    if (std::strcmp(name, "flipbook") == 0)
        return true;
    return TIL_DeepRasterReader::setTag(id, name, values, count);
}

bool
tivro_DeepReader::setTag(int id, const char *name, const double *values, int count)
{
    return TIL_DeepRasterReader::setTag(id, name, values, count);
}

// The source's tags are tried first, then the windows', then the base class. Both helpers return
// true for a tag name they know even if its values are unusable, so a malformed tag is dropped
// here and does not reach the base class.
bool
tivro_DeepReader::setTag(int id, const char *name, const std::vector<std::string> &values)
{
    if (setSourceTag(name, values) || setWindowTag(name, values))
        return true;
    return TIL_DeepRasterReader::setTag(id, name, values);
}

bool
tivro_DeepReader::setSourceTag(const std::string &tag, const std::vector<std::string> &values)
{
    const size_t n = values.size();
    tivro_RenderedImage *image = getImage();
    if (tag == "rendermode")
    {
        if (n != 1 || !mySource)
            return true;
        if (values[0] == "append")
            mySource->setRenderMode(0);
        else if (values[0] == "replace")
            mySource->setRenderMode(2);
        else if (values[0] == "new-append" || values[0] == "new-frame")
        {
            TIVRO_SourceSocket *old = mySource;
            old->startNewSource(this, image, values[0] == "new-frame");
        }
        return true;
    }
    if (tag == "currentframe")
    {
        int frame;
        if (n != 1 || !mySource || !image || !frameNumber(values[0], frame))
            return true;
        // Mode 2 is what "replace" sets, and only there does the named frame decide where the
        // image goes. In other modes the number is merely checked and the image goes to the last
        // slot. With no slots nothing is placed, and the first tile does it in progress().
        if (mySource->getRenderMode() == 2)
        {
            mySource->setImageFrame(frame, image);
            myStarted = true;
        }
        else if (mySource->getNumSlots() >= 1)
        {
            mySource->setImageFrame(mySource->getFirstSlotFrame() + mySource->getNumSlots() - 1, image);
            myStarted = true;
        }
        return true;
    }
    if (tag == "framerange" || tag == "frange")
    {
        int a, b;
        // Both ends count, so 1 to 10 is 10 frames. A reversed or too long range is ignored.
        if (n != 2 || !mySource || !frameNumber(values[0], a) || !frameNumber(values[1], b) || b < a ||
            b - a + 1 > TIVRO_SourceSocket::MAX_RANGE)
            return true;
        mySource->setRenderRange(a, b, false);
        return true;
    }
    if (tag == "blockedit")
    {
        if (mySource && image)
        {
            mySource->startBlockEdit(image);
            TIVRO_Blocking::setBlockingSource(mySource);
            TIVRO_Blocking::setAllBlockEditing(true);
        }
        return true;
    }
    if (tag == "blockchannels")
    {
        if (mySource)
            mySource->setBlockedChannels(values);
        return true;
    }
    if (tag == "pixelaspect")
    {
        double a;
        if (n == 1 && mySource && positiveNumber(values[0], a))
            mySource->setPixelAspect(float(a));
        return true;
    }
    return false;
}

// Handles tags that act on all viewer windows or on shared settings, so unlike most source tags
// they work without mySource.
bool
tivro_DeepReader::setWindowTag(const std::string &tag, const std::vector<std::string> &values)
{
    const size_t n = values.size();
    if (tag == "missingmode")
    {
        // The position in this table is the mode number passed to the windows ("next" is 2), so
        // the order matters.
        static const char *const modes[] = {"closest", "prev", "next", "black"};
        if (n != 1)
            return true;
        for (int m = 0; m < 4; ++m)
            if (values[0] == modes[m])
                for (TIVRO_WindowContext *v : viewers())
                {
                    v->setMissingFrameMode(m);
                    v->refresh(true);
                }
        return true;
    }
    if (tag == "audio")
    {
        if (n < 1)
            return true;
        // Starts from the current settings, so words left out keep their values: a file name and
        // "10" change only the file and the frame. A time such as "abc" or a frame out of range is
        // skipped likewise. useRate, rate and mute are passed back as they were.
        TIVRO_Audio::Settings a = TIVRO_Audio::getAudioSettings();
        long long v;
        double d;
        char *end = nullptr;
        if (n > 1 && wholeNumber(values[1], TIVRO_SourceSocket::MIN_FRAME, TIVRO_SourceSocket::MAX_FRAME, v))
            a.frame = int(v);
        if (n > 2 && (d = std::strtod(values[2].c_str(), &end), *end == '\0') && std::isfinite(d))
            a.time = float(d);
        if (n > 3 && (d = std::strtod(values[3].c_str(), &end), *end == '\0') && std::isfinite(d))
            a.volume = float(d);
        if (n > 4 && values[4] == "sustain")
            a.sustain = 1;
        else if (n > 4 && values[4] == "nosustain")
            a.sustain = 0;
        if (n > 5 && wholeNumber(values[5], 1, 100000, v))
            a.scrubRate = int(v);
        TIVRO_Audio::setAudioSettings(values[0].c_str(), a.frame, a.time, a.volume, a.sustain, a.useRate,
                                      a.rate, a.scrubRate, a.mute);
        return true;
    }
    if (tag == "corvaneportnum")
    {
        long long port;
        if (n >= 1 && wholeNumber(values[0], 1, 65535, port))
        {
            TIVRO_HostLink::setHostPort(int(port));
            // Works on a copy of the list, so the loop's iterators stay valid if theManagers
            // changes meanwhile. Managers that are not viewer windows give a null cast and are
            // passed over.
            const std::vector<IMGUI_ViewerManager *> all = IMGUI_ViewerManager::theManagers;
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(*it))
                    v->enableHostFrameGadget(true);
        }
        return true;
    }
    if (tag == "background")
    {
        if (n == 1)
        {
            // Shown under the images where they are transparent.
            settings().backgroundFile = values[0];
            IMGUI_ViewerPrefs::theBackgroundFile = values[0];
            for (TIVRO_WindowContext *v : viewers())
            {
                // Switched on only when it is 0, so a window that already has it on gets no
                // needless change.
                UI_Value *buffer = v->manager().getValueSymbol("tivro.toggledbuf");
                if (buffer && buffer->getInt() == 0)
                {
                    buffer->setValue(1.0);
                    buffer->changed();
                }
                for (int i = 0; i < IMGUI_View2D::MAX_VIEWPORTS; ++i)
                    if (IMGUI_Viewport2D *port = v->manager().getView2D()->getViewport(i))
                    {
                        port->setTransparency(true);
                        port->setBackground(true);
                    }
                // A window with this value gets the name through it and backgroundChanged(); one
                // without it loads the background and refreshes directly.
                if (UI_Value *file = v->manager().getValueSymbol("bgfile.val"))
                {
                    file->setValue(values[0].c_str());
                    v->backgroundChanged();
                }
                else
                {
                    v->loadBackground();
                    v->refresh(true);
                }
            }
        }
        return true;
    }
    if (tag == "gamma")
    {
        double g;
        if (n == 1 && positiveNumber(values[0], g))
            for (TIVRO_WindowContext *v : viewers())
            {
                v->manager().getView2D()->setGamma(float(g));
                v->refresh(true);
            }
        return true;
    }
    if (tag == "LUT")
    {
        if (n == 1)
        {
            // Kept in two places, the settings record and the viewer preferences. No window is
            // refreshed here, unlike for gamma.
            settings().displayLUT = values[0];
            IMGUI_ViewerPrefs::setDisplayLUT(values[0].c_str());
        }
        return true;
    }
    return false;
}

// Sends progress 0 while the reader is still whole, then lets the base class finish.
bool
tivro_DeepReader::complete()
{
    if (mySource)
        mySource->updateProgress(0, getImage());
    return TIL_DeepRasterReader::complete();
}
