/*
 * Keeps a set of named, typed option values and saves and loads it in a binary and a text form.
 * Options sit in an array of slots in the order they were added, with a hash index beside it once
 * there are more than a few. Small sets are copied by sharing a frozen, reference-counted copy, so
 * code that changes slots calls beginChange first to make them the set's own. Saving gathers the
 * bytes in a string before writing; loading parses into a temporary set, or checks the values
 * before setting them in place, so a failed load leaves the set as it was.
 */
#include "UT_Options.h"

#include "UT_IStream.h"
#include "UT_OptionEntryImpl.h"
#include "UT_StringCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <ostream>
#include <string>
#include <utility>

namespace
{
// Sets at most this small are searched linearly (and shared by copies).
constexpr int theLinearLimit = 8;
// Takes the place of a text's length to mark a null text. putText refuses lengths from
// theMaxPayload up, so no length it writes can be mistaken for it.
constexpr uint32 theNullText = 0xFFFFFFFFu;
// The limit of 2^30 bytes also keeps text lengths within int, which the string entry's setValue
// takes.
constexpr uint32 theMaxPayload = 1u << 30;
// load decides by the first byte: 0x89 means binary, and it can be neither white space nor the o
// that begins the text form.
constexpr unsigned char theMagic[4] = {0x89, 'O', 'P', 'T'};

// Indexed by type code, so the order must follow UT_OptionType. The words are written to saved
// text and looked up again by loadText, so changing one makes older text unreadable.
const char *const theTypeWords[UT_OPTION_NUM_TYPES] = {
    "int", "bool", "float", "string", "vector2", "vector3",
    "vector4", "quaternion", "matrix3", "matrix4", "uv", "uvw"};

// Rows and columns of the float types; 0 rows for the others.
void
floatShape(UT_OptionType type, int &rows, int &cols)
{
    rows = 1;
    switch (type)
    {
        case UT_OPTION_VECTOR2: case UT_OPTION_UV: cols = 2; return;
        case UT_OPTION_VECTOR3: case UT_OPTION_UVW: cols = 3; return;
        case UT_OPTION_VECTOR4: case UT_OPTION_QUATERNION: cols = 4; return;
        case UT_OPTION_MATRIX3: rows = cols = 3; return;
        case UT_OPTION_MATRIX4: rows = cols = 4; return;
        default: rows = cols = 0; return;
    }
}

// The floats of a float-typed entry (rows * cols of them).
const fpreal32 *
entryFloats(const UT_OptionEntry &e)
{
    // The cast is chosen by the type code, which fixes the storage class. The pointer leads into
    // the entry itself and lives no longer than it; null tells callers that the type holds no
    // floats.
    switch (e.getType())
    {
        case UT_OPTION_VECTOR2: return static_cast<const UT_OptionVector2 &>(e).getValue().data();
        case UT_OPTION_UV: return static_cast<const UT_OptionUV &>(e).getValue().data();
        case UT_OPTION_VECTOR3: return static_cast<const UT_OptionVector3 &>(e).getValue().data();
        case UT_OPTION_UVW: return static_cast<const UT_OptionUVW &>(e).getValue().data();
        case UT_OPTION_VECTOR4: return static_cast<const UT_OptionVector4 &>(e).getValue().data();
        case UT_OPTION_QUATERNION: return static_cast<const UT_OptionQuaternion &>(e).getValue().data();
        case UT_OPTION_MATRIX3: return static_cast<const UT_OptionMatrix3 &>(e).getValue().data();
        case UT_OPTION_MATRIX4: return static_cast<const UT_OptionMatrix4 &>(e).getValue().data();
        default: return nullptr;
    }
}

// A new entry of a float type from its floats.
UT_OptionEntry *
newFloatEntry(UT_OptionType type, const fpreal32 *v)
{
    // v must hold as many floats as floatShape gives for the type, up to 16. The caller owns the
    // new entry, and a type without floats gives null.
    switch (type)
    {
        case UT_OPTION_VECTOR2: return new UT_OptionVector2(UT_Vector2(v));
        case UT_OPTION_UV: return new UT_OptionUV(UT_Vector2(v));
        case UT_OPTION_VECTOR3: return new UT_OptionVector3(UT_Vector3(v));
        case UT_OPTION_UVW: return new UT_OptionUVW(UT_Vector3(v));
        case UT_OPTION_VECTOR4: return new UT_OptionVector4(UT_Vector4(v));
        case UT_OPTION_QUATERNION: return new UT_OptionQuaternion(UT_Quaternion(v));
        case UT_OPTION_MATRIX3:
        {
            UT_Matrix3 m;
            std::memcpy(m.data(), v, 9 * sizeof(fpreal32));
            return new UT_OptionMatrix3(m);
        }
        case UT_OPTION_MATRIX4:
        {
            UT_Matrix4 m;
            std::memcpy(m.data(), v, 16 * sizeof(fpreal32));
            return new UT_OptionMatrix4(m);
        }
        default: return nullptr;
    }
}

// Sets a float-typed entry from its floats.
void
setEntryFloats(UT_OptionEntry &e, const fpreal32 *v)
{
    switch (e.getType())
    {
        case UT_OPTION_VECTOR2: static_cast<UT_OptionVector2 &>(e).setValue(UT_Vector2(v)); return;
        case UT_OPTION_UV: static_cast<UT_OptionUV &>(e).setValue(UT_Vector2(v)); return;
        case UT_OPTION_VECTOR3: static_cast<UT_OptionVector3 &>(e).setValue(UT_Vector3(v)); return;
        case UT_OPTION_UVW: static_cast<UT_OptionUVW &>(e).setValue(UT_Vector3(v)); return;
        case UT_OPTION_VECTOR4: static_cast<UT_OptionVector4 &>(e).setValue(UT_Vector4(v)); return;
        case UT_OPTION_QUATERNION: static_cast<UT_OptionQuaternion &>(e).setValue(UT_Quaternion(v)); return;
        case UT_OPTION_MATRIX3:
        {
            UT_Matrix3 m;
            std::memcpy(m.data(), v, 9 * sizeof(fpreal32));
            static_cast<UT_OptionMatrix3 &>(e).setValue(m);
            return;
        }
        case UT_OPTION_MATRIX4:
        {
            UT_Matrix4 m;
            std::memcpy(m.data(), v, 16 * sizeof(fpreal32));
            static_cast<UT_OptionMatrix4 &>(e).setValue(m);
            return;
        }
        default: return;
    }
}

// Copies the value of src into dst, an entry of the same type.
void
assignEntry(UT_OptionEntry &dst, const UT_OptionEntry &src)
{
    // The casts of dst go by the type of src, so a dst of another type would be misread; callers
    // compare the types first.
    switch (src.getType())
    {
        case UT_OPTION_INT:
            static_cast<UT_OptionInt &>(dst).setValue(static_cast<const UT_OptionInt &>(src).getValue());
            return;
        case UT_OPTION_BOOL:
            static_cast<UT_OptionBool &>(dst).setValue(static_cast<const UT_OptionBool &>(src).getValue());
            return;
        case UT_OPTION_FPREAL:
            static_cast<UT_OptionFpreal &>(dst).setValue(
                static_cast<const UT_OptionFpreal &>(src).getValue());
            return;
        case UT_OPTION_STRING:
            static_cast<UT_OptionString &>(dst).setValue(
                static_cast<const UT_OptionString &>(src).getValue().buffer());
            return;
        default: break;
    }
    if (const fpreal32 *v = entryFloats(src))
        setEntryFloats(dst, v);
}

// ---- number text --------------------------------------------------------------

// The shortest decimal form that reads back to exactly v (v finite),
// whatever the locale.
void
appendDouble(std::string &out, fpreal64 v)
{
    // The shortest exact form of a double needs at most 24 characters, so the buffer cannot run
    // out. to_chars writes no terminating NUL, hence the explicit length.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, (size_t)(r.ptr - buf));
}

void
appendFloat(std::string &out, fpreal32 v)
{
    // Not passed on to appendDouble, because widening first would print the float 0.1 as
    // 0.10000000149011612 instead of 0.1.
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, (size_t)(r.ptr - buf));
}

void
appendHex(std::string &out, uint64 bits, int digits)
{
    static const char theDigits[] = "0123456789abcdef";
    out += '#';
    // The highest digit goes first, and leading zeros are kept because parseHexBits demands the
    // full width. Float infinity, for instance, becomes #7f800000.
    for (int i = digits - 1; i >= 0; --i)
        out += theDigits[(bits >> (4 * i)) & 0xF];
}

void
appendNonFinite(std::string &out, fpreal64 v)
{
    if (std::isnan(v))
        out += "nan";
    else
        out += v < 0 ? "-inf" : "inf";
}

