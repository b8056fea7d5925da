#ifndef TIL_DEEPSOCKETHANDLER_H
#define TIL_DEEPSOCKETHANDLER_H

// Reads the messages of a render stream that follow its header and hands
// them to a TIL_DeepRasterReader.  Every message is one packet of the
// UT_NetPacket framing; its text ends at the payload's first NUL (or the
// payload's end) and its first word is the kind:
//
//   "T plane x0 x1 y0 y1"  decimal; plane index from 0; inclusive pixel
//                          bounds inside the image, row 0 the top row.
//                          After the NUL come exactly (x1-x0+1)(y1-y0+1)
//                          pixels row by row from y0, each the plane's
//                          components in its data format (0 8-bit,
//                          1 16-bit, 2 32-bit unsigned, 3 32-bit float,
//                          4 16-bit float; multi-byte values big-endian).
//   "S name value"         a text tag: the value is the rest of the text.
//   "L name words..."      a list tag: shell-style words (blanks separate,
//                          quotes group, a backslash escapes).
//   "I name integers..."   an integer tag (decimal, 64-bit).
//   "F name numbers..."    a number tag.
//   "E"                    the end: the stream is complete.
//
// The peer closing the connection between messages also completes the
// stream.  Anything else (an unknown kind, bad numbers, a tile outside the
// image or with the wrong byte count, a packet over the size limit or cut
// short) drops the connection and leaves the image incomplete.  A message
// is read within 5 s once its first byte is there.
//
// The other way, the viewer tells the renderer where the user points:
// "M x y" (decimal image pixel, row 0 the top row) in a packet of the
// same framing, text ended by a NUL.  These are sent without blocking;
// while the renderer does not read them, at most 4 KiB wait and newer
// positions are dropped.

#include "SYS_Types.h"

#include <cstddef>
#include <string>
#include <vector>

class TIL_DeepRasterReader;
class UT_NetSocket;

class TIL_DeepSocketHandler
{
public:
    // Text of a message (and of a header) at most this long.
    enum { MAX_TEXT = 64 * 1024 };

    // Takes the connection; the reader's image must exist.
    TIL_DeepSocketHandler(int number, UT_NetSocket *connection, TIL_DeepRasterReader *reader);
    ~TIL_DeepSocketHandler();
    TIL_DeepSocketHandler(const TIL_DeepSocketHandler &) = delete;
    TIL_DeepSocketHandler &operator=(const TIL_DeepSocketHandler &) = delete;

    // Reads and handles one message; false once the stream has ended (the
    // connection is then dropped).
    bool processInput();
    // Handles one message's payload (processInput's second half).
    bool handleMessage(const void *payload, size_t length);
    // Drops the connection without completing the stream.
    void terminate();
    bool hasConnection() const { return myConnection != nullptr; }
    // The stream is over (completed, malformed or terminated).
    bool hasEnded() const { return myEnded; }
    UT_NetSocket *getConnection() const { return myConnection; }
    int getNumber() const { return myNumber; }
    // The largest packet accepted: the text limit and the largest plane.
    size_t getMaxPacket() const { return myMaxPacket; }

    // Sends "M x y" to the renderer (see above).
    void setMousePosition(int x, int y);
    // Bytes of positions still waiting to be sent.
    size_t getPendingOutput() const { return myOut.size(); }

    // Shell-style words; false for an unterminated quote or escape.
    static bool splitWords(const char *text, size_t length, std::vector<std::string> &words);

private:
    bool fail();
    bool finish();
    void flushOutput();

    std::vector<char> myBuffer;
    std::vector<char> myOut;
    UT_NetSocket *myConnection;
    TIL_DeepRasterReader *myReader;
    size_t myMaxPacket;
    int myNumber;
    bool myEnded;
};

#endif
