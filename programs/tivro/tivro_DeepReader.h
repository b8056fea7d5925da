#ifndef TIVRO_DEEPREADER_H
#define TIVRO_DEEPREADER_H

// The reader of one render-socket connection: reads the stream's header
// (on the listener thread, a little at a time as it arrives), makes the image it describes and the handler
// for the rest of the stream, and turns tiles and tags into viewer actions
// (on the main thread).
//
// Header: one packet of at most 64 KiB whose text ends at its first NUL; a
// first packet beginning with "n" asks for a new socket source and the
// header follows in a second packet.
//   "O id width height - - format-code channel-code" (format codes 1 2 4 8
//       16 give formats 0..4, channel codes 1, 4 or 20, 8 or 24 give 1, 3,
//       4 components; other codes pass through);
//   "R id width height - - planes" and five words a plane: name, format,
//       vector size, black point, white point.
// Accepted only with 1..32768 pixels an axis, 1..64 planes all given,
// formats 0..4, vector sizes 1..4 and an image within the memory limit.

#include "TIL_DeepRasterReader.h"

#include <string>
#include <vector>

class TIL_DeepSocketHandler;
class TIVRO_SourceSocket;
struct TIVRO_SettingsRecord;
class UT_NetSocket;
class tivro_RenderedImage;

class tivro_DeepReader : public TIL_DeepRasterReader
{
public:
    enum
    {
        MAX_HEADER = 64 * 1024,
        MAX_RESOLUTION = 32768,
        MAX_PLANES = 64,
        HEADER_TIMEOUT_MS = 5000
    };
    // Results of continueHeader.
    enum
    {
        HEADER_MORE,
        HEADER_DONE,
        HEADER_FAILED
    };

    tivro_DeepReader();
    ~tivro_DeepReader() override;

    // Reads and applies the header, taking the connection when it is
    // accepted (the caller closes and deletes a refused one).
    bool readHeader(UT_NetSocket *connection);
    // The header read without blocking: beginHeader takes the connection
    // (closed with the reader unless the header is accepted), then each
    // continueHeader, called when the connection is readable, makes one
    // read of no more than the header's bytes.  HEADER_DONE once the
    // header is applied and the stream started.
    void beginHeader(UT_NetSocket *connection, int64 deadlineMs);
    int continueHeader();
    UT_NetSocket *getPendingConnection() const { return myPendingConnection; }
    int64 getHeaderDeadline() const { return myHeaderDeadline; }
    // Applies a header text (the payload of its packet); true when
    // accepted.  newSource is set by a first packet of "n".
    bool applyHeader(const char *payload, size_t length);
    // Makes the image and the handler (after applyHeader).
    void startStream(UT_NetSocket *connection);
    // Whether the header asked for a new socket source.
    bool wantsNewSource() const { return myWantsNewSource; }

    bool writeTile(int plane, int x0, int x1, int y0, int y1, const void *data,
                   size_t bytes) override;
    bool setTag(int id, const char *name, const char *value) override;
    bool setTag(int id, const char *name, const std::vector<std::string> &values) override;
    // The string tags of the source (render mode, frames, blocking, pixel
    // aspect) and of the windows (missing frames, audio, host port,
    // background, gamma, LUT): true when tag is one of them.
    bool setSourceTag(const std::string &tag, const std::vector<std::string> &values);
    bool setWindowTag(const std::string &tag, const std::vector<std::string> &values);
    bool setTag(int id, const char *name, const int64 *values, int count) override;
    bool setTag(int id, const char *name, const double *values, int count) override;
    bool complete() override;

    TIL_DeepSocketHandler *getHandler() const { return myHandler; }
    void deleteHandler();
    tivro_RenderedImage *getImage() const;
    // The image passes to the source that keeps it.
    tivro_RenderedImage *takeImage();
    TIVRO_SourceSocket *getSource() const { return mySource; }
    // The settings record of the source's window (the command line's
    // without one).
    TIVRO_SettingsRecord &settings() const;
    void setSource(TIVRO_SourceSocket *source) { mySource = source; }
    int getHandlerNumber() const { return myHandlerNumber; }

    // Link of the server's lists.
    tivro_DeepReader *next;

protected:
    TIL_DeepRaster *newDeepRaster() override;

private:
    void progress(int x0, int x1, int y0, int y1);
    // Bytes of the header packet being read as far as its framing is known.
    size_t headerPacketSize(bool &bad) const;
    bool headerPayload(std::vector<char> &payload) const;

    TIL_DeepSocketHandler *myHandler;
    UT_NetSocket *myPendingConnection;
    std::vector<char> myHeaderBytes;
    int64 myHeaderDeadline;
    int myHeaderPackets;
    TIVRO_SourceSocket *mySource;
    long long myPixelsDone;
    long long myLastProgressTime;
    int myHandlerNumber;
    bool myStarted;
    bool myWantsNewSource;
    bool myOwnsImage;
};

#endif