// Saved numbers are exact; shown ones spell out what is not finite.
void
appendDoubleValue(std::string &out, fpreal64 v, bool saving)
{
    if (std::isfinite(v))
        appendDouble(out, v);
    else if (saving)
    {
        // The bit pattern keeps the sign and payload of a NaN, which the words nan and inf would
        // lose.
        uint64 bits;
        std::memcpy(&bits, &v, sizeof(bits));
        appendHex(out, bits, 16);
    }
    else
        appendNonFinite(out, v);
}

void
appendFloatValue(std::string &out, fpreal32 v, bool saving)
{
    if (std::isfinite(v))
        appendFloat(out, v);
    else if (saving)
    {
        uint32 bits;
        std::memcpy(&bits, &v, sizeof(bits));
        appendHex(out, bits, 8);
    }
    else
        appendNonFinite(out, v);
}

void
appendQuoted(std::string &out, const char *s)
{
    // Null is the bare word and a text reading null is quoted, so the two stay distinct when read
    // back.
    if (!s)
    {
        out += "null";
        return;
    }
    static const char theDigits[] = "0123456789abcdef";
    out += '"';
    for (; *s; ++s)
    {
        // Without the unsigned type, bytes from 0x80 up could be negative and would pass the
        // control character test below. As it is, they are written unchanged.
        unsigned char c = (unsigned char)*s;
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                {
                    // Two digits are written even for small values, as the reader takes exactly
                    // two: byte 0x1B becomes \x1b.
                    out += "\\x";
                    out += theDigits[c >> 4];
                    out += theDigits[c & 0xF];
                }
                else
                    out += (char)c;
        }
    }
    out += '"';
}

// The value's text: saving quotes strings and keeps numbers exact.
void
appendValue(std::string &out, const UT_OptionEntry &e, bool saving)
{
    switch (e.getType())
    {
        case UT_OPTION_INT:
        {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof(buf),
                                   static_cast<const UT_OptionInt &>(e).getValue());
            out.append(buf, (size_t)(r.ptr - buf));
            return;
        }
        case UT_OPTION_BOOL:
            out += static_cast<const UT_OptionBool &>(e).getValue() ? "true" : "false";
            return;
        case UT_OPTION_FPREAL:
            appendDoubleValue(out, static_cast<const UT_OptionFpreal &>(e).getValue(), saving);
            return;
        case UT_OPTION_STRING:
        {
            // When shown rather than saved, a null text adds nothing and so looks the same as an
            // empty one.
            const char *s = static_cast<const UT_OptionString &>(e).getValue().buffer();
            if (saving)
                appendQuoted(out, s);
            else if (s)
                out += s;
            return;
        }
        default: break;
    }
    int rows, cols;
    floatShape(e.getType(), rows, cols);
    const fpreal32 *v = entryFloats(e);
    if (!v)
        return;
    // Matrices get an outer pair of parentheses around their rows, vectors just the one pair: (1,
    // 2) against ((1, 0, 0), (0, 1, 0), (0, 0, 1)). readTextValue expects the same nesting.
    if (rows > 1)
        out += '(';
    for (int r = 0; r < rows; ++r)
    {
        if (r)
            out += ", ";
        out += '(';
        for (int c = 0; c < cols; ++c)
        {
            if (c)
                out += ", ";
            appendFloatValue(out, v[r * cols + c], saving);
        }
        out += ')';
    }
    if (rows > 1)
        out += ')';
}

// ---- binary form ---------------------------------------------------------------

void
put8(std::string &out, uint32 v)
{
    out += (char)(unsigned char)v;
}

