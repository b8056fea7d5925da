/*
 * Runs the receiving end of a render stream: processInput() reads one length-prefixed packet, and
 * handleMessage() splits its text and calls the reader's writeTile(), setTag() or complete(). The
 * stream ends through terminate(), which sets myEnded and deletes the connection; finish() then
 * also completes the reader, while fail() marks the image incomplete. Both return false, so
 * callers can pass their result straight on. Mouse positions go the other way through myOut, sent
 * as far as the socket takes them.
 */
#include "TIL_DeepSocketHandler.h"

#include "TIL_DeepRasterReader.h"
#include "UT_NetPacket.h"
#include "UT_NetSocket.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool
isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Blank-separated words of text.
std::vector<std::string>
plainWords(const std::string &text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !isBlank(text[j]))
            ++j;
        if (j > i)
            out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

bool
wholeNumber(const std::string &w, int64 &v)
{
    // strtoll() would read an empty string as 0 with end at the NUL, which the test below takes
    // for success. That test refuses overflow through errno and leftovers such as "12x" through
    // end.
    if (w.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    const long long x = std::strtoll(w.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    v = int64(x);
    return true;
}

bool
realNumber(const std::string &w, double &v)
{
    if (w.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    v = std::strtod(w.c_str(), &end);
    return errno == 0 && *end == '\0';
}
} // namespace

TIL_DeepSocketHandler::TIL_DeepSocketHandler(int number, UT_NetSocket *connection,
                                             TIL_DeepRasterReader *reader)
    : myConnection(connection), myReader(reader), myMaxPacket(MAX_TEXT), myNumber(number),
      myEnded(false)
{
    if (TIL_DeepRaster *r = reader ? reader->getDeepRaster() : nullptr)
    {
        int64 largest = 0;
        for (int i = 0; i < r->getNumPlanes(); ++i)
            largest = std::max(largest, r->getPlaneBytes(i));
        // One tile may cover a whole plane, so the limit is the text limit plus the largest plane.
        // It is measured once, here, which is why the image has to exist already.
        myMaxPacket = size_t(MAX_TEXT) + size_t(largest);
    }
}

TIL_DeepSocketHandler::~TIL_DeepSocketHandler()
{
    terminate();
}

void
TIL_DeepSocketHandler::terminate()
{
    myEnded = true;
    if (myConnection)
    {
        myConnection->close();
        delete myConnection;
        myConnection = nullptr;
    }
}

void
TIL_DeepSocketHandler::setMousePosition(int x, int y)
{
    if (!myConnection || myEnded)
        return;
    char text[64];
    // The + 1 counts the NUL: "M 10 20" is 7 characters, so n is 8 and the packet adds 13 bytes
    // with its 5-byte head. A position that does not fit whole is dropped, since part of one would
    // break the framing.
    const int n = std::snprintf(text, sizeof(text), "M %d %d", x, y) + 1;
    if (myOut.size() + 5 + size_t(n) <= 4096)
    {
        const uint32 len = uint32(n);
        const char head[5] = {char(len >> 24), char(len >> 16), char(len >> 8), char(len), 0};
        myOut.insert(myOut.end(), head, head + 5);
        myOut.insert(myOut.end(), text, text + n);
    }
    flushOutput();
}

void
TIL_DeepSocketHandler::flushOutput()
{
    while (!myOut.empty() && myConnection)
    {
        const ssize_t n =
            ::send(myConnection->getSocket(), myOut.data(), myOut.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            return;
        // Only the bytes the socket took are removed, so a half-sent packet continues with its
        // next byte on the following call.
        myOut.erase(myOut.begin(), myOut.begin() + n);
    }
}

bool
TIL_DeepSocketHandler::fail()
{
    if (myReader && myReader->getDeepRaster())
        myReader->getDeepRaster()->setIncomplete(true);
    terminate();
    return false;
}

bool
TIL_DeepSocketHandler::finish()
{
    terminate();
    if (myReader)
        myReader->complete();
    return false;
}

bool
TIL_DeepSocketHandler::processInput()
{
    flushOutput();
    if (!myConnection || myEnded)
        return false;
    int budget = 5000;
    unsigned char head[4];
    // A peer that closes between messages shows up as a failed read here, which is an ordinary
    // end; a failure after the length is an error.
    if (!UT_NetPacket::read(myConnection, head, 4, &budget))
        return finish();
    const uint32 length = (uint32(head[0]) << 24) | (uint32(head[1]) << 16) |
                          (uint32(head[2]) << 8) | uint32(head[3]);
    // Checked before the resize, so a length from the wire cannot ask for more memory than the
    // largest message needs.
    if (length == 0 || length > myMaxPacket)
        return fail();
    myBuffer.resize(length);
    UT_NetPacket packet;
    if (!packet.readPacketData(myConnection, myBuffer.data(), length, &budget))
        return fail();
    return handleMessage(myBuffer.data(), length);
}

// Quoted and bare pieces that touch form one word: a"b c"d gives ab cd, and "" gives an empty
// word. On false, words keeps what was split before the bad one.
bool
TIL_DeepSocketHandler::splitWords(const char *text, size_t length, std::vector<std::string> &words)
{
    size_t i = 0;
    while (i < length)
    {
        while (i < length && isBlank(text[i]))
            ++i;
        if (i >= length)
            break;
        std::string w;
        while (i < length && !isBlank(text[i]))
        {
            const char c = text[i++];
            if (c == '\\')
            {
                if (i >= length)
                    return false;
                w += text[i++];
            }
            else if (c == '"' || c == '\'')
            {
                bool closed = false;
                while (i < length)
                {
                    const char d = text[i++];
                    if (d == c)
                    {
                        closed = true;
                        break;
                    }
                    // Inside double quotes a backslash takes the next character as it is; inside
                    // single quotes it is an ordinary character.
                    if (d == '\\' && c == '"' && i < length)
                        w += text[i++];
                    else
                        w += d;
                }
                if (!closed)
                    return false;
            }
            else
                w += c;
        }
        words.push_back(w);
    }
    return true;
}

bool
TIL_DeepSocketHandler::handleMessage(const void *payload, size_t length)
{
    if (myEnded || !myReader)
        return false;
    const char *data = static_cast<const char *>(payload);
    const char *nul = static_cast<const char *>(std::memchr(data, '\0', length));
    const size_t textLength = nul ? size_t(nul - data) : length;
    // myMaxPacket leaves room for a plane of pixels, so the text needs its own limit.
    if (textLength > MAX_TEXT)
        return fail();
    const std::string text(data, textLength);
    // The kind and, for tags, the name.
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    size_t j = i;
    while (j < text.size() && !isBlank(text[j]))
        ++j;
    const std::string kind = text.substr(i, j - i);
    if (kind == "E")
        return finish();
    if (kind == "T")
    {
        const std::vector<std::string> w = plainWords(text.substr(j));
        int64 v[5];
        if (w.size() != 5 || !nul)
            return fail();
        // The range check makes the casts to int below lossless; whether the tile lies in the
        // image is left to writeTile().
        for (int k = 0; k < 5; ++k)
            if (!wholeNumber(w[size_t(k)], v[k]) || v[k] < 0 || v[k] > INT32_MAX)
                return fail();
        // For "T 0 0 1 0 0" the text is 11 characters, so a length of 18 leaves 18 - 11 - 1 = 6
        // bytes, two pixels of three 8-bit components.
        const size_t bytes = length - textLength - 1;
        if (!myReader->writeTile(int(v[0]), int(v[1]), int(v[2]), int(v[3]), int(v[4]), nul + 1, bytes))
            return fail();
        return true;
    }
    if (kind != "S" && kind != "L" && kind != "I" && kind != "F")
        return fail();
    while (j < text.size() && isBlank(text[j]))
        ++j;
    size_t k = j;
    while (k < text.size() && !isBlank(text[k]))
        ++k;
    const std::string name = text.substr(j, k - j);
    if (name.empty())
        return fail();
    const std::string rest = text.substr(k);
    if (kind == "S")
    {
        size_t s = 0;
        while (s < rest.size() && isBlank(rest[s]))
            ++s;
        // Only leading blanks go; those inside and after the value are kept. The result of
        // setTag() is not used, here or below, so a refused tag does not end the stream.
        myReader->setTag(myNumber, name.c_str(), rest.substr(s).c_str());
        return true;
    }
    if (kind == "L")
    {
        std::vector<std::string> words;
        if (!splitWords(rest.data(), rest.size(), words))
            return fail();
        myReader->setTag(myNumber, name.c_str(), words);
        return true;
    }
    const std::vector<std::string> w = plainWords(rest);
    if (kind == "I")
    {
        // All words are converted before the reader is called, so one bad number means no part of
        // the tag is passed on. A tag without numbers is passed with count 0.
        std::vector<int64> values(w.size());
        for (size_t n = 0; n < w.size(); ++n)
            if (!wholeNumber(w[n], values[n]))
                return fail();
        myReader->setTag(myNumber, name.c_str(), values.data(), int(values.size()));
        return true;
    }
    std::vector<double> values(w.size());
    for (size_t n = 0; n < w.size(); ++n)
        if (!realNumber(w[n], values[n]))
            return fail();
    myReader->setTag(myNumber, name.c_str(), values.data(), int(values.size()));
    return true;
}
