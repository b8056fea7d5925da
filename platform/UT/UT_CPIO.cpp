#include "UT_CPIO.h"

#include "UT_IStream.h"
#include "UT_String.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

namespace
{
// Names are short: a loop beats a library call.
bool
hasNul(const char *text, uint32 n)
{
    for (uint32 i = 0; i < n; ++i)
        if (!text[i])
            return true;
    return false;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The word of 8 bytes at text into w, and a high bit for each of its zero
// bytes (exact up to the first one) among the first left; the word-wise
// test relies on the first byte being the lowest.
uint64
zeroBytes(const char *text, uint32 left, uint64 &w)
{
    std::memcpy(&w, text, 8);
    uint64 zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
    if (left < 8)
        zero &= (1ull << (8 * left)) - 1;
    return zero;
}
#endif

// The same eight bytes at a time: up to 7 bytes past n are read.
bool
hasNulWords(const char *text, uint32 n)
{
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    return hasNul(text, n);
#else
    uint64 w;
    for (uint32 i = 0; i < n; i += 8)
        if (zeroBytes(text + i, n - i, w))
            return true;
    return false;
#endif
}

// Copies an n-byte name eight bytes at a time; false at a NUL among its
// bytes.  Up to 7 bytes past n are read at src and written at dst.
bool
copyName(char *dst, const char *src, uint32 n)
{
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
    if (hasNul(src, n))
        return false;
    std::memcpy(dst, src, n);
#else
    uint64 w;
    for (uint32 i = 0; i < n; i += 8)
    {
        if (zeroBytes(src + i, n - i, w))
            return false;
        std::memcpy(dst + i, &w, 8);
    }
#endif
    return true;
}

constexpr unsigned char theMagic[4] = {0x8E, 'E', 'N', 'T'};
constexpr uint32 theNoName = 0xFFFFFFFFu;
constexpr uint32 theMaxName = 65535;
constexpr uint64 theMaxBody = 1ULL << 62;
constexpr int theHeaderFixed = 16;   // magic, name length, body length

void
put32(char *p, uint32 v)
{
    p[0] = (char)(v >> 24);
    p[1] = (char)(v >> 16);
    p[2] = (char)(v >> 8);
    p[3] = (char)v;
}

void
put64(char *p, uint64 v)
{
    put32(p, (uint32)(v >> 32));
    put32(p + 4, (uint32)v);
}

uint32
get32(const unsigned char *p)
{
    return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
}

// Magic and name length, then the name.
void
writeHead(std::ostream &os, const char *name, uint32 nameLength)
{
    char buf[8];
    std::memcpy(buf, theMagic, 4);
    put32(buf + 4, nameLength);
    os.write(buf, 8);
    if (nameLength != theNoName)
        os.write(name, nameLength);
}

void
writeLength(std::ostream &os, uint64 length)
{
    char buf[8];
    put64(buf, length);
    os.write(buf, 8);
}

// The whole header, with a short name in one write.
void
writeHeader(std::ostream &os, const char *name, uint32 nameLength, uint64 length)
{
    const uint32 nameBytes = nameLength == theNoName ? 0 : nameLength;
    char head[theHeaderFixed + 112];
    if (nameBytes > sizeof(head) - theHeaderFixed)
    {
        writeHead(os, name, nameLength);
        writeLength(os, length);
        return;
    }
    std::memcpy(head, theMagic, 4);
    put32(head + 4, nameLength);
    if (nameBytes)
        std::memcpy(head + 8, name, nameBytes);
    put64(head + 8 + nameBytes, length);
    os.write(head, theHeaderFixed + nameBytes);
}

// The name's length field: -1 when the name is too long.
int64
nameField(const char *name)
{
    if (!name)
        return theNoName;
    const size_t len = std::strlen(name);
    return len > theMaxName ? -1 : (int64)len;
}
} // namespace

void
UT_CPIO::dropOutput()
{
    while (OutEntry *top = outputTop())
    {
        if (top->myGather)
        {
            top->myStream->rdbuf(top->mySaved);
            delete top->myGather;
        }
        std::free(top->myName);
        popOutput();
    }
}

UT_CPIO::OutEntry *
UT_CPIO::outputTop()
{
    if (myNumOutput == 0)
        return nullptr;
    return myNumOutput == 1 ? &myOutFirst : &myOutput.back();
}

void
UT_CPIO::pushOutput(const OutEntry &e)
{
    if (myNumOutput == 0)
        myOutFirst = e;
    else
        myOutput.push_back(e);
    ++myNumOutput;
}

void
UT_CPIO::popOutput()
{
    if (myNumOutput > 1)
        myOutput.pop_back();
    --myNumOutput;
}

int
UT_CPIO::open(std::ostream &os, const char *name, int)
{
    if (os.fail())
        return -1;
    const int64 field = nameField(name);
    if (field < 0)
        return -1;
    const uint32 nameLength = (uint32)field;

    OutEntry e{&os, -1, -1, nullptr, nullptr, nullptr, nameLength};
    std::streamoff pos = os.tellp();
    if (pos >= 0)
    {
        // The length is filled in at close.
        writeHeader(os, name, nameLength, 0);
        const uint32 nameBytes = nameLength == theNoName ? 0 : nameLength;
        e.myLengthPos = (int64)pos + 8 + nameBytes;
        e.myBodyStart = e.myLengthPos + 8;
        if (os.fail())
            return -1;
    }
    else
    {
        // The stream cannot seek back: gather the body, write it at close.
        if (nameLength != theNoName)
        {
            e.myName = (char *)std::malloc(nameLength + 1);
            std::memcpy(e.myName, name, nameLength + 1);
        }
        e.myGather = new std::stringbuf(std::ios_base::out);
        e.mySaved = os.rdbuf(e.myGather);
    }
    pushOutput(e);
    return 0;
}

int
UT_CPIO::close(std::ostream &os)
{
    const OutEntry *top = outputTop();
    if (!top || top->myStream != &os)
        return -1;
    OutEntry e = *top;
    popOutput();

    if (e.myGather)
    {
        bool ok = !os.fail();
        std::string body = e.myGather->str();
        os.rdbuf(e.mySaved);
        delete e.myGather;
        if (ok)
        {
            writeHeader(os, e.myName, e.myNameLength, body.size());
            os.write(body.data(), (std::streamsize)body.size());
        }
        std::free(e.myName);
        if (!ok)
            os.setstate(std::ios_base::failbit);
        return ok && !os.fail() ? 0 : -1;
    }

    std::streamoff end = os.tellp();
    if (os.fail() || end < e.myBodyStart)
        return -1;
    os.seekp(e.myLengthPos);
    writeLength(os, (uint64)(end - e.myBodyStart));
    os.seekp(end);
    return os.fail() ? -1 : 0;
}

int
UT_CPIO::writeSizedHeader(std::ostream &os, const char *name, uint64 length)
{
    if (os.fail() || length > theMaxBody)
        return -1;
    const int64 field = nameField(name);
    if (field < 0)
        return -1;
    writeHeader(os, name, (uint32)field, length);
    return os.fail() ? -1 : 0;
}

int
UT_CPIO::open(UT_IStream &is, UT_String &name)
{
    const char *text;
    if (openView(is, text) != 0)
        return -1;
    if (!text)
        name = UT_String();
    else
        name.harden(text);
    return 0;
}

int
UT_CPIO::openView(UT_IStream &is, const char *&name)
{
    name = nullptr;
    if (is.isError())
        return -1;
    int64 start = is.tellg();
    // The usual header lies whole in the stream's window and is read there.
    unsigned char headcopy[8];
    const unsigned char *head = (const unsigned char *)is.viewBytes(8);
    if (!head && start >= 0 && is.bread((char *)headcopy, 8) == 8)
        head = headcopy;
    if (start < 0 || !head || std::memcmp(head, theMagic, 4) != 0)
    {
        is.setError();
        return -1;
    }
    uint32 nameLength = get32(head + 4);
    if (nameLength != theNoName && nameLength > theMaxName)
    {
        is.setError();
        return -1;
    }

    uint32 nameBytes = nameLength == theNoName ? 0 : nameLength;
    char *text = myNameSmall;
    if (nameBytes >= sizeof(myNameSmall))
    {
        // Room for the word copy's last word as well.
        myNameLarge.resize(nameBytes + 8);
        text = myNameLarge.data();
    }
    unsigned char lencopy[8];
    const unsigned char *len;
    if (const char *rest = is.viewBytes((int64)nameBytes + 8))
    {
        // The length field follows the name: the word reads stay inside.
        if (!copyName(text, rest, nameBytes))
        {
            is.setError();
            return -1;
        }
        len = (const unsigned char *)rest + nameBytes;
    }
    else if (is.bread(text, nameBytes) != (int64)nameBytes || hasNul(text, nameBytes) ||
             is.bread((char *)lencopy, 8) != 8)
    {
        is.setError();
        return -1;
    }
    else
        len = lencopy;
    text[nameBytes] = '\0';
    uint64 bodyLength = ((uint64)get32(len) << 32) | get32(len + 4);
    int64 bodyStart = start + theHeaderFixed + nameBytes;
    int64 bodyEnd;
    if (bodyLength > theMaxBody ||
        __builtin_add_overflow(bodyStart, (int64)bodyLength, &bodyEnd) ||
        (myNumInput && bodyEnd > inputTop()->myBodyEnd))
    {
        is.setError();
        return -1;
    }

    if (myNumInput < theInFirst)
        myInFirst[myNumInput] = {bodyStart, bodyEnd};
    else
        myInput.push_back({bodyStart, bodyEnd});
    ++myNumInput;
    if (nameLength != theNoName)
        name = text;
    return 0;
}

int
UT_CPIO::close(UT_IStream &is)
{
    if (!myNumInput)
        return -1;
    InEntry e = *inputTop();
    if (myNumInput > theInFirst)
        myInput.pop_back();
    --myNumInput;

    int64 cur = is.tellg();
    if (cur == e.myBodyEnd && !is.isError())
        return 0;
    bool ok;
    if (cur >= 0 && cur < e.myBodyEnd)
    {
        // Skip ahead, checking that the body's last byte is there.
        ok = is.seekg(e.myBodyEnd - 1, 0) && is.getc() >= 0;
    }
    else
        ok = is.seekg(e.myBodyEnd, 0);
    if (!ok)
    {
        is.setError();
        return -1;
    }
    return 0;
}

namespace
{
// The name's length from a header's first 8 bytes, when they start an
// entry with a name; -1 otherwise.
int64
namedLength(const unsigned char *head)
{
    if (std::memcmp(head, theMagic, 4) != 0)
        return -1;
    const uint32 length = get32(head + 4);
    return length <= theMaxName ? (int64)length : -1;
}

// The rest of such an header (name, then body length) and the body: true
// when the name holds no NUL and the body is bodyLength bytes.  (The
// word reads of the name stay inside the length field after it.)
bool
isSizedRest(const unsigned char *rest, uint32 length, uint64 bodyLength)
{
    const uint64 field = ((uint64)get32(rest + length) << 32) | get32(rest + length + 4);
    return field == bodyLength && !hasNulWords((const char *)rest, length);
}
} // namespace

bool
UT_CPIO::viewSizedEntry(UT_IStream &is, uint64 bodyLength, const char *&name, uint32 &length,
                        const char *&body)
{
    const unsigned char *head = (const unsigned char *)is.viewBytes(8);
    if (!head)
        return false;
    const int64 named = bodyLength <= theMaxBody ? namedLength(head) : -1;
    const unsigned char *rest =
        named >= 0 ? (const unsigned char *)is.viewBytes(named + 8 + (int64)bodyLength) : nullptr;
    if (!rest || !isSizedRest(rest, (uint32)named, bodyLength))
    {
        // The bytes just taken lie in the window still.
        is.unwind(rest ? (int)(16 + named + (int64)bodyLength) : 8);
        return false;
    }
    name = (const char *)rest;
    length = (uint32)named;
    body = (const char *)rest + named + 8;
    return true;
}

bool
UT_CPIO::viewEntry(UT_IStream &is, const char *&name, uint32 &length, const char *&body,
                   uint64 &bodyLength)
{
    const unsigned char *head = (const unsigned char *)is.viewBytes(8);
    if (!head)
        return false;
    const int64 named = namedLength(head);
    const unsigned char *rest = named >= 0 ? (const unsigned char *)is.viewBytes(named + 8) : nullptr;
    if (!rest)
    {
        is.unwind(8);
        return false;
    }
    const uint64 field = ((uint64)get32(rest + named) << 32) | get32(rest + named + 4);
    const char *bytes = field <= theMaxBody && !hasNulWords((const char *)rest, (uint32)named)
                            ? is.viewBytes((int64)field)
                            : nullptr;
    if (!bytes)
    {
        is.unwind((int)(16 + named));
        return false;
    }
    name = (const char *)rest;
    length = (uint32)named;
    body = bytes;
    bodyLength = field;
    return true;
}

void
UT_CPIO::unwind(UT_IStream &is, uint32 length, uint64 bodyLength)
{
    is.unwind((int)(theHeaderFixed + length + bodyLength));
}

size_t
UT_CPIO::sizedEntryAt(const char *data, size_t size, uint64 bodyLength, const char *&name,
                      uint32 &length, const char *&body)
{
    if (size < theHeaderFixed || bodyLength > theMaxBody)
        return 0;
    const unsigned char *head = (const unsigned char *)data;
    const int64 named = namedLength(head);
    if (named < 0 || size - theHeaderFixed < (size_t)named ||
        size - theHeaderFixed - (size_t)named < bodyLength ||
        !isSizedRest(head + 8, (uint32)named, bodyLength))
        return 0;
    name = data + 8;
    length = (uint32)named;
    body = data + theHeaderFixed + named;
    return theHeaderFixed + (size_t)named + (size_t)bodyLength;
}

int64
UT_CPIO::getBodyLength() const
{
    const InEntry *e = inputTop();
    return e ? e->myBodyEnd - e->myBodyStart : -1;
}