void
put32(std::string &out, uint32 v)
{
    // The highest byte goes first whatever the host's byte order, so 258 is written as 00 00 01
    // 02. get32 in ut_Cursor reverses this.
    char b[4] = {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    out.append(b, 4);
}

void
put64(std::string &out, uint64 v)
{
    put32(out, (uint32)(v >> 32));
    put32(out, (uint32)v);
}

bool
putText(std::string &out, const char *s)
{
    if (!s)
    {
        put32(out, theNullText);
        return true;
    }
    size_t len = std::strlen(s);
    // The limit is tested before anything is appended, so a refused text leaves out unchanged.
    if (len >= theMaxPayload)
        return false;
    put32(out, (uint32)len);
    out.append(s, len);
    return true;
}

bool
putValue(std::string &out, const UT_OptionEntry &e)
{
    switch (e.getType())
    {
        case UT_OPTION_INT:
            put64(out, (uint64)static_cast<const UT_OptionInt &>(e).getValue());
            return true;
        case UT_OPTION_BOOL:
            put8(out, static_cast<const UT_OptionBool &>(e).getValue() ? 1 : 0);
            return true;
        case UT_OPTION_FPREAL:
        {
            fpreal64 v = static_cast<const UT_OptionFpreal &>(e).getValue();
            uint64 bits;
            std::memcpy(&bits, &v, sizeof(bits));
            put64(out, bits);
            return true;
        }
        case UT_OPTION_STRING:
            return putText(out, static_cast<const UT_OptionString &>(e).getValue().buffer());
        default: break;
    }
    int rows, cols;
    floatShape(e.getType(), rows, cols);
    const fpreal32 *v = entryFloats(e);
    if (!v)
        return false;
    for (int i = 0; i < rows * cols; ++i)
    {
        // The float's bits are moved through an integer of the same size, so the value is exact,
        // NaNs included, and put32 settles the byte order.
        uint32 bits;
        std::memcpy(&bits, &v[i], sizeof(bits));
        put32(out, bits);
    }
    return true;
}

// Reads from a payload in memory; any overrun fails the cursor.
class ut_Cursor
{
public:
    // The cursor keeps a pointer and does not own the bytes, which must outlive it and the views
    // it hands out. Copying a cursor gives an independent read position.
    ut_Cursor(const char *data, size_t size)
        : myData((const unsigned char *)data), mySize(size)
    {
    }

    // A failure sticks: later reads fail as well and numbers come back as 0. A run of reads can
    // therefore be checked once at its end, but a 0 means nothing until ok() has been asked.
    bool ok() const { return myOk; }
    bool atEnd() const { return myPos == mySize; }
    size_t remaining() const { return mySize - myPos; }

    uint32 get8() { return take(1) ? myData[myPos - 1] : 0; }
    uint32 get32()
    {
        if (!take(4))
            return 0;
        const unsigned char *p = myData + myPos - 4;
        return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
    }
    uint64 get64()
    {
        // The high half is read in a statement of its own because the order of two calls within
        // one expression is not fixed.
        uint64 hi = get32();
        return (hi << 32) | get32();
    }
    size_t position() const { return myPos; }
    // The next n bytes, or null (cursor failed) when short.
    const char *bytes(size_t n)
    {
        return take(n) ? (const char *)myData + myPos - n : nullptr;
    }
    // A text as a pointer and length (null for the null text); false
    // (cursor failed) when short or holding a NUL.
    bool getTextView(const char *&text, uint32 &len, bool &isNull)
    {
        len = get32();
        isNull = myOk && len == theNullText;
        text = nullptr;
        if (!myOk || isNull)
            return myOk;
        // The text points into the payload and has no terminating NUL, so it must be used together
        // with len.
        if (!(text = bytes(len)))
            return false;
        // Strings are held as C strings, so a NUL inside would cut the text short without notice;
        // it fails the read instead.
        if (std::memchr(text, 0, len))
            return myOk = false;
        return true;
    }
    // A text; false (cursor failed) when short or holding a NUL.
    bool getText(std::string &text, bool &isNull)
    {
        const char *view;
        uint32 len;
        if (!getTextView(view, len, isNull))
            return false;
        if (isNull)
            text.clear();
        else
            text.assign(view, len);
        return true;
    }

private:
    bool take(size_t n)
    {
        // myPos never exceeds mySize, so the subtraction cannot wrap, while myPos + n could for a
        // huge n.
        if (!myOk || n > mySize - myPos)
            return myOk = false;
        myPos += n;
        return true;
    }

    const unsigned char *myData;
    size_t mySize;
    size_t myPos = 0;
    bool myOk = true;
};

// The payload size a binary set's 8-byte header gives; false when it is
// not such a header or the size is beyond the limit.
bool
binaryPayloadSize(const unsigned char *head, uint32 &size)
{
    if (std::memcmp(head, theMagic, 4) != 0)
        return false;
    // Bytes 4 to 7 hold the size with the highest byte first, so 00 00 01 2C means 300.
    size = ((uint32)head[4] << 24) | ((uint32)head[5] << 16) | ((uint32)head[6] << 8) | head[7];
    return size <= theMaxPayload;
}

// The payload of a binary set (what follows its 8-byte header) into
// payload; false when the header is wrong or the bytes run out.
bool
readBinaryPayload(UT_IStream &is, std::string &payload, const char *&data, size_t &length)
{
    unsigned char head[8];
    uint32 size;
    // The 8 header bytes are consumed even when they turn out to be wrong.
    if (is.bread((char *)head, 8) != 8 || !binaryPayloadSize(head, size))
        return false;
    // Read in place where the stream holds it whole.
    length = size;
    // data then points into the stream's own memory and payload stays unused; otherwise it points
    // into payload. Either way the caller parses before touching the stream or payload again.
    data = is.viewBytes(size);
    if (data)
        return true;

    // Grow with what actually arrives, not with what the header claims.
    payload.clear();
    while (payload.size() < size)
    {
        size_t have = payload.size();
        // At most 64 KiB are added per round, so a header that claims a gigabyte in front of a few
        // bytes costs one such block before the read fails.
        size_t chunk = std::min<size_t>(size - have, 1 << 16);
        payload.resize(have + chunk);
        if (is.bread(&payload[have], (int64)chunk) != (int64)chunk)
            return false;
    }
    data = payload.data();
    return true;
}

// Reads a value of the type; into dst (an entry of that type) unless it
// is null, when the value is only checked.
bool
readValueInto(ut_Cursor &in, UT_OptionType type, UT_OptionEntry *dst)
{
    // Both modes consume the same bytes and make the same checks, so loadInPlace can check with a
    // null dst and then repeat the read for real. On failure dst is left untouched.
    switch (type)
    {
        case UT_OPTION_INT:
        {
            int64 v = (int64)in.get64();
            if (in.ok() && dst)
                static_cast<UT_OptionInt *>(dst)->setValue(v);
            return in.ok();
        }
        case UT_OPTION_BOOL:
        {
            uint32 v = in.get8();
            // The form writes just 0 or 1, so another byte means the payload is damaged or
            // misaligned.
            if (!in.ok() || v > 1)
                return false;
            if (dst)
                static_cast<UT_OptionBool *>(dst)->setValue(v != 0);
            return true;
        }
        case UT_OPTION_FPREAL:
        {
            uint64 bits = in.get64();
            fpreal64 v;
            std::memcpy(&v, &bits, sizeof(v));
            if (in.ok() && dst)
                static_cast<UT_OptionFpreal *>(dst)->setValue(v);
            return in.ok();
        }
        case UT_OPTION_STRING:
        {
            const char *text;
            uint32 len;
            bool isNull;
            if (!in.getTextView(text, len, isNull))
                return false;
            // The null text is passed on as a null pointer, which keeps it distinct from a text of
            // length 0.
            if (dst && isNull)
                static_cast<UT_OptionString *>(dst)->setValue(nullptr);
            else if (dst)
                static_cast<UT_OptionString *>(dst)->setValue(text, (int)len);
            return true;
        }
        default: break;
    }
    int rows, cols;
    floatShape(type, rows, cols);
    if (!rows)
        return false;
    const char *raw = in.bytes((size_t)(rows * cols) * 4);
    if (!raw)
        return false;
    if (dst)
    {
        // Sixteen floats hold the largest shape, a 4 by 4 matrix.
        fpreal32 v[16];
        for (int i = 0; i < rows * cols; ++i)
        {
            const unsigned char *b = (const unsigned char *)raw + 4 * i;
            uint32 bits = ((uint32)b[0] << 24) | ((uint32)b[1] << 16) | ((uint32)b[2] << 8) | b[3];
            std::memcpy(&v[i], &bits, sizeof(bits));
        }
        setEntryFloats(*dst, v);
    }
    return true;
}

// A new entry holding a value of the type; null when it does not read.
UT_OptionEntry *
readBinaryValue(ut_Cursor &in, UT_OptionType type)
{
    // A default entry of the right type is made first and then filled, so that readValueInto is
    // the one place that knows the binary layout of values. The caller owns the result.
    UT_OptionEntry *e = nullptr;
    switch (type)
    {
        case UT_OPTION_INT: e = new UT_OptionInt(0); break;
        case UT_OPTION_BOOL: e = new UT_OptionBool(false); break;
        case UT_OPTION_FPREAL: e = new UT_OptionFpreal(0.0); break;
        case UT_OPTION_STRING: e = new UT_OptionString(nullptr); break;
        default:
        {
            int rows, cols;
            floatShape(type, rows, cols);
            if (!rows)
                return nullptr;
            const fpreal32 zero[16] = {};
            e = newFloatEntry(type, zero);
            break;
        }
    }
    if (!readValueInto(in, type, e))
    {
        delete e;
        return nullptr;
    }
    return e;
}

// The options of a binary payload, after its set name, into opts (empty).
bool
parseBinaryOptions(ut_Cursor &in, UT_Options &opts)
{
    // A count of 1000 with 50 bytes left exceeds 50 / 5 = 10 and is refused before any option is
    // read.
    uint32 count = in.get32();
    // Each option takes at least 5 bytes (name length and type).
    if (!in.ok() || count > in.remaining() / 5)
        return false;
    std::string optName;
    for (uint32 i = 0; i < count; ++i)
    {
        bool isNull;
        if (!in.getText(optName, isNull) || isNull)
            return false;
        // The type is compared as an unsigned number, so one upper bound covers every bad code
        // before it is cast to the enumeration.
        uint32 type = in.get8();
        if (!in.ok() || type >= UT_OPTION_NUM_TYPES)
            return false;
        UT_OptionEntry *e = readBinaryValue(in, (UT_OptionType)type);
        if (!e)
            return false;
        // A name given twice replaces nothing: it fails the set.
        const int had = opts.getNumOptions();
        // opts owns e from here on, which is why the duplicate branch below returns without
        // deleting it. A duplicate shows in the count, which stays the same.
        opts.setOptionEntry(optName.c_str(), e);
        if (opts.getNumOptions() == had)
            return false;
    }
    // Bytes left over after the last option fail the set too.
    return in.atEnd();
}

// Payloads are read into one block per thread; a block grown past this
// is given back after use.
const size_t theKeptPayload = 1 << 20;

// ---- text form -----------------------------------------------------------------

bool
isSpace(int c)
{
    // Spelled out rather than left to isspace, so the locale has no say, and a negative
    // end-of-input code simply gives false.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int
hexDigit(int c)
{
    // Both cases are accepted, though appendHex writes lower case. Other characters and the end of
    // input give -1.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Tokens of the text form, read straight from the stream.
class ut_Lexer
{
public:
    // The lexer keeps no buffer and looks one byte ahead through the stream, so after a set the
    // stream stands right behind it and further data can follow.
    explicit ut_Lexer(UT_IStream &is) : myIs(is) {}

    void skipSpace()
    {
        while (isSpace(myIs.peek()))
            myIs.getc();
    }
    int peek()
    {
        skipSpace();
        return myIs.peek();
    }
    bool expect(char c)
    {
        skipSpace();
        return myIs.getc() == (unsigned char)c;
    }
    // A bare word: up to white space or punctuation, at most 64 bytes.
    bool word(std::string &w)
    {
        skipSpace();
        w.clear();
        for (;;)
        {
            int c = myIs.peek();
            // strchr also matches the terminating NUL of its list, so a NUL byte ends a word as
            // well. The ending character stays in the stream for the next token.
            if (c < 0 || isSpace(c) || std::strchr("(),{}\"", c))
                break;
            // The type words and the numbers that saving writes are far shorter than 64 bytes, so
            // this just bounds what malformed input can gather.
            if (w.size() >= 64)
                return false;
            w += (char)myIs.getc();
        }
        return !w.empty();
    }
    // A quoted text or the word null.
    bool text(std::string &t, bool &isNull)
    {
        isNull = false;
        t.clear();
        if (peek() != '"')
        {
            std::string w;
            // The assignment inside the condition sets isNull once the word has matched, and its
            // value true becomes the result.
            return word(w) && w == "null" && (isNull = true);
        }
        myIs.getc();
        for (;;)
        {
            int c = myIs.getc();
            // Both the end of input and a NUL byte leave the text unfinished.
            if (c <= 0)
                return false;
            if (c == '"')
                return true;
            if (c == '\\')
            {
                c = myIs.getc();
                // These are the escapes appendQuoted writes. An unknown one, or the end of input
                // after the backslash, fails the text.
                switch (c)
                {
                    case '"': case '\\': break;
                    case 'n': c = '\n'; break;
                    case 't': c = '\t'; break;
                    case 'r': c = '\r'; break;
                    case 'x':
                    {
                        int hi = hexDigit(myIs.getc());
                        int lo = hexDigit(myIs.getc());
                        // \x00 is refused because the text ends up as a C string. For \x1b, hi is
                        // 1 and lo is 11, giving 27.
                        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                            return false;
                        c = hi * 16 + lo;
                        break;
                    }
                    default: return false;
                }
            }
            if (t.size() >= theMaxPayload)
                return false;
            t += (char)c;
        }
    }

private:
    UT_IStream &myIs;
};

bool
parseHexBits(const std::string &w, int digits, uint64 &bits)
{
    // The width must match exactly, so a float's 8 digits are not taken for a double's 16. A false
    // result sends the caller on to the decimal form.
    if ((int)w.size() != digits + 1 || w[0] != '#')
        return false;
    bits = 0;
    for (int i = 1; i <= digits; ++i)
    {
        int d = hexDigit(w[i]);
        if (d < 0)
            return false;
        bits = (bits << 4) | (uint64)d;
    }
    return true;
}

// The whole word as one number, whatever the locale.
template <typename T>
bool
fullNumber(const std::string &w, T &v)
{
    const char *end = w.data() + w.size();
    // from_chars stops at the first character it cannot use, so the pointer test is what rejects
    // 12abc. Numbers out of the type's range are reported through ec.
    auto r = std::from_chars(w.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

bool
parseDouble(const std::string &w, fpreal64 &v)
{
    uint64 bits;
    // A decimal number cannot begin with #, so trying the bit pattern first takes nothing away
    // from the ordinary form.
    if (parseHexBits(w, 16, bits))
    {
        std::memcpy(&v, &bits, sizeof(v));
        return true;
    }
    return fullNumber(w, v);
}

bool
parseFloat(const std::string &w, fpreal32 &v)
{
    uint64 bits;
    if (parseHexBits(w, 8, bits))
    {
        uint32 b = (uint32)bits;
        std::memcpy(&v, &b, sizeof(v));
        return true;
    }
    return fullNumber(w, v);
}

// "(a, b, c)"
bool
parseRow(ut_Lexer &lex, fpreal32 *v, int n)
{
    if (!lex.expect('('))
        return false;
    std::string w;
    for (int i = 0; i < n; ++i)
    {
        // The comma is asked for from the second number on, and the count must be exact: too few
        // or too many fail at the next expected character.
        if ((i && !lex.expect(',')) || !lex.word(w) || !parseFloat(w, v[i]))
            return false;
    }
    return lex.expect(')');
}

UT_OptionEntry *
readTextValue(ut_Lexer &lex, UT_OptionType type)
{
    // On failure the result is null and the stream stands somewhere inside the value, so the
    // caller must give up the whole set. On success the caller owns the entry.
    std::string w;
    switch (type)
    {
        case UT_OPTION_INT:
        {
            int64 v;
            if (!lex.word(w) || !fullNumber(w, v))
                return nullptr;
            return new UT_OptionInt(v);
        }
        case UT_OPTION_BOOL:
            if (!lex.word(w) || (w != "true" && w != "false"))
                return nullptr;
            return new UT_OptionBool(w == "true");
        case UT_OPTION_FPREAL:
        {
            fpreal64 v;
            if (!lex.word(w) || !parseDouble(w, v))
                return nullptr;
            return new UT_OptionFpreal(v);
        }
        case UT_OPTION_STRING:
        {
            bool isNull;
            if (!lex.text(w, isNull))
                return nullptr;
            return new UT_OptionString(isNull ? nullptr : w.c_str());
        }
        default: break;
    }
    int rows, cols;
    floatShape(type, rows, cols);
    if (!rows)
        return nullptr;
    fpreal32 v[16];
    // The nesting mirrors appendValue: a single row stands alone, while several rows sit inside an
    // outer pair of parentheses.
    if (rows == 1)
    {
        if (!parseRow(lex, v, cols))
            return nullptr;
    }
    else
    {
        if (!lex.expect('('))
            return nullptr;
        for (int r = 0; r < rows; ++r)
        {
            if ((r && !lex.expect(',')) || !parseRow(lex, v + r * cols, cols))
                return nullptr;
        }
        if (!lex.expect(')'))
            return nullptr;
    }
    return newFloatEntry(type, v);
}

bool
loadText(UT_IStream &is, UT_Options &opts, std::string &name, bool &nameNull)
{
    ut_Lexer lex(is);
    std::string w;
    // The header is the word options, the set's name or null, and an opening brace. opts may be
    // partly filled when a later step fails, so callers pass a temporary set.
    if (!lex.word(w) || w != "options" || !lex.text(name, nameNull) || !lex.expect('{'))
        return false;
    std::string optName;
    for (;;)
    {
        int c = lex.peek();
        if (c == '}')
        {
            // The line break that save writes after the brace.
            is.getc();
            // Taking this one line break lets the next set in the stream start at its first byte.
            if (is.peek() == '\n')
                is.getc();
            return true;
        }
        bool isNull;
        // Demanding a quote keeps out the bare word null, which lex.text would accept but which
        // cannot name an option. A repeated name fails the set, as in the binary form.
        if (c != '"' || !lex.text(optName, isNull) || opts.hasOption(optName.c_str()) ||
            !lex.word(w))
            return false;
        // The position of the word in theTypeWords is the type code; running past the end means an
        // unknown word.
        int type = 0;
        while (type < UT_OPTION_NUM_TYPES && w != theTypeWords[type])
            ++type;
        if (type == UT_OPTION_NUM_TYPES)
            return false;
        UT_OptionEntry *e = readTextValue(lex, (UT_OptionType)type);
        if (!e)
            return false;
        // The set takes ownership of e.
        opts.setOptionEntry(optName.c_str(), e);
    }
}

// ---- typed reads ------------------------------------------------------------------

int64
toInt(fpreal64 v)
{
    // NaN is the one value that differs from itself, and converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    // The constant is 2^63, the first double too large for int64. INT64_MAX itself has no exact
    // double, so the test uses >= and the cast is never given a value it cannot hold. What remains
    // is cut toward zero: -2.7 gives -2.
    if (v >= 9.2233720368547758e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return (int64)v;
}

// The value of an entry of type A or of its twin B (same storage type).
template <typename A, typename B>
typename A::value_type
readEither(const UT_OptionEntry *e)
{
    // The stored type is tested before the cast because A and B are distinct classes even though
    // they hold the same value type. A missing option or another type gives a default-constructed
    // value.
    if (e && e->getType() == A::theType)
        return static_cast<const A *>(e)->getValue();
    if (e && e->getType() == B::theType)
        return static_cast<const B *>(e)->getValue();
    return typename A::value_type();
}

} // namespace

// ---- the set ------------------------------------------------------------------------

// A frozen copy shared by sets: a set of its own that nothing changes,
// and its saved options after the set name (what load compares).
struct UT_Options::Shared
{
    // Starts at 1 for the snapshot pointer of the set it was made from; each set that shares the
    // copy adds one. With two copies taken of one source the count is 3.
    std::atomic<int> myRefs{1};
    // Owns the slots, names and entries that the sharing sets merely point at. Changing it would
    // change all of them.
    UT_Options mySet;
    // Begins with the option count. It stays empty when the options could not be saved, and then
    // matches no payload.
    std::string mySaved;
};

// An empty set owns no memory. At most one of myCount and myRetired is above zero: a cleared set
// keeps its former slots as retired, and adding an option frees those entries first.
UT_Options::UT_Options()
    : mySlots(nullptr), myIndex(nullptr), myCount(0), myCapacity(0), myRetired(0), myIndexMask(0),
      myShared(nullptr), mySnapshot(nullptr)
{
}

// Delegating to the empty constructor gives copyFrom the empty set it needs, as it overwrites the
// slot pointer without freeing anything.
UT_Options::UT_Options(const UT_Options &src) : UT_Options()
{
    copyFrom(src);
}

UT_Options::~UT_Options()
{
    freeAll();
}

UT_Options &
UT_Options::operator=(const UT_Options &src)
{
    if (this == &src)
        return *this;
    // The copy is complete before this set changes, and the old contents are freed with the
    // temporary on return.
    UT_Options copy(src);
    swapContents(copy);
    optionChanged(nullptr);
    return *this;
}

// Called after a change with the option's name, or with null when the set as a whole may have
// changed. It does nothing here.
void
UT_Options::optionChanged(const char *)
{
}

void
UT_Options::dropSnapshot()
{
    // The exchange hands the pointer to a single caller, so this set's reference is dropped once.
    // Sets that still share the copy keep it alive.
    Shared *s = mySnapshot.exchange(nullptr, std::memory_order_acq_rel);
    if (s && s->myRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete s;
}

void
UT_Options::releaseShared()
{
    // Requires myShared to be set. The slots belong to the shared copy, so the pointers are
    // forgotten rather than freed, and the copy goes with its last holder.
    Shared *s = myShared;
    myShared = nullptr;
    mySlots = nullptr;
    myCount = myCapacity = 0;
    if (s->myRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete s;
}

void
UT_Options::beginChange()
{
    // The snapshot shows the contents before the change, so later copies must not be made from it.
    // Sets already sharing it are not affected.
    if (mySnapshot.load(std::memory_order_relaxed))
        dropSnapshot();
    if (!myShared)
        return;
    Shared *s = myShared;
    UT_Options own;
    // A count of 1 means no other set holds the copy. The acquire load pairs with the releasing
    // decrements, so what earlier holders did is finished before the slots are taken over.
    if (s->myRefs.load(std::memory_order_acquire) == 1)
    {
        // The last holder takes the copy itself: names and entries stay
        // where they are (a name passed in may be one of them).
        myShared = nullptr;
        // These pointers alias the slots that own is about to take. Left in place, they would be
        // swapped into own below and freed a second time.
        mySlots = nullptr;
        myCount = myCapacity = 0;
        own.swapContents(s->mySet);
        delete s;
    }
    else
    {
        // The copy is made while this set still holds its reference, as the shared slots could be
        // deleted once that is gone.
        own.copyOwned(s->mySet);
        releaseShared();
    }
    // Slot numbers are the same before and after, because both branches keep the order. setValueAt
    // and removeOption rely on that.
    swapContents(own);
}

void
UT_Options::freeAll()
{
    if (mySnapshot.load(std::memory_order_relaxed))
        dropSnapshot();
    if (myShared)
    {
        releaseShared();
        return;
    }
    // Live and retired slots occupy the same array and one of the two counts is zero, so the
    // larger is the number of slots to free.
    const int held = std::max(myCount, myRetired);
    for (int i = 0; i < held; ++i)
    {
        delete mySlots[i].myEntry;
        freeName(mySlots[i].myName);
    }
    // The block goes after the names, because freeName needs it allocated to tell which names lie
    // inside it.
    std::free(mySlots);
    std::free(myIndex);
    mySlots = nullptr;
    myIndex = nullptr;
    myCount = myCapacity = myRetired = 0;
    myIndexMask = 0;
}

void
UT_Options::dropRetired()
{
    // The slot array and its capacity stay, so the options added next can fill them.
    for (int i = 0; i < myRetired; ++i)
    {
        delete mySlots[i].myEntry;
        freeName(mySlots[i].myName);
    }
    myRetired = 0;
}

bool
UT_Options::reuseRetired(const UT_Options &src)
{
    // The kept slots are of use just when they match the source in number, order and name. A false
    // result leaves them marked as retired, so that the caller's freeAll still frees them.
    if (myCount || myRetired != src.myCount || myShared)
        return false;
    for (int i = 0; i < myRetired; ++i)
    {
        const Slot &a = mySlots[i], &b = src.mySlots[i];
        // Hash and length are compared first, so memcmp runs on names of equal length, nearly
        // always equal ones.
        if (a.myHash != b.myHash || a.myLength != b.myLength ||
            std::memcmp(a.myName, b.myName, a.myLength) != 0)
            return false;
    }
    for (int i = 0; i < myRetired; ++i)
    {
        Slot &a = mySlots[i];
        const UT_OptionEntry &e = *src.mySlots[i].myEntry;
        // With the same type the value is set inside the existing entry and nothing is allocated;
        // another type needs a new entry.
        if (a.myEntry->getType() == e.getType())
            assignEntry(*a.myEntry, e);
        else if (UT_OptionEntry *copy = e.clone())
        {
            delete a.myEntry;
            a.myEntry = copy;
        }
        else
            return false;
    }
    // The slots become live again. clear freed the index, so a set of more than theLinearLimit
    // options needs a new one.
    myCount = myRetired;
    myRetired = 0;
    if (myCount > theLinearLimit)
        rebuildIndex();
    return true;
}

void
UT_Options::swapContents(UT_Options &other)
{
    // A frozen copy was of the contents before.
    if (mySnapshot.load(std::memory_order_relaxed))
        dropSnapshot();
    // Both sets get new contents, so the snapshot of the other one is out of date as well.
    if (other.mySnapshot.load(std::memory_order_relaxed))
        other.dropSnapshot();
    // Ownership moves with the pointers. Slots, names and entries stay at their addresses and then
    // belong to the other set, and no notification is sent from here.
    std::swap(myShared, other.myShared);
    std::swap(mySlots, other.mySlots);
    std::swap(myIndex, other.myIndex);
    std::swap(myCount, other.myCount);
    std::swap(myCapacity, other.myCapacity);
    std::swap(myRetired, other.myRetired);
    std::swap(myIndexMask, other.myIndexMask);
}

bool
UT_Options::inSlotBlock(const char *name) const
{
    // Only names that copyOwned put behind the slots lie in their block
    // (a shared set frees no names of its own).
    const uintptr_t at = (uintptr_t)name, block = (uintptr_t)mySlots;
    // A name with a block of its own cannot lie inside the slot block, so the address tells who
    // frees it. The usable size may exceed the size asked for, which does no harm to this test.
    return mySlots && at >= block && at < block + malloc_usable_size(mySlots);
}

void
UT_Options::freeName(char *name)
{
    // Names a copy made lie behind the slots, freed with them.
    if (!inSlotBlock(name))
        std::free(name);
}

void
UT_Options::copyFrom(const UT_Options &src)
{
    // This set must be empty and own nothing, since its slot pointer is about to be replaced.
    if (!src.myCount)
        return;
    Shared *s = src.myShared;
    if (!s && src.myCount <= theLinearLimit)
    {
        // The source's frozen copy, made by the first copy of it; a copy
        // made at the same time on another thread gives way.
        s = src.mySnapshot.load(std::memory_order_acquire);
        if (!s)
        {
            // The source may have separately allocated names and spare capacity; copyOwned gives
            // the frozen copy slots of its own that later changes to the source cannot reach.
            Shared *made = new Shared;
            made->mySet.copyOwned(src);
            std::string saved;
            // The first 12 bytes are the magic, the payload size and the null marker of the set
            // name, 4 bytes each. What follows depends on the options alone, so it can be compared
            // whatever name a set is saved under.
            if (made->mySet.appendSaved(nullptr, saved))
                made->mySaved.assign(saved, 12, std::string::npos);
            Shared *expected = nullptr;
            // On failure expected receives the snapshot another thread stored first, and this
            // thread uses that one.
            if (src.mySnapshot.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
                s = made;
            else
            {
                delete made;
                s = expected;
            }
        }
    }
    if (!s)
    {
        copyOwned(src);
        return;
    }
    // Relaxed order is enough for the increment because src holds a reference for as long as it is
    // being copied.
    s->myRefs.fetch_add(1, std::memory_order_relaxed);
    myShared = s;
    // The slots are borrowed, not owned. The capacity equals the count, but it is not used to add
    // options until beginChange has replaced the slots.
    mySlots = s->mySet.mySlots;
    myCount = myCapacity = s->mySet.myCount;
}

void
UT_Options::copyOwned(const UT_Options &src)
{
    if (!src.myCount)
        return;
    // The slots and their names go in one block: a copy of defaults is
    // made for every item.
    const size_t slots = sizeof(Slot) * (size_t)src.myCount;
    size_t bytes = slots;
    for (int i = 0; i < src.myCount; ++i)
        bytes += src.mySlots[i].myLength + 1;
    char *block = (char *)std::malloc(bytes);
    mySlots = (Slot *)block;
    // There is no room to spare, so the first option added makes findOrAddSlot move the slots and
    // give the names separate blocks.
    myCapacity = src.myCount;
    char *name = block + slots;
    for (int i = 0; i < src.myCount; ++i)
    {
        const Slot &s = src.mySlots[i];
        UT_OptionEntry *e = s.myEntry->clone();
        // The extra byte copies the terminating NUL, which getOptionName's callers rely on.
        std::memcpy(name, s.myName, s.myLength + 1);
        mySlots[myCount++] = {name, e, s.myHash, s.myLength};
        name += s.myLength + 1;
    }
    if (myCount > theLinearLimit)
        rebuildIndex();
}

void
UT_Options::clear()
{
    // Clearing an empty set is no change, so nobody is notified.
    if (!myCount)
        return;
    if (mySnapshot.load(std::memory_order_relaxed))
        dropSnapshot();
    if (myShared)
    {
        // Slots borrowed from a shared copy cannot be kept for reuse, so they are simply let go.
        releaseShared();
        optionChanged(nullptr);
        return;
    }
    // The slots stay for a merge of the same names (reuseRetired).
    std::free(myIndex);
    // The index must go now: findOrAddSlot searches before it drops the retired slots, and an old
    // index would still lead it to them.
    myIndex = nullptr;
    myIndexMask = 0;
    myRetired = myCount;
    myCount = 0;
    optionChanged(nullptr);
}

void
UT_Options::merge(const UT_Options &src)
{
    // Merging a set into itself or merging an empty set changes nothing and sends no notification.
    if (this == &src || !src.myCount)
        return;
    beginChange();
    if (!myCount)
    {
        // Into an empty set: the slots a clear kept take the values when
        // their names are the same; otherwise they are copied with their
        // hashes.
        if (!reuseRetired(src))
        {
            // This also frees the retired slots, which copyFrom would otherwise lose track of.
            freeAll();
            copyFrom(src);
        }
        optionChanged(nullptr);
        return;
    }
    for (int i = 0; i < src.myCount; ++i)
    {
        // The clone is made before the slot, so that a failed one leaves no slot without an entry.
        UT_OptionEntry *e = src.mySlots[i].myEntry->clone();
        if (!e)
            continue;
        // An option that exists already keeps its place and takes the new value, whatever its type
        // was; a new one goes to the end.
        int slot = findOrAddSlot(src.mySlots[i].myName);
        delete mySlots[slot].myEntry;
        mySlots[slot].myEntry = e;
    }
    optionChanged(nullptr);
}

// FNV-1a over the name's bytes; also measures it.
uint32
UT_Options::hashName(const char *name, uint32 &length)
{
    // name must not be null, and the measured length leaves out the NUL. The cast to unsigned char
    // gives the same hash whether or not plain char is signed.
    uint32 h = 2166136261u;
    const char *p = name;
    for (; *p; ++p)
        h = (h ^ (unsigned char)*p) * 16777619u;
    length = (uint32)(p - name);
    return h;
}

int
UT_Options::findSlot(const char *name) const
{
    // A null name is never found. The empty test also spares hashing the name.
    if (!name || !myCount)
        return -1;
    uint32 len;
    uint32 h = hashName(name, len);
    return findSlot(name, h, len);
}

int
UT_Options::findSlot(const char *name, uint32 hash, uint32 length) const
{
    // Without an index the slots are scanned, with the stored hash ruling out nearly all
    // mismatches before any bytes are compared.
    if (!myIndex)
    {
        for (int i = 0; i < myCount; ++i)
        {
            const Slot &s = mySlots[i];
            if (s.myHash == hash && s.myLength == length &&
                UTsameBytes(s.myName, name, length))
                return i;
        }
        return -1;
    }
    // Linear probing: a taken place leads to the next one, wrapping round at the end. The table is
    // at most half full, so the search is sure to meet a free place and stop.
    for (uint32 j = hash & myIndexMask;; j = (j + 1) & myIndexMask)
    {
        int i = myIndex[j];
        if (i < 0)
            return -1;
        const Slot &s = mySlots[i];
        if (s.myHash == hash && s.myLength == length &&
            UTsameBytes(s.myName, name, length))
            return i;
    }
}

void
UT_Options::addToIndex(int slot)
{
    // The slot goes to the first free place from its hash onward, the path findSlot follows. The
    // name must not be in the table yet, and a free place must exist.
    uint32 j = mySlots[slot].myHash & myIndexMask;
    while (myIndex[j] >= 0)
        j = (j + 1) & myIndexMask;
    myIndex[j] = slot;
}

// A table at most half full.
void
UT_Options::rebuildIndex()
{
    // Sizes are powers of two so that hash & mask can replace a remainder. Nine options get 32
    // places, and 17 need at least 34 and so get 64.
    uint32 size = 32;
    while (size < (uint32)myCount * 2)
        size *= 2;
    std::free(myIndex);
    myIndex = (int32 *)std::malloc(sizeof(int32) * size);
    // Setting every byte to 0xFF makes each int32 -1, the mark of a free place.
    std::memset(myIndex, 0xFF, sizeof(int32) * size);
    myIndexMask = size - 1;
    for (int i = 0; i < myCount; ++i)
        addToIndex(i);
}

int
UT_Options::findOrAddSlot(const char *name)
{
    if (!name)
        return -1;
    // The set is made its own even when the name exists already, because callers go on to change
    // the slot that is returned.
    beginChange();
    uint32 len;
    uint32 h = hashName(name, len);
    int i = findSlot(name, h, len);
    if (i >= 0)
        return i;
    // The search came up empty, so the slots kept by clear are freed before their array is filled
    // again.
    if (myRetired)
        dropRetired();
    if (myCount == myCapacity)
    {
        // The minimum is 8 and growth doubles: a copy with 5 options goes to 8 and one with 9 goes
        // to 18.
        int cap = myCapacity < 8 ? 8 : myCapacity * 2;
        // Names behind the slots (a copy's) get blocks of their own first,
        // as the slots move.
        Slot *grown = (Slot *)std::malloc(sizeof(Slot) * (size_t)cap);
        for (int k = 0; k < myCount; ++k)
        {
            grown[k] = mySlots[k];
            // Names with blocks of their own just move along as pointers.
            if (inSlotBlock(mySlots[k].myName))
            {
                grown[k].myName = (char *)std::malloc(mySlots[k].myLength + 1);
                std::memcpy(grown[k].myName, mySlots[k].myName, mySlots[k].myLength + 1);
            }
        }
        std::free(mySlots);
        mySlots = grown;
        myCapacity = cap;
    }
    char *copy = (char *)std::malloc(len + 1);
    std::memcpy(copy, name, len + 1);
    i = myCount++;
    // A new slot starts with a null entry. The getters assume there is one, so the caller must
    // supply it or take the slot away again before returning.
    mySlots[i] = {copy, nullptr, h, len};
    // The new slot joins the index while the table stays at most half full. With 32 places the
    // 17th option fails the test (34 > 32) and causes a rebuild; the ninth option builds the first
    // index.
    if (myIndex && (uint32)myCount * 2 <= myIndexMask + 1)
        addToIndex(i);
    else if (myCount > theLinearLimit)
        rebuildIndex();
    return i;
}

void
UT_Options::removeLastSlot()
{
    // Undoes findOrAddSlot when no entry could be made for the new slot.
    Slot &s = mySlots[myCount - 1];
    delete s.myEntry;
    freeName(s.myName);
    --myCount;
    if (myIndex)
        rebuildIndex();
}

bool
UT_Options::removeOption(const char *name)
{
    // The search comes before beginChange, so asking for a name that is not there leaves a shared
    // set shared.
    const int slot = findSlot(name);
    if (slot < 0)
        return false;
    beginChange();
    delete mySlots[slot].myEntry;
    freeName(mySlots[slot].myName);
    // Moving the later slots down keeps the order of the options, but their numbers drop by one.
    // Slot numbers kept outside may then be out of date, which hintedSlot checks for.
    for (int i = slot + 1; i < myCount; ++i)
        mySlots[i - 1] = mySlots[i];
    --myCount;
    // The index holds slot numbers, which have just shifted, so it is built anew.
    if (myIndex)
        rebuildIndex();
    return true;
}

template <typename IMPL, typename V>
void
UT_Options::setValue(const char *name, const V &value)
{
    int i = findOrAddSlot(name);
    if (i < 0)
        return;
    setValueAt<IMPL>(i, value);
}

template <typename IMPL, typename V>
void
UT_Options::setValueAt(int i, const V &value)
{
    // Needed for callers that come with a hint and have skipped findOrAddSlot; after findOrAddSlot
    // it finds nothing left to do.
    beginChange();
    // Taken after beginChange, which may have replaced the whole slot array.
    UT_OptionEntry *&entry = mySlots[i].myEntry;
    if (entry && entry->getType() == IMPL::theType)
        static_cast<IMPL *>(entry)->setValue(value);
    else
    {
        // The new entry is built before the old one is deleted, because value may refer to
        // something inside the old one.
        UT_OptionEntry *e = new IMPL(value);
        if (!e)
        {
            // A null entry means the slot was added for this call, so it is taken out again. An
            // option that existed keeps its old value.
            if (!entry)
                removeLastSlot();
            return;
        }
        delete entry;
        entry = e;
    }
    // The set's own copy of the name is passed on, not the caller's pointer.
    optionChanged(mySlots[i].myName);
}

// The setter decides the stored type: an option of another type is replaced, not converted, so
// setOptionI on a float option turns it into an integer.
void UT_Options::setOptionI(const char *n, int64 v) { setValue<UT_OptionInt>(n, v); }
void UT_Options::setOptionB(const char *n, bool v) { setValue<UT_OptionBool>(n, v); }
void UT_Options::setOptionF(const char *n, fpreal64 v) { setValue<UT_OptionFpreal>(n, v); }
// A null v is stored as a null text, distinct from the empty one.
void UT_Options::setOptionS(const char *n, const char *v) { setValue<UT_OptionString>(n, v); }
void UT_Options::setOptionV2(const char *n, const UT_Vector2 &v) { setValue<UT_OptionVector2>(n, v); }
void UT_Options::setOptionV3(const char *n, const UT_Vector3 &v) { setValue<UT_OptionVector3>(n, v); }
void UT_Options::setOptionV4(const char *n, const UT_Vector4 &v) { setValue<UT_OptionVector4>(n, v); }
void UT_Options::setOptionQ(const char *n, const UT_Quaternion &v) { setValue<UT_OptionQuaternion>(n, v); }

int
UT_Options::hintedSlot(const char *n, int &slotHint)
{
    // The hint is the slot number from an earlier call, checked by name, so a stale or negative
    // one costs a search and cannot hit the wrong option. With slots moved down by a removal, hint
    // 3 may name another option and is then looked up again.
    if (!n || slotHint < 0 || slotHint >= myCount || std::strcmp(mySlots[slotHint].myName, n) != 0)
        slotHint = findOrAddSlot(n);
    return slotHint;
}

void
UT_Options::setOptionV3(const char *n, const UT_Vector3 &v, int &slotHint)
{
    // The hint is negative here only for a null name, which sets nothing.
    if (hintedSlot(n, slotHint) >= 0)
        setValueAt<UT_OptionVector3>(slotHint, v);
}

void
UT_Options::setOptionQ(const char *n, const UT_Quaternion &v, int &slotHint)
{
    if (hintedSlot(n, slotHint) >= 0)
        setValueAt<UT_OptionQuaternion>(slotHint, v);
}

void
UT_Options::setOptionM3(const char *n, const UT_Matrix3 &v, int &slotHint)
{
    if (hintedSlot(n, slotHint) >= 0)
        setValueAt<UT_OptionMatrix3>(slotHint, v);
}

void
UT_Options::setOptionF(const char *n, fpreal64 v, int &slotHint)
{
    if (hintedSlot(n, slotHint) >= 0)
        setValueAt<UT_OptionFpreal>(slotHint, v);
}

void UT_Options::setOptionM3(const char *n, const UT_Matrix3 &v) { setValue<UT_OptionMatrix3>(n, v); }
void UT_Options::setOptionM4(const char *n, const UT_Matrix4 &v) { setValue<UT_OptionMatrix4>(n, v); }
void UT_Options::setOptionUV(const char *n, const UT_Vector2 &v) { setValue<UT_OptionUV>(n, v); }
void UT_Options::setOptionUVW(const char *n, const UT_Vector3 &v) { setValue<UT_OptionUVW>(n, v); }

void
UT_Options::setOptionEntry(const char *name, UT_OptionEntry *entry)
{
    // The set takes ownership of entry in every case: it is stored, or deleted when the name is
    // null.
    if (!entry)
        return;
    // An entry of the shared copy stays with it.
    for (int k = 0; myShared && k < myCount; ++k)
        if (mySlots[k].myEntry == entry)
        {
            // Otherwise the same entry would be owned by two sets and freed by both.
            entry = entry->clone();
            break;
        }
    // (findOrAddSlot makes the set its own)
    int i = findOrAddSlot(name);
    if (i < 0)
    {
        delete entry;
        return;
    }
    // Handing an option its own entry back must not delete it first.
    if (mySlots[i].myEntry != entry)
    {
        delete mySlots[i].myEntry;
        mySlots[i].myEntry = entry;
    }
    optionChanged(mySlots[i].myName);
}

const char *
UT_Options::getOptionName(int i) const
{
    // Numbers follow the order in which options were added. The pointer belongs to the set and may
    // be lost with the next change to it.
    return i >= 0 && i < myCount ? mySlots[i].myName : nullptr;
}

UT_OptionType
UT_Options::getOptionType(int i) const
{
    // An invalid number gives UT_OPTION_INVALID, which matches no stored type.
    return i >= 0 && i < myCount ? mySlots[i].myEntry->getType() : UT_OPTION_INVALID;
}

const UT_OptionEntry *
UT_Options::getOptionEntry(int i) const
{
    return i >= 0 && i < myCount ? mySlots[i].myEntry : nullptr;
}

UT_OptionType
UT_Options::getOptionType(const char *name) const
{
    int i = findSlot(name);
    return i >= 0 ? mySlots[i].myEntry->getType() : UT_OPTION_INVALID;
}

const UT_OptionEntry *
UT_Options::getOptionEntry(const char *name) const
{
    // Null means there is no such option. The entry still belongs to the set and may be shared
    // with others, so it is handed out as const.
    int i = findSlot(name);
    return i >= 0 ? mySlots[i].myEntry : nullptr;
}

int64
UT_Options::getOptionI(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    // A missing option is folded into the invalid type, so it takes the same path as a type that
    // does not convert and reads as 0.
    switch (e ? e->getType() : UT_OPTION_INVALID)
    {
        case UT_OPTION_INT: return static_cast<const UT_OptionInt *>(e)->getValue();
        case UT_OPTION_BOOL: return static_cast<const UT_OptionBool *>(e)->getValue() ? 1 : 0;
        case UT_OPTION_FPREAL: return toInt(static_cast<const UT_OptionFpreal *>(e)->getValue());
        default: return 0;
    }
}

bool
UT_Options::getOptionB(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    // Numbers count as true when not zero, which includes NaN. A string is not interpreted and
    // gives false.
    switch (e ? e->getType() : UT_OPTION_INVALID)
    {
        case UT_OPTION_INT: return static_cast<const UT_OptionInt *>(e)->getValue() != 0;
        case UT_OPTION_BOOL: return static_cast<const UT_OptionBool *>(e)->getValue();
        case UT_OPTION_FPREAL: return static_cast<const UT_OptionFpreal *>(e)->getValue() != 0;
        default: return false;
    }
}

fpreal64
UT_Options::getOptionF(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    switch (e ? e->getType() : UT_OPTION_INVALID)
    {
        // Integers beyond 2^53 may be rounded to the nearest double.
        case UT_OPTION_INT: return (fpreal64)static_cast<const UT_OptionInt *>(e)->getValue();
        case UT_OPTION_BOOL: return static_cast<const UT_OptionBool *>(e)->getValue() ? 1 : 0;
        case UT_OPTION_FPREAL: return static_cast<const UT_OptionFpreal *>(e)->getValue();
        default: return 0;
    }
}

bool
UT_Options::getOptionS(const char *name, UT_String &value) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    // A missing or non-string option gives the empty text and false. A null text gives a null
    // value and true, so callers can tell the two apart.
    if (!e || e->getType() != UT_OPTION_STRING)
    {
        value.harden("");
        return false;
    }
    const char *s = static_cast<const UT_OptionString *>(e)->getValue().buffer();
    if (s)
        value.harden(s);
    else
        value = UT_String();
    return true;
}

UT_Vector2
UT_Options::getOptionV2(const char *name) const
{
    // The first type is the one asked for and the second its twin, so a value stored as uv also
    // reads as a 2-vector. getOptionUV reads the other way round.
    return readEither<UT_OptionVector2, UT_OptionUV>(getOptionEntry(name));
}

UT_Vector3
UT_Options::getOptionV3(const char *name) const
{
    return readEither<UT_OptionVector3, UT_OptionUVW>(getOptionEntry(name));
}

UT_Vector2
UT_Options::getOptionUV(const char *name) const
{
    return readEither<UT_OptionUV, UT_OptionVector2>(getOptionEntry(name));
}

UT_Vector3
UT_Options::getOptionUVW(const char *name) const
{
    return readEither<UT_OptionUVW, UT_OptionVector3>(getOptionEntry(name));
}

UT_Vector4
UT_Options::getOptionV4(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    if (e && e->getType() == UT_OPTION_VECTOR4)
        return static_cast<const UT_OptionVector4 *>(e)->getValue();
    // The four quaternion floats are taken over in their stored order; getOptionQ does the
    // reverse, so either read returns the same numbers.
    if (e && e->getType() == UT_OPTION_QUATERNION)
        return UT_Vector4(static_cast<const UT_OptionQuaternion *>(e)->getValue().data());
    return UT_Vector4();
}

UT_Quaternion
UT_Options::getOptionQ(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    if (e && e->getType() == UT_OPTION_QUATERNION)
        return static_cast<const UT_OptionQuaternion *>(e)->getValue();
    if (e && e->getType() == UT_OPTION_VECTOR4)
        return UT_Quaternion(static_cast<const UT_OptionVector4 *>(e)->getValue().data());
    return UT_Quaternion();
}

UT_Matrix3
UT_Options::getOptionM3(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    // Matrices have no twin type, and one size is not converted to the other.
    if (e && e->getType() == UT_OPTION_MATRIX3)
        return static_cast<const UT_OptionMatrix3 *>(e)->getValue();
    return UT_Matrix3();
}

UT_Matrix4
UT_Options::getOptionM4(const char *name) const
{
    const UT_OptionEntry *e = getOptionEntry(name);
    if (e && e->getType() == UT_OPTION_MATRIX4)
        return static_cast<const UT_OptionMatrix4 *>(e)->getValue();
    return UT_Matrix4();
}

void
UT_Options::getOptionString(const UT_OptionEntry *entry, UT_String &text)
{
    std::string out;
    // The form for showing: strings come without quotes or escapes and non-finite numbers as
    // words, so the text does not always read back. A null entry gives an empty text.
    if (entry)
        appendValue(out, *entry, false);
    text.harden(out.c_str(), (int)out.size());
}

int64
UT_Options::getMemoryUsage() const
{
    // A cleared set counts as empty: the slots it keeps are freed by the
    // first change that does not reuse them.
    if (!myCount)
        return 0;
    // Capacity is counted, not just the slots in use. Slots of a shared copy count in full for
    // each set that shares them, so adding up several sets can exceed what is really allocated.
    int64 bytes = (int64)sizeof(Slot) * myCapacity;
    if (myIndex)
        bytes += (int64)sizeof(int32) * (myIndexMask + 1);
    for (int i = 0; i < myCount; ++i)
        bytes += mySlots[i].myLength + 1 + mySlots[i].myEntry->getMemoryUsage();
    return bytes;
}

bool
UT_Options::save(const char *name, std::ostream &os, bool binary) const
{
    // The bytes are gathered in one block per thread, kept from set to set
    // (a set of its own while that one is in use).
    static thread_local std::string theOut;
    static thread_local bool theOutInUse = false;
    std::string own;
    // A save that starts while another runs on the same thread finds the block in use and gathers
    // in own instead.
    const bool shared = !theOutInUse;
    std::string &out = shared ? theOut : own;
    // Clearing keeps the capacity, which is what makes the block worth holding on to.
    out.clear();
    struct Release
    {
        bool myShared;
        ~Release()
        {
            // The destructor runs on each way out of save. A save that used its own string must
            // not release the block the outer one is still filling.
            if (!myShared)
                return;
            theOutInUse = false;
            // Swapping with an empty string gives the memory back, which clear would not.
            if (theOut.capacity() > theKeptPayload)
                std::string().swap(theOut);
        }
    } release{shared};
    theOutInUse = true;
    // The form is complete before the stream is touched, so a set that cannot be saved writes
    // nothing.
    if (!appendSaved(name, out, binary))
        return false;
    os.write(out.data(), (std::streamsize)out.size());
    return !os.fail();
}

bool
UT_Options::appendSaved(const char *name, std::string &out, bool binary) const
{
    // out may already hold bytes; the new ones go behind them, and start is where a failure cuts
    // back to.
    const size_t start = out.size();
    if (binary)
    {
        // The header goes first; its payload size is filled in at the end.
        const size_t head = start + 8;
        out.reserve(start + 256);
        out.append((const char *)theMagic, 4);
        put32(out, 0);
        // The payload is the set name, the option count and then, per option, the name's length
        // and bytes, a type byte and the value. One integer option named a in an unnamed set takes
        // 4 + 4 + 5 + 1 + 8 = 22 bytes, 30 with the header.
        bool ok = putText(out, name);
        put32(out, (uint32)myCount);
        for (int i = 0; ok && i < myCount; ++i)
        {
            // A slot's name is measured already.
            put32(out, mySlots[i].myLength);
            out.append(mySlots[i].myName, mySlots[i].myLength);
            put8(out, (uint32)mySlots[i].myEntry->getType());
            ok = ok && putValue(out, *mySlots[i].myEntry);
            // Tested after each option, so a set that is too large stops early instead of being
            // gathered to the end.
            ok = ok && out.size() - head <= theMaxPayload;
        }
        if (!ok || out.size() - head > theMaxPayload)
        {
            // What out held before the call is restored.
            out.resize(start);
            return false;
        }
        // The size leaves out the 8 header bytes and is stored with the highest byte first, as
        // binaryPayloadSize reads it: 300 becomes 00 00 01 2C.
        const uint32 size = (uint32)(out.size() - head);
        for (int b = 0; b < 4; ++b)
            out[start + 4 + b] = (char)(size >> (8 * (3 - b)));
    }
    else
    {
        out += "options ";
        appendQuoted(out, name);
        out += " {\n";
        for (int i = 0; i < myCount; ++i)
        {
            const UT_OptionEntry &e = *mySlots[i].myEntry;
            out += "    ";
            appendQuoted(out, mySlots[i].myName);
            out += ' ';
            // The type word goes before the value because the reader needs it to know which syntax
            // follows.
            out += theTypeWords[e.getType()];
            out += ' ';
            appendValue(out, e, true);
            out += '\n';
        }
        out += "}\n";
    }
    return true;
}

bool
UT_Options::loadInPlace(const char *data, size_t size)
{
    // A shared set that holds these very bytes stays shared.
    if (myShared && size == myShared->mySaved.size() &&
        std::memcmp(data, myShared->mySaved.data(), size) == 0)
        return true;
    ut_Cursor in(data, size);
    const uint32 count = in.get32();
    // Another count, or an empty set, goes back to loadPayload, which then builds a new set.
    if (!in.ok() || !myCount || count != (uint32)myCount)
        return false;
    // First every name, type and value is checked, so that a mismatch or
    // a bad value changes nothing; the names are this set's, so unique.
    ut_Cursor check = in;
    for (int i = 0; i < myCount; ++i)
    {
        // A name equal to a slot's holds no NUL.
        const Slot &slot = mySlots[i];
        // Names must come in slot order. The same options saved in another order are refused here
        // and take the slower path.
        const uint32 len = check.get32();
        const char *text = check.ok() && len == slot.myLength ? check.bytes(len) : nullptr;
        if (!text || !UTsameBytes(text, slot.myName, len))
            return false;
        const uint32 type = check.get8();
        // The type must match because the second pass writes into the existing entries. The null
        // dst makes this a pure check that also moves past the value.
        if (!check.ok() || type != (uint32)slot.myEntry->getType() ||
            !readValueInto(check, (UT_OptionType)type, nullptr))
            return false;
    }
    if (!check.atEnd())
        return false;
    // Called once nothing can fail any more, so a refused payload leaves a shared set shared.
    beginChange();
    for (int i = 0; i < myCount; ++i)
    {
        // Skips the 4 length bytes and the name, which the first pass compared.
        in.bytes(4 + (size_t)mySlots[i].myLength);
        const uint32 type = in.get8();
        // The result is not tested because the same bytes passed the check above.
        readValueInto(in, (UT_OptionType)type, mySlots[i].myEntry);
    }
    return true;
}

bool
UT_Options::loadPayload(const char *name, const char *data, size_t length)
{
    ut_Cursor in(data, length);
    const char *saved = nullptr;
    uint32 savedLength = 0;
    bool savedNull = false;
    bool ok = in.getTextView(saved, savedLength, savedNull);
    // A null name accepts a set saved under any name, while a given one must match exactly and
    // does not match a null saved name.
    if (ok && name &&
        (savedNull || std::strlen(name) != savedLength || !UTsameBytes(name, saved, savedLength)))
        ok = false;
    // Loading over a set of the same names (the usual case: an item
    // that was initialised from its defaults) sets the values in place.
    if (ok && !loadInPlace(data + in.position(), in.remaining()))
    {
        // The attempt above read through a cursor of its own, so in still stands at the option
        // count.
        UT_Options loaded;
        ok = parseBinaryOptions(in, loaded);
        // A payload that fails part-way is dropped with the temporary set, and this one keeps its
        // options.
        if (ok)
            swapContents(loaded);
    }
    if (!ok)
        return false;
    // Sent on success even when the loaded values equal those already held.
    optionChanged(nullptr);
    return true;
}

bool
UT_Options::isSavedBinary(const char *data, size_t size)
{
    uint32 payload;
    // The size must fit exactly, so trailing bytes disqualify the block. This looks at the header
    // alone, and the payload may still fail to load.
    return size >= 8 && binaryPayloadSize((const unsigned char *)data, payload) &&
           (size_t)payload == size - 8;
}

bool
UT_Options::loadBinary(const char *name, const char *data, size_t size)
{
    // The payload is parsed where it lies, without a copy; data must stay in place for the length
    // of the call.
    return isSavedBinary(data, size) && loadPayload(name, data + 8, size - 8);
}

bool
UT_Options::load(const char *name, UT_IStream &is)
{
    if (is.isError())
        return false;
    // Lets sets follow one another in a stream with white space between them.
    while (isSpace(is.peek()))
        is.getc();

    int c = is.peek();
    // Peeking leaves the byte in the stream, since both readers expect to read their form from its
    // start.
    if (c == theMagic[0])
    {
        static thread_local std::string thePayload;
        std::string &payload = thePayload;
        const char *data = nullptr;
        size_t length = 0;
        bool ok = readBinaryPayload(is, payload, data, length) && loadPayload(name, data, length);
        // The block stays with the thread for the next load unless it has grown past
        // theKeptPayload.
        if (payload.capacity() > theKeptPayload)
            std::string().swap(payload);
        return ok;
    }

    UT_Options loaded;
    std::string savedName;
    bool savedNull = false;
    // The test for o turns away other input before any of it is consumed.
    bool ok = c == 'o' && loadText(is, loaded, savedName, savedNull);
    // The name is compared after the whole set has been read, so a set under another name is
    // consumed from the stream although this one does not change.
    if (!ok || (name && (savedNull || savedName != name)))
        return false;

    swapContents(loaded);
    optionChanged(nullptr);
    return true;
}
