/*
 * Implements a string that either owns a heap copy of its text or borrows the caller's pointer,
 * with matching, number, path and word-splitting work built on top. A shallow flag marks borrowed
 * text, and code that edits in place hardens it first. Operations that change the length mostly
 * build the result aside and hand it over through harden or adoptOwned, so arguments pointing into
 * the old text stay readable until then. One glob matcher serves the match methods and
 * patternRename, while dosParse and cshParse rewrite the text around a separator byte and let
 * tokenizeInPlace cut it.
 */
#include "UT_String.h"

#include "UT_OutStreamCheck.h"
#include "UT_StreamReader.h"
#include "UT_StringBinaryIO.h"
#include "UT_WorkArgs.h"
#include "UT_WorkBuffer.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{

// The cast matters: isspace is undefined for negative values other than EOF, and plain char may be
// signed, so bytes from 0x80 up would be out of its range.
inline bool
isSpace(char c)
{
    return ::isspace((unsigned char)c) != 0;
}

inline bool
isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only, whatever the locale, so case-insensitive matching compares bytes above
// 0x7F exactly.
inline char
upperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// Start or end of text, white space, punctuation other than '_', or not printable.
inline bool
isWordBoundary(char c)
{
    unsigned char u = (unsigned char)c;
    // Counting the terminator as a boundary lets findWord test the character after a match without
    // a length check.
    if (c == '\0')
        return true;
    if (::isspace(u))
        return true;
    if (::ispunct(u) && c != '_')
        return true;
    return !::isprint(u);
}

inline bool
isProtected(char c)
{
    return c == '"' || c == '\\';
}

// Copies exactly len bytes, so s need not be terminated there. The caller releases the result with
// free.
char *
dupRange(const char *s, size_t len)
{
    char *d = (char *)::malloc(len + 1);
    ::memcpy(d, s, len);
    d[len] = '\0';
    return d;
}

} // namespace

// ===========================================================================
// Construction, ownership and assignment
// ===========================================================================

UT_String::UT_String(const char *str, int deep, int len) : myFlags(0)
{
    // A negative len means the whole text, and only then does deep count: with deep unset the
    // pointer is borrowed and has to outlive this string. A len of zero or more makes an owned
    // copy whatever deep says.
    if (len < 0)
    {
        if (deep)
            myData = str ? ::strdup(str) : nullptr;
        else
        {
            myData = const_cast<char *>(str);
            myFlags = FLAG_SHALLOW;
        }
        return;
    }
    // Null text with a length given becomes an owned empty string, not a null one.
    if (!str || len == 0)
    {
        myData = (char *)::malloc(1);
        myData[0] = '\0';
        return;
    }
    // strncpy stops reading at the terminator and fills up with zeros, so a text shorter than len
    // is copied whole; the explicit NUL covers a text that is longer.
    myData = (char *)::malloc((size_t)len + 1);
    ::strncpy(myData, str, (size_t)len);
    myData[len] = '\0';
}

// The always-deep flag set here makes later assignments copy instead of borrow. Null text stays
// null.
UT_String::UT_String(UT_AlwaysDeepType, const char *str)
    : myData(str ? ::strdup(str) : nullptr), myFlags(FLAG_ALWAYS_DEEP)
{
}

// Only the always-deep flag is inherited; the assignment then copies or borrows to suit it. A
// plain copy therefore borrows the source's text and is good just as long as that text is.
UT_String::UT_String(const UT_String &src)
    : myData(nullptr), myFlags((uint8)(src.myFlags & FLAG_ALWAYS_DEEP))
{
    *this = src;
}

UT_String::~UT_String()
{
    // Borrowed text belongs to someone else, so free runs on owned text alone.
    if (!(myFlags & FLAG_SHALLOW) && myData)
        ::free(myData);
}

UT_String &
UT_String::operator=(const UT_String &src)
{
    if (&src == this)
        return *this;
    // Same pointer: our own text stays as it is (releasing it first would
    // leave us pointing at freed memory).
    if (src.myData && src.myData == myData)
        return *this;
    if (myFlags & FLAG_ALWAYS_DEEP)
    {
        // Copy before freeing: the source may borrow our text.
        char *copy = src.myData ? ::strdup(src.myData) : nullptr;
        freeData();
        myData = copy;
        myFlags &= (uint8)~FLAG_SHALLOW;
    }
    else
    {
        // The borrowing case: the text remains the source's property, so this string dangles once
        // the source frees or reallocates it.
        freeData();
        myData = src.myData;
        myFlags |= FLAG_SHALLOW;
    }
    return *this;
}

UT_String &
UT_String::operator=(const char *str)
{
    // Assigning our own pointer has to be a no-op, because the release below would free the very
    // text being assigned. The ownership flag stays as it was too.
    if (str == myData)
        return *this;
    if (myFlags & FLAG_ALWAYS_DEEP)
    {
        // The copy is taken before the release, since str may point into the middle of our text.
        char *copy = str ? ::strdup(str) : nullptr;
        freeData();
        myData = copy;
        myFlags &= (uint8)~FLAG_SHALLOW;
    }
    else
    {
        freeData();
        myData = const_cast<char *>(str);
        myFlags |= FLAG_SHALLOW;
    }
    return *this;
}

// Turns borrowed text into an owned copy, which in-place edits need. Text that is already owned is
// left alone, even when it is null; a borrowed null becomes an empty string.
void
UT_String::harden()
{
    if (!(myFlags & FLAG_SHALLOW))
        return;
    myData = ::strdup(myData ? myData : "");
    myFlags &= (uint8)~FLAG_SHALLOW;
}

// A negative len takes the whole text, and null counts as empty. str may point into our own text,
// because the copy is complete before adoptOwned frees the old block.
void
UT_String::harden(const char *str, int len)
{
    const char *s = str ? str : "";
    char *copy;
    if (len < 0)
    {
        // Owned text that already reads the same is kept, which saves a copy and leaves pointers
        // into it valid.
        if (!(myFlags & FLAG_SHALLOW) && myData &&
            (myData == s || ::strcmp(myData, s) == 0))
            return;
        copy = ::strdup(s);
    }
    else
    {
        copy = (char *)::malloc((size_t)len + 1);
        ::strncpy(copy, s, (size_t)len);
        copy[len] = '\0';
    }
    adoptOwned(copy);
}

// Takes over a malloc block and frees the owned text it replaces. The block must not be the
// present text or lie inside it, since that is freed first. The always-deep flag is not touched.
void
UT_String::adoptOwned(char *s)
{
    if (!(myFlags & FLAG_SHALLOW) && myData)
        ::free(myData);
    myData = s;
    myFlags &= (uint8)~FLAG_SHALLOW;
}

// Leaves the shallow flag as it was, so a caller that stores a pointer next sets or clears the
// flag itself.
void
UT_String::freeData()
{
    if (!(myFlags & FLAG_SHALLOW) && myData)
        ::free(myData);
    myData = nullptr;
}

void
UT_String::swap(UT_String &other)
{
    char *d = myData;
    myData = other.myData;
    other.myData = d;

    // Only the shallow bits travel with the pointers. Whether a string is always deep belongs to
    // the object, so that bit stays where it is.
    uint8 mine = myFlags & FLAG_SHALLOW;
    uint8 theirs = other.myFlags & FLAG_SHALLOW;
    myFlags = (uint8)((myFlags & ~FLAG_SHALLOW) | theirs);
    other.myFlags = (uint8)((other.myFlags & ~FLAG_SHALLOW) | mine);

    // An always-deep string may just have received a borrowed pointer, so it takes its own copy
    // here.
    if (myFlags & FLAG_ALWAYS_DEEP)
        harden();
    if (other.myFlags & FLAG_ALWAYS_DEEP)
        other.harden();
}

const UT_String &
UT_String::getEmptyString()
{
    // Made on first use and never freed, so the reference stays good even while other static
    // objects are being destroyed.
    static UT_String *theEmpty = new UT_String(ALWAYS_DEEP, "");
    return *theEmpty;
}

// ===========================================================================
// Queries
// ===========================================================================

bool
UT_String::isInteger(int skipSpaces) const
{
    // Null is refused, but a run of signs is skipped whole and no digit is asked for, so both
    // "--5" and an empty text pass.
    if (!myData)
        return false;
    const char *p = myData;
    if (skipSpaces)
        while (isSpace(*p))
            p++;
    while (*p == '+' || *p == '-')
        p++;
    while (isDigit(*p))
        p++;
    if (skipSpaces)
        while (isSpace(*p))
            p++;
    return *p == '\0';
}

bool
UT_String::isFloat(int skipSpaces, int noDigitResult) const
{
    // Null and empty text are refused outright, while a text of signs alone reaches the test below
    // and gives noDigitResult.
    if (!myData || !*myData)
        return false;
    const char *p = myData;
    if (skipSpaces)
        while (isSpace(*p))
            p++;
    while (*p == '+' || *p == '-')
        p++;
    if (!*p)
        return noDigitResult != 0;

    bool digit = false, point = false, exponent = false;
    // The one place where a sign may stand inside the number: right after the exponent letter, or
    // after another sign there. So "1e-5" passes and "1-5" fails.
    const char *signAt = nullptr;
    for (; *p; ++p)
    {
        char c = *p;
        if (isDigit(c))
            digit = true;
        else if (c == '.')
        {
            // A second point is refused, and so is one after the exponent letter, as in "1e2.5".
            if (point || exponent)
                return false;
            point = true;
        }
        else if (c == 'e' || c == 'E')
        {
            if (exponent)
                return false;
            exponent = true;
            signAt = p + 1;
        }
        else if (c == '+' || c == '-')
        {
            if (p != signAt)
                return false;
            signAt = p + 1;
        }
        else if (c == ' ' || (c >= 9 && c <= 13))
        {
            // Past the leading blanks, white space may only trail: after the first blank nothing
            // but blanks may follow, so "1 2" fails even with skipSpaces set.
            if (!skipSpaces)
                return false;
            for (; *p; ++p)
                if (!(*p == ' ' || (*p >= 9 && *p <= 13)))
                    return false;
            break;
        }
        else
            return false;
    }
    return digit ? true : noDigitResult != 0;
}

int
UT_String::countChar(int c) const
{
    // For 0, strchr would find the terminator and the loop would step past the end of the text, so
    // characters below 1 are refused.
    if (!myData || c < 1)
        return 0;
    int n = 0;
    for (const char *p = myData; (p = ::strchr(p, c)) != nullptr; ++p)
        n++;
    return n;
}

const char *
UT_String::findNonSpace() const
{
    if (!myData)
        return nullptr;
    const char *p = myData;
    while (isSpace(*p))
        p++;
    return *p ? p : nullptr;
}

const char *
UT_String::findWord(const char *word) const
{
    if (!myData || !*myData || !word || !*word)
        return nullptr;
    size_t wl = ::strlen(word);
    for (const char *p = myData; (p = ::strstr(p, word)) != nullptr; ++p)
    {
        // Both sides need a boundary, and '_' is not one: "cat" is found in "a cat." but not in
        // "cat_1". After a failed hit the search moves on by a single character, so overlapping
        // places are tried too.
        if ((p == myData || isWordBoundary(p[-1])) && isWordBoundary(p[wl]))
            return p;
    }
    return nullptr;
}

bool
UT_String::findString(const char *str, bool fullword, bool usewildcards) const
{
    // fullword wins when both options are set, and the wildcard search is case sensitive.
    if (fullword)
        return findWord(str) != nullptr;
    if (usewildcards)
        return contains(str, true);
    if (!myData || !str)
        return false;
    return ::strstr(myData, str) != nullptr;
}

bool
UT_String::contains(const char *pattern, bool caseSensitive) const
{
    if (!pattern)
        pattern = "";
    size_t pl = ::strlen(pattern);
    // The three extra bytes are the two stars and the terminator. The stars let the pattern match
    // anywhere in the text, and patterns of up to 1021 characters fit the stack buffer.
    size_t need = pl + 3;
    char stackBuf[1024];
    char *buf = stackBuf;
    std::vector<char> heap;
    if (need > sizeof(stackBuf))
    {
        heap.resize(need);
        buf = heap.data();
    }
    buf[0] = '*';
    ::memcpy(buf + 1, pattern, pl);
    buf[pl + 1] = '*';
    buf[pl + 2] = '\0';
    return strMatch(myData, buf, caseSensitive);
}

bool
UT_String::startsWith(const char *prefix) const
{
    // An empty prefix does not count as a match, and neither does an empty text.
    if (!prefix || !*prefix || !myData || !*myData)
        return false;
    return ::strncmp(myData, prefix, ::strlen(prefix)) == 0;
}

bool
UT_String::endsWith(const char *suffix) const
{
    if (!suffix || !*suffix || !myData || !*myData)
        return false;
    size_t tl = ::strlen(myData), sl = ::strlen(suffix);
    // The suffix has to be shorter than the text: a text equal to it gives false, whereas
    // startsWith accepts a prefix equal to the text.
    if (tl <= sl)
        return false;
    return ::memcmp(myData + tl - sl, suffix, sl) == 0;
}

bool
UT_String::hasWhiteSpace() const
{
    return myData && ::strpbrk(myData, " \t\n\v\f") != nullptr;
}

int
UT_String::findLongestCommonSuffix(const char *other) const
{
    if (!myData || !*myData || !other || !*other)
        return 0;
    // Both pointers start at the terminators and walk back together, so "file.txt" and "a.txt"
    // give 4.
    const char *a = myData + ::strlen(myData);
    const char *b = other + ::strlen(other);
    int n = 0;
    while (a > myData && b > other && a[-1] == b[-1])
    {
        --a;
        --b;
        ++n;
    }
    return n;
}

int
UT_String::toInt() const
{
    return myData ? (int)::strtol(myData, nullptr, 10) : 0;
}

fpreal32
UT_String::toFloat() const
{
    return myData ? (fpreal32)::strtod(myData, nullptr) : 0.0f;
}

std::string
UT_String::toStdString() const
{
    return myData ? std::string(myData) : std::string();
}

// ===========================================================================
// Numbers
// ===========================================================================

int
UT_String::utoa(char *buf, uint value)
{
    char tmp[16];
    int n = 0;
    // Digits come out lowest first, so they are collected in tmp and copied back reversed. The
    // loop tests at its end, which makes 0 produce one digit. For a 32-bit value buf needs up to
    // 11 bytes: ten digits and the terminator.
    do
    {
        tmp[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    for (int i = 0; i < n; ++i)
        buf[i] = tmp[n - 1 - i];
    buf[n] = '\0';
    return n;
}

int
UT_String::itoa(char *buf, int value)
{
    if (value < 0)
    {
        buf[0] = '-';
        // Negating as unsigned also holds for the smallest int, where -value would overflow: it
        // gives 2147483648. The added 1 counts the minus sign.
        return 1 + utoa(buf + 1, 0u - (uint)value);
    }
    return utoa(buf, (uint)value);
}

void
UT_String::itoa(int value)
{
    char buf[16];
    itoa(buf, value);
    harden(buf);
}

void
UT_String::utoa(uint value)
{
    char buf[16];
    utoa(buf, value);
    harden(buf);
}

void
UT_String::itoa_pretty(int64 value)
{
    // Unsigned arithmetic again, so that the smallest 64-bit value has a magnitude too.
    uint64 mag = value < 0 ? 0ull - (uint64)value : (uint64)value;
    // Groups of three digits, lowest first. A 64-bit magnitude fills at most seven of them.
    int groups[8];
    int ng = 0;
    do
    {
        groups[ng++] = (int)(mag % 1000);
        mag /= 1000;
    } while (mag);

    char buf[40];
    char *p = buf;
    if (value < 0)
        *p++ = '-';
    // The top group is printed without leading zeros and the others are padded to three digits:
    // -1234005 splits into 5, 234 and 1 and becomes "-1,234,005".
    p += ::snprintf(p, 8, "%d", groups[ng - 1]);
    for (int i = ng - 2; i >= 0; --i)
        p += ::snprintf(p, 8, ",%03d", groups[i]);
    harden(buf);
}

int
UT_String::sprintf(const char *fmt, ...)
{
    // Format before releasing the old text: the arguments may point into it.
    size_t size = 256;
    char *buf = (char *)::malloc(size);
    int n;
    // vsnprintf returns the length the whole result needs, so a buffer that is too small is
    // doubled past that length and the formatting runs again. A result of 300 characters misses
    // 256 and fits in 512.
    for (;;)
    {
        buf[size - 1] = '\0';
        va_list ap;
        // vsnprintf uses the argument list up, so each pass has to start it afresh.
        va_start(ap, fmt);
        n = ::vsnprintf(buf, size, fmt, ap);
        va_end(ap);
        if (n < 0)
        {
            ::free(buf);
            // After a formatting error the string is null and no longer marked as borrowed; the
            // old text is gone.
            freeData();
            myFlags &= (uint8)~FLAG_SHALLOW;
            return n;
        }
        // The length has to stay below size, because the terminator needs a byte as well.
        if ((size_t)n < size)
            break;
        while (size <= (size_t)n)
            size *= 2;
        buf = (char *)::realloc(buf, size);
    }
    // Trims the block to the text and its terminator, then gives it to the string, which frees the
    // old text only now.
    adoptOwned((char *)::realloc(buf, (size_t)n + 1));
    return n;
}

// ===========================================================================
// Quoting
// ===========================================================================

void
UT_String::protectString()
{
    if (!myData || !hasWhiteSpace())
        return;
    size_t len = ::strlen(myData);
    // Text that starts and ends with a double quote is taken as quoted already; what lies between
    // is not checked.
    if (len >= 2 && myData[0] == '"' && myData[len - 1] == '"')
        return;
    // Worst case: each character gains a backslash, plus two quotes and the terminator.
    char *out = (char *)::malloc(len * 2 + 3);
    char *o = out;
    *o++ = '"';
    for (const char *p = myData; *p; ++p)
    {
        if (isProtected(*p))
            *o++ = '\\';
        *o++ = *p;
    }
    *o++ = '"';
    *o = '\0';
    adoptOwned(out);
}

UT_String
UT_String::makeQuotedString(char quote) const
{
    // Null text is treated as empty and gives just the two quotes.
    size_t len = myData ? ::strlen(myData) : 0;
    char *out = (char *)::malloc(len * 2 + 3);
    char *o = out;
    *o++ = quote;
    for (size_t i = 0; i < len; ++i)
    {
        char c = myData[i];
        if (c == quote || c == '\\')
            *o++ = '\\';
        *o++ = c;
    }
    *o++ = quote;
    *o = '\0';
    // The result has to be always deep: if returning it makes a copy, that copy then takes its own
    // text. A plain string's copy would borrow from a local that is about to be destroyed.
    UT_String result(ALWAYS_DEEP);
    result.adoptOwned(out);
    return result;
}

UT_String
UT_String::makeSmartQuotedString(char quote) const
{
    char q = quote;
    if (myData)
    {
        // Switches to the other quote only when that spares escaping. Text holding both kinds, or
        // neither, keeps the quote that was asked for.
        bool hasSingle = ::strchr(myData, '\'') != nullptr;
        bool hasDouble = ::strchr(myData, '"') != nullptr;
        if (quote == '\'' && hasSingle && !hasDouble)
            q = '"';
        else if (quote == '"' && hasDouble && !hasSingle)
            q = '\'';
    }
    return makeQuotedString(q);
}

void
UT_String::expandControlSequences()
{
    harden();
    // The text is rewritten over itself. An escape shrinks from two characters to one and nothing
    // grows, so d never gets ahead of s.
    char *d = myData;
    for (const char *s = myData; *s; ++s)
    {
        if (*s != '\\')
        {
            *d++ = *s;
            continue;
        }
        char n = s[1];
        // A lone backslash at the end has nothing to escape and is kept.
        if (n == '\0')
        {
            *d++ = '\\';
            break;
        }
        ++s;
        switch (n)
        {
        case 'n': *d++ = '\n'; break;
        case 't': *d++ = '\t'; break;
        case 'r': *d++ = '\r'; break;
        // With any other character the backslash is dropped and the character kept, so two
        // backslashes become one.
        default: *d++ = n; break;
        }
    }
    *d = '\0';
}

// ===========================================================================
// Streams
// ===========================================================================

namespace
{

void
writeTextForm(std::ostream &os, const char *s)
{
    // Null and empty text both go out as a pair of quotes, so a reader still finds a token but
    // cannot tell the two apart.
    if (!s || !*s)
    {
        os.write("\"\"", 2);
        return;
    }
    bool quote = ::strpbrk(s, " \t\n\v\f") != nullptr;
    if (quote)
        os.put('"');
    // run marks where the text not yet written starts. It is set to the special character itself,
    // not past it, so that character goes out with the next stretch, right behind its backslash.
    const char *run = s;
    for (const char *p = s; *p; ++p)
    {
        if (isProtected(*p))
        {
            os.write(run, p - run);
            os.put('\\');
            run = p;
        }
    }
    os.write(run, (std::streamsize)::strlen(run));
    if (quote)
        os.put('"');
}

} // namespace

bool
UT_String::save(std::ostream &os, bool binary) const
{
    if (binary)
        UTsaveStringBinary(os, myData, UT_STRING_16BIT_IO);
    else
        writeTextForm(os, myData);
    return UTrunOutStreamCheck(os, "String Save", nullptr);
}

bool
UT_String::load(UT_StreamReader &is)
{
    // The old text goes before anything is read, so a failed load leaves the string null, not
    // unchanged.
    freeData();
    if (is.isBinary())
        return is.readBinaryString(*this, UT_ISTREAM_16BIT_IO);
    UT_WorkBuffer buf;
    if (!is.getString(buf))
        return false;
    harden(buf.buffer(), buf.length());
    return true;
}

std::ostream &
operator<<(std::ostream &os, const UT_String &s)
{
    writeTextForm(os, s.buffer());
    return os;
}

// Translates a printf-style specification into stream settings. "%08.3f" gives width 8, precision
// 3, fill '0' and the internal and fixed flags, so 3.14159 prints as 0003.142.
std::ostream &
UT_String::setFormat(std::ostream &os, const char *fmt)
{
    if (!fmt || !*fmt)
        return os;
    const char *pct = ::strchr(fmt, '%');
    // This also holds when there is no '%' at all: the text is then reported and the stream left
    // as it is.
    if (pct != fmt)
    {
        size_t n = pct ? (size_t)(pct - fmt) : ::strlen(fmt);
        UT_String extra(fmt, 1, (int)n);
        std::cerr << "Warning: extra text \"" << extra
                  << "\" before format string \"" << fmt << "\" ignored.\n\r";
        if (!pct)
            return os;
    }

    // Settings are gathered in locals and applied at the end, so an unknown conversion letter
    // returns with the stream untouched.
    std::ios_base::fmtflags flags = std::ios_base::fmtflags();
    int width = 0, precision = 6;
    char fill = ' ';
    bool alternate = false;

    const char *p = pct + 1;
    for (;; ++p)
    {
        if (*p == ' ')
            continue;
        if (*p == '#')
            alternate = true;
        else if (*p == '+')
            flags |= std::ios_base::showpos;
        else if (*p == '-')
            flags |= std::ios_base::left;
        else if (*p == '0')
        {
            // internal puts the fill between sign and digits, so zero padding gives -0042 and not
            // 00-42.
            flags |= std::ios_base::internal;
            fill = '0';
        }
        else
            break;
    }
    if (isDigit(*p))
    {
        width = 0;
        while (isDigit(*p))
        {
            // Caps the value so that a long run of digits cannot overflow: it ends at 999999 at
            // most, and further digits are read but not added.
            if (width < 100000)
                width = width * 10 + (*p - '0');
            ++p;
        }
    }
    if (*p == '.')
    {
        ++p;
        // A point without digits means precision 0, while leaving the point out keeps the default
        // of 6.
        precision = 0;
        while (isDigit(*p))
        {
            if (precision < 100000)
                precision = precision * 10 + (*p - '0');
            ++p;
        }
    }

    bool floating = false, integral = false;
    switch (*p)
    {
    case 'd': flags |= std::ios_base::dec; break;
    case 'f': flags |= std::ios_base::fixed; floating = true; break;
    case 'e': flags |= std::ios_base::scientific; floating = true; break;
    case 'E':
        flags |= std::ios_base::scientific | std::ios_base::uppercase;
        floating = true;
        break;
    case 'g': floating = true; break;
    case 'G': flags |= std::ios_base::uppercase; floating = true; break;
    case 'x': flags |= std::ios_base::hex; integral = true; break;
    case 'X':
        flags |= std::ios_base::hex | std::ios_base::uppercase;
        integral = true;
        break;
    case 'o': flags |= std::ios_base::oct; integral = true; break;
    default: return os;
    }
    // '#' maps to showpoint for floating conversions and to showbase for hex and octal. 'd' sets
    // neither kind, so '#' changes nothing there.
    if (alternate)
    {
        if (floating)
            flags |= std::ios_base::showpoint;
        if (integral)
            flags |= std::ios_base::showbase;
    }
    if (p[1])
        std::cerr << "Warning: extra text \"" << (p + 1)
                  << "\" after format string \"" << fmt << "\" ignored."
                  << std::endl;

    // setf only adds flags, so an earlier base, float style or alignment has to be cleared first;
    // a leftover hex would otherwise stand beside dec.
    os.unsetf(std::ios_base::basefield | std::ios_base::floatfield |
              std::ios_base::adjustfield);
    os.setf(flags);
    // The width holds for the next formatted output alone, while flags, precision and fill stay on
    // the stream.
    os.width(width);
    os.precision(precision);
    os.fill(fill);
    return os;
}

std::ostream &
UT_String::setFormat(std::ostream &os) const
{
    return setFormat(os, myData);
}

// ===========================================================================
// Wildcard matching
// ===========================================================================

namespace
{

// The active pattern record of multiMatchRecord (one matcher at a time).
utPatternRecord *theActiveRecord = nullptr;

// A 256-entry set of characters; index 0 (the NUL) is always a member, so a
// table doubles as "end of pattern" test.
struct CharSet
{
    bool myIn[256];

    // A null list gives a set that holds just the NUL.
    explicit CharSet(const char *chars)
    {
        ::memset(myIn, 0, sizeof(myIn));
        myIn[0] = true;
        if (chars)
            for (const unsigned char *p = (const unsigned char *)chars; *p; ++p)
                myIn[*p] = true;
    }
    bool has(char c) const { return myIn[(unsigned char)c]; }
};

inline bool
charEq(char a, char b, bool cs)
{
    return cs ? a == b : upperChar(a) == upperChar(b);
}

// Match one pattern element (not '*') at text t.  On success returns the
// pattern position after the element; null when it does not match.
inline const char *
matchElement(const char *t, const char *p, bool cs, const CharSet &end)
{
    char c = *p;
    // A '?' needs a character to consume, so it does not match at the end of the text.
    if (c == '?')
        return *t ? p + 1 : nullptr;
    if (c == '[')
    {
        if (!*t)
            return nullptr;
        const char *q = p + 1;
        bool hit = false;
        // The bracket is a plain list without ranges or negation: [a-c] matches 'a', '-' or 'c',
        // and [] matches nothing. An ending character inside it stops the pattern, so with ',' as
        // separator [a,b] fails.
        for (; *q != ']'; ++q)
        {
            if (end.has(*q))
                return nullptr; // no closing bracket
            if (charEq(*q, *t, cs))
                hit = true;
        }
        return hit ? q + 1 : nullptr;
    }
    if (c == '\\')
    {
        // A backslash makes the next character literal. As the last character of the pattern it
        // stands for itself.
        char n = p[1];
        if (end.has(n))
            return *t == '\\' ? p + 1 : nullptr;
        return charEq(n, *t, cs) ? p + 2 : nullptr;
    }
    return (*t && charEq(c, *t, cs)) ? p + 1 : nullptr;
}

// One recorded wildcard match: a '?' character or a '*' text span.
struct MatchEvent
{
    // Points into the matched text and is not a copy, so an event is usable just while that text
    // lives.
    const char *myStart;
    int myLen; // -1 for a single character
};

// Length of the literal run at p: up to the first special or ending character.
inline size_t
literalRun(const char *p, const CharSet &stop)
{
    const char *q = p;
    while (!stop.has(*q) && *q != '\\' && *q != '?' && *q != '*' && *q != '[')
        ++q;
    return (size_t)(q - p);
}

// First position at or after t where the run p[0..n) occurs.
const char *
findRun(const char *t, const char *p, size_t n, bool cs)
{
    // n has to be at least 1, since the search hops between occurrences of p[0] and compares the
    // rest there. The result is the first place where the run starts, or null.
    if (cs)
    {
        for (; (t = ::strchr(t, p[0])) != nullptr; ++t)
            if (::strncmp(t, p, n) == 0)
                return t;
        return nullptr;
    }
    char f = upperChar(p[0]);
    for (; *t; ++t)
    {
        if (upperChar(*t) != f)
            continue;
        size_t i = 1;
        while (i < n && t[i] && upperChar(t[i]) == upperChar(p[i]))
            ++i;
        if (i == n)
            return t;
    }
    return nullptr;
}

// The glob matcher.  A star keeps one backtrack point: on a mismatch the
// last star takes one more character.  Since a later star absorbs whatever
// an earlier one could, this finds the same first match as full
// backtracking, in O(text x pattern).  When events is given, the wildcard
// matches are recorded (rolled back on backtracking).
bool
globMatch(const char *text, const char *pattern, bool cs, const CharSet &end,
          bool runs, std::vector<MatchEvent> *events)
{
    const char *t = text;
    const char *p = pattern;
    const char *starP = nullptr; // pattern after the last star
    const char *starT = nullptr; // where the rest is tried
    // Number of events up to and including the last star's own; rolling back cuts the list to this
    // size.
    size_t starMark = 0;

    for (;;)
    {
        if (end.has(*p))
        {
            // The pattern is used up, but the match is complete only if the text is too. Otherwise
            // control drops to the retry below, which lets the last star take more.
            if (!*t)
                return true;
        }
        else if (*p == '*')
        {
            // Adjacent stars act as one, so they also record a single event.
            while (*p == '*')
                ++p;
            if (end.has(*p))
            {
                // A star at the end takes the rest of the text whatever it holds, so nothing
                // further needs checking.
                if (events)
                    events->push_back({t, (int)::strlen(t)});
                return true;
            }
            if (events)
            {
                // The star is recorded with length 0 for now; the length is filled in when the
                // place where the pattern goes on is known.
                events->push_back({t, 0});
                starMark = events->size();
            }
            starP = p;
            starT = t;
            // Jump straight to where the next literal occurs.
            size_t n = runs ? literalRun(p, end)
                            : ((*p != '\\' && *p != '?' && *p != '[') ? 1 : 0);
            // A literal after the star has to occur somewhere ahead. If it does not, giving the
            // star more characters cannot help, and the match fails at once.
            if (n)
            {
                const char *at = findRun(t, p, n, cs);
                if (!at)
                    return false;
                starT = t = at;
                if (events)
                    (*events)[starMark - 1].myLen = (int)(at - (*events)[starMark - 1].myStart);
            }
            continue;
        }
        else
        {
            const char *np = matchElement(t, p, cs, end);
            if (np)
            {
                if (events && *p == '?')
                    events->push_back({t, -1});
                p = np;
                ++t;
                continue;
            }
        }

        // Mismatch: let the last star take one more character.
        if (!starP || !*starT)
            return false;
        // Retries one character later. With "a*cd" on "abccd" and runs off, the star first stops
        // at the 'c' at index 2, 'd' fails at index 3, and the retry from 3 matches "cd", so the
        // star covers "bc".
        ++starT;
        p = starP;
        size_t n = runs ? literalRun(p, end)
                        : ((*p != '\\' && *p != '?' && *p != '[') ? 1 : 0);
        if (n)
        {
            const char *at = findRun(starT, p, n, cs);
            if (!at)
                return false;
            starT = at;
        }
        t = starT;
        if (events)
        {
            // Throws away the '?' matches recorded since the star, which belong to the abandoned
            // attempt, and stretches the star's span to the new start.
            events->resize(starMark);
            (*events)[starMark - 1].myLen = (int)(starT - (*events)[starMark - 1].myStart);
        }
    }
}

const CharSet &
nulOnlySet()
{
    // With this set a pattern ends at its terminator alone, so commas and blanks in it are
    // ordinary characters.
    static const CharSet theSet(nullptr);
    return theSet;
}

} // namespace

void
utPatternRecord::addSingle(char c)
{
    // Entries beyond myMax are dropped without a sign to the caller, which keeps the count within
    // the caller's array.
    if (myNSingles < myMax)
        mySingles[myNSingles++] = c;
}

void
utPatternRecord::addWord(const char *start, int len)
{
    // The stored word is a malloc copy; whoever owns the word array frees it, as patternRename
    // does.
    if (myNWords < myMax)
        myWords[myNWords++] = dupRange(start, (size_t)len);
}

bool
strMatch(const char *text, const char *pattern, bool caseSensitive)
{
    if (!text || !pattern)
        return false;
    return globMatch(text, pattern, caseSensitive, nulOnlySet(), false, nullptr);
}

namespace
{

bool
multiStrMatchSet(const char *text, const char *pattern, bool cs,
                 const CharSet &seps)
{
    if (!pattern)
        return false;
    // Unlike in strMatch, null text counts as empty here, so "*" matches it.
    if (!text)
        text = "";
    utPatternRecord *rec = theActiveRecord;
    if (!rec)
        return globMatch(text, pattern, cs, seps, true, nullptr);

    // The matches are gathered aside and passed to the record only after the whole pattern has
    // matched, so a failed pattern records nothing.
    std::vector<MatchEvent> events;
    if (!globMatch(text, pattern, cs, seps, true, &events))
        return false;
    for (const MatchEvent &e : events)
    {
        if (e.myLen < 0)
            rec->addSingle(*e.myStart);
        else
            rec->addWord(e.myStart, e.myLen);
    }
    return true;
}

} // namespace

bool
multiStrMatch(const char *text, const char *pattern, bool caseSensitive,
              const char *separators)
{
    // The separators join the set of characters that end a pattern, so a pointer into a list
    // matches its own item without being cut out first.
    CharSet seps(separators);
    return multiStrMatchSet(text, pattern, caseSensitive, seps);
}

const char *
singleStrMatch(const char *text, const char *pattern, const char *stopSet,
               bool caseSensitive)
{
    if (!text || !pattern)
        return nullptr;
    CharSet stop(stopSet);
    size_t n = 0;
    // The pattern is taken literally up to the first stop character, with wildcards having no
    // meaning here.
    while (!stop.has(pattern[n]))
        ++n;
    // An empty pattern is found at the very start of the text.
    if (!n)
        return text;
    return findRun(text, pattern, n, caseSensitive);
}

bool
UT_String::match(const char *pattern, bool caseSensitive) const
{
    return strMatch(myData, pattern, caseSensitive);
}

bool
UT_String::multiMatch(const char *patterns, bool caseSensitive,
                      const char *separators, bool *excluded,
                      int *position) const
{
    // Both outputs get their neutral values first, so they are defined on the early return for
    // null patterns as well.
    if (excluded)
        *excluded = false;
    if (position)
        *position = -1;
    if (!patterns)
        return false;

    CharSet seps(separators);
    // Items are tried from left to right and the last one that matches decides. With "a*,^ab*" the
    // text "abc" is included by the first item and excluded by the second, while "ac" stays
    // included.
    bool result = false;
    bool excl = false;
    const char *p = patterns;
    for (;;)
    {
        while (*p && seps.has(*p))
            ++p;
        if (!*p)
            break;
        const char *item = p;
        while (!seps.has(*p))
            ++p;
        if (*item == '^')
        {
            // An exclusion can change the answer only while a match stands. Beyond that it is
            // tried only if the caller asked for excluded and no exclusion holds yet.
            if (result || (excluded && !excl))
            {
                if (multiStrMatchSet(myData, item + 1, caseSensitive, seps))
                {
                    result = false;
                    excl = true;
                    if (position)
                        *position = (int)(item - patterns);
                }
            }
        }
        else if (!result || position)
        {
            // While a match stands, another one changes nothing but the position, so these items
            // are skipped unless the caller wants the position.
            if (multiStrMatchSet(myData, item, caseSensitive, seps))
            {
                result = true;
                excl = false;
                // The offset is that of the deciding item within patterns; for an exclusion it is
                // the offset of the '^'.
                if (position)
                    *position = (int)(item - patterns);
            }
        }
    }
    if (excluded)
        *excluded = excl;
    return result;
}

bool
UT_String::multiMatch(const char *patterns, bool caseSensitive,
                      char separator) const
{
    // A NUL separator leaves the set without separators, so patterns is then a single item.
    char seps[2] = {separator, '\0'};
    return multiMatch(patterns, caseSensitive, seps, nullptr, nullptr);
}

bool
UT_String::multiMatchCheck(const char *text)
{
    return text && ::strpbrk(text, " ,?*[") != nullptr;
}

bool
UT_String::matchPattern(const UT_WorkArgs &patterns, bool defaultResult) const
{
    // Walks from the last pattern back, so the last one that matches decides and the walk can stop
    // there. A leading '^' makes that decision false, and defaultResult holds when nothing
    // matches.
    for (int i = patterns.getArgc() - 1; i >= 0; --i)
    {
        const char *pat = patterns.getArg(i);
        if (!pat)
            continue;
        if (*pat == '^')
        {
            if (strMatch(myData ? myData : "", pat + 1, true))
                return false;
        }
        else if (strMatch(myData ? myData : "", pat, true))
            return true;
    }
    return defaultResult;
}

bool
UT_String::multiMatchRecord(const char *patterns, int maxEntries,
                            char *singles, int &nsingles, char **words,
                            int &nwords, bool caseSensitive,
                            const char *separators) const
{
    utPatternRecord rec;
    rec.myMax = maxEntries;
    rec.mySingles = singles;
    rec.myNSingles = 0;
    rec.myWords = words;
    rec.myNWords = 0;

    // multiMatch has no parameter for the record, so it travels through the file-level pointer.
    // The previous value is put back afterwards, and the pointer is null outside such a call.
    utPatternRecord *prev = theActiveRecord;
    theActiveRecord = &rec;
    // No position is asked for, so while a match stands the later including items are not tried
    // and add nothing to the record.
    bool result = multiMatch(patterns, caseSensitive, separators, nullptr,
                             nullptr);
    theActiveRecord = prev;

    nsingles = rec.myNSingles;
    nwords = rec.myNWords;
    return result;
}

bool
UT_String::patternRename(const char *oldPattern, const char *newPattern)
{
    enum { MAX_ENTRIES = 256 };
    char singles[MAX_ENTRIES];
    char *words[MAX_ENTRIES];
    int nsingles = 0, nwords = 0;

    // Frees the recorded words on each way out. myN refers to nwords itself, so the destructor
    // sees the count that multiMatchRecord sets later.
    struct Freer
    {
        char **myWords;
        int &myN;
        ~Freer()
        {
            for (int i = 0; i < myN; ++i)
                ::free(myWords[i]);
        }
    } freer{words, nwords};

    if (!newPattern)
        return false;
    if (!multiMatchRecord(oldPattern, MAX_ENTRIES, singles, nsingles, words,
                          nwords, true, ", "))
        return false;

    // A new pattern without wildcards is a complete name and replaces the text as it stands.
    if (!::strchr(newPattern, '*') && !::strchr(newPattern, '?'))
    {
        harden(newPattern);
        return true;
    }

    UT_WorkBuffer out;
    // Plain wildcards use the recorded matches in order, and a number in parentheses picks one,
    // counted from 0. Renaming "left_arm" from "*_*" to "*(1)_*(0)" records "left" and "arm" and
    // gives "arm_left".
    int nextWord = 0, nextSingle = 0;
    for (const char *p = newPattern; *p; ++p)
    {
        char c = *p;
        if (c != '*' && c != '?')
        {
            out.append(c);
            continue;
        }
        bool star = (c == '*');
        int count = star ? nwords : nsingles;
        int &next = star ? nextWord : nextSingle;
        int idx = next;
        if (p[1] == '(')
        {
            // An unclosed parenthesis gives up before the text has been touched.
            const char *close = ::strchr(p + 2, ')');
            if (!close)
                return false;
            idx = ::atoi(p + 2);
            if (idx < 0)
                idx = 0;
            // Numbers past the last match are clamped to it. With nothing recorded idx becomes -1,
            // which the count test below keeps from being used.
            if (idx > count - 1)
                idx = count - 1;
            // Stops on the closing parenthesis; the loop's own step then moves past it.
            p = close;
        }
        if (count > 0)
        {
            if (star)
                out.append(words[idx]);
            else
                out.append(singles[idx]);
            // Stays on the last match when there is no further one, so surplus wildcards repeat
            // it. After a numbered wildcard the order goes on from that number.
            next = idx + 1 < count ? idx + 1 : count - 1;
        }
    }
    harden(out.buffer(), out.length());
    return true;
}

// ===========================================================================
// Range patterns
// ===========================================================================

namespace
{

// One part of an element over [b, e): a decimal number or anything holding '*'.
bool
parsePart(const char *b, const char *e, int &value, int &all)
{
    if (b == e)
        return false;
    if (::memchr(b, '*', (size_t)(e - b)))
    {
        value = 0;
        all = 1;
        return true;
    }
    // The value is built in 64 bits and checked after each digit, so it is refused past INT_MAX
    // before it could overflow.
    int64 v = 0;
    for (const char *p = b; p < e; ++p)
    {
        if (!isDigit(*p))
            return false;
        v = v * 10 + (*p - '0');
        if (v > INT_MAX)
            return false;
    }
    value = (int)v;
    all = 0;
    return true;
}

// An element over [b, e): primary[.secondary].
bool
parseElement(const char *b, const char *e, int &prim, int &primAll, int &sec,
             int &secAll)
{
    const char *dot = (const char *)::memchr(b, '.', (size_t)(e - b));
    if (!parsePart(b, dot ? dot : e, prim, primAll))
        return false;
    if (!dot)
    {
        // -1 marks a missing secondary. Parsed numbers are never negative, so the two cannot be
        // confused.
        sec = -1;
        secAll = 0;
        return true;
    }
    return parsePart(dot + 1, e, sec, secAll);
}

bool
parseCount(const char *b, const char *e, int &value)
{
    int all;
    // A star is no count, and neither is 0: a cycle length of 0 would be meaningless to the walk.
    if (!parsePart(b, e, value, all) || all)
        return false;
    return value >= 1;
}

} // namespace

bool
utPatternMixed(const char *element, int &primary, int &primaryAll,
               int &secondary, int &secondaryAll)
{
    if (!element)
        return false;
    return parseElement(element, element + ::strlen(element), primary,
                        primaryAll, secondary, secondaryAll);
}

// Reads [!]element[-element][:[count,]cycle] with elements of the form primary[.secondary].
// "!1-10:2,3" gives negate 1, primaries 1 to 10, count 2 and cycle 3, while ":3" alone means one
// out of three. The outputs are written only when the whole text has parsed.
bool
utRange(const char *range, int &cycle, int &count, int &negate,
        int &primaryAll, int &secondaryAll, int &startPrimary,
        int &startSecondary, int &endPrimary, int &endSecondary)
{
    if (!range)
        return false;
    const char *p = range;
    int neg = 0;
    if (*p == '!')
    {
        neg = 1;
        ++p;
    }
    const char *end = p + ::strlen(p);
    const char *colon = ::strchr(p, ':');
    const char *elemEnd = colon ? colon : end;
    const char *dash = (const char *)::memchr(p, '-', (size_t)(elemEnd - p));

    int sp, spAll, ss, ssAll;
    if (!parseElement(p, dash ? dash : elemEnd, sp, spAll, ss, ssAll))
        return false;
    // Without a dash the range is a single element, so the end starts as a copy of the start.
    int ep = sp, epAll = spAll, es = ss, esAll = ssAll;
    if (dash)
    {
        if (!parseElement(dash + 1, elemEnd, ep, epAll, es, esAll))
            return false;
        // Both ends need the same form: "1-*" fails here, and "1.2-3" fails at the next test, as
        // only one end has a secondary.
        if (epAll != spAll || esAll != ssAll)
            return false;
        if ((es == -1 && !esAll) != (ss == -1 && !ssAll))
            return false;
    }

    int k = 1, n = 1;
    if (colon)
    {
        const char *comma = ::strchr(colon + 1, ',');
        if (comma)
        {
            if (!parseCount(colon + 1, comma, k) ||
                !parseCount(comma + 1, end, n))
                return false;
        }
        else if (!parseCount(colon + 1, end, n))
            return false;
    }

    cycle = n;
    count = k;
    negate = neg;
    primaryAll = spAll;
    secondaryAll = ssAll;
    startPrimary = sp;
    startSecondary = ss;
    endPrimary = ep;
    endSecondary = es;
    return true;
}

bool
UT_String::traversePattern(int count, void *data, TraverseFunc func,
                           SecondaryCountFunc secondaryCount, int offset) const
{
    // count is the number of primaries that exist, and a negative one means that no bound is
    // known. False covers refused input as well as a walk that func ended by returning zero.
    if (count == 0 || !func)
        return false;
    int cycleN, keepK, negate, primAll, secAll, sp, ss, ep, es;
    if (!utRange(myData, cycleN, keepK, negate, primAll, secAll, sp, ss, ep,
                 es))
        return false;
    bool hasSec = secAll || ss != -1;
    // A pattern with secondaries needs the callback, because the number of secondaries is asked
    // for each primary in turn.
    if (hasSec && !secondaryCount)
        return false;

    int64 s, e;
    if (primAll)
    {
        if (count < 0)
            return false; // no bound to walk to
        s = 0;
        e = count - 1;
    }
    else
    {
        // The sum is made in 64 bits, so adding offset to a large primary cannot overflow.
        s = (int64)sp + offset;
        e = (int64)ep + offset;
        if (s < 0 || e < 0)
            return false;
        if (count > 0)
        {
            // A range that lies wholly past the end succeeds without a call; one that is partly
            // outside is cut to the last primary below.
            if (s >= count && e >= count)
                return true;
            if (s > count - 1)
                s = count - 1;
            if (e > count - 1)
                e = count - 1;
        }
    }
    // The complement of a range can only be walked when the number of primaries is known.
    if (negate && count < 0)
        return false;

    int pdir = s <= e ? 1 : -1;
    // Secondaries normally run the same way as the primaries. With a single primary, their own
    // order decides: "5.9-5.2" walks from 9 down to 2.
    int sdir = pdir;
    if (primAll || s == e)
        sdir = (!secAll && ss > es) ? -1 : 1;

    int64 lo = s < e ? s : e, hi = s < e ? e : s;
    int64 cyc = 0;
    // The first keepK positions of each cycle are selected and the rest are passed over. A count
    // of 2 in a cycle of 3 takes two, leaves one, and starts again.
    auto selectNext = [&]() {
        bool sel = cyc < keepK;
        if (++cyc >= cycleN)
            cyc = 0;
        return sel;
    };

    if (!hasSec)
    {
        if (!negate)
        {
            // Walk whole cycles: skip the unselected part of each one.
            int64 p = s;
            int64 steps = hi - lo + 1;
            // Skipping in one step keeps long cycles cheap. "1-10:2,3" calls func for 1, 2, 4, 5,
            // 7, 8 and 10: after 2 the cycle stands at 2, so one position is skipped.
            while (steps > 0)
            {
                if (cyc < keepK)
                {
                    if (!func((int)p, -1, data))
                        return false;
                    ++cyc;
                    p += pdir;
                    --steps;
                }
                else
                {
                    int64 skip = cycleN - cyc;
                    // Cuts the last skip short so that steps ends at exactly 0.
                    if (skip > steps)
                        skip = steps;
                    p += pdir * skip;
                    steps -= skip;
                    cyc = 0;
                }
                if (cyc >= cycleN)
                    cyc = 0;
            }
            return true;
        }
        // Negated: the walk covers all primaries, in the direction the range was written, and func
        // gets those that are outside the range or not selected.
        int64 from = pdir > 0 ? 0 : count - 1;
        for (int64 i = 0, p = from; i < count; ++i, p += pdir)
        {
            // Called before the tests so that the cycle moves on with each primary, whether it
            // lies inside the range or not.
            bool sel = selectNext();
            bool inside = p >= lo && p <= hi;
            if (!inside || !sel)
                if (!func((int)p, -1, data))
                    return false;
        }
        return true;
    }

    // Secondary interval of primary p with S secondaries, as [a, b] in walk
    // order; false when there is none.
    auto interval = [&](int64 p, int S, int64 &a, int64 &b) {
        if (secAll)
        {
            a = sdir > 0 ? 0 : S - 1;
            b = sdir > 0 ? S - 1 : 0;
        }
        else if (primAll)
        {
            a = ss;
            b = es;
        }
        else
        {
            // Only the first primary starts at ss and only the last ends at es; those between
            // cover all their secondaries. "1.3-3.1" with four secondaries each visits 1.3, then
            // 2.0 to 2.3, then 3.0 and 3.1.
            a = (p == s) ? ss : (sdir > 0 ? 0 : S - 1);
            b = (p == e) ? es : (sdir > 0 ? S - 1 : 0);
        }
        // Clamp to the last secondary; an interval left empty is skipped.
        if (sdir > 0)
        {
            if (b > S - 1)
                b = S - 1;
            return a <= b;
        }
        if (a > S - 1)
            a = S - 1;
        return a >= b;
    };

    if (!negate)
    {
        int64 steps = hi - lo + 1;
        for (int64 i = 0, p = s; i < steps; ++i, p += pdir)
        {
            int S = secondaryCount((int)p, data);
            // A primary without secondaries makes no call and does not move the cycle on.
            if (S <= 0)
                continue;
            int64 a, b;
            if (!interval(p, S, a, b))
                continue;
            for (int64 q = a;; q += sdir)
            {
                // The cycle runs on from one primary to the next and is not restarted for each.
                if (selectNext() && !func((int)p, (int)q, data))
                    return false;
                // Testing for b after the call includes b itself in both directions. interval has
                // made sure that a reaches b, so the loop ends.
                if (q == b)
                    break;
            }
        }
        return true;
    }

    int64 from = pdir > 0 ? 0 : count - 1;
    for (int64 i = 0, p = from; i < count; ++i, p += pdir)
    {
        int S = secondaryCount((int)p, data);
        if (S <= 0)
            continue;
        int64 a = 0, b = -1;
        bool inside = p >= lo && p <= hi && interval(p, S, a, b);
        int64 il = a < b ? a : b, ih = a < b ? b : a;
        int64 q = sdir > 0 ? 0 : S - 1;
        for (int j = 0; j < S; ++j, q += sdir)
        {
            // Evaluated first, so the cycle advances for each secondary even where the range test
            // would settle the matter.
            bool sel = selectNext();
            if (inside && q >= il && q <= ih && sel)
                continue;
            if (!func((int)p, (int)q, data))
                return false;
        }
    }
    return true;
}

// ===========================================================================
// Bracket expansion
// ===========================================================================

namespace
{

struct ExpandState
{
    // The caller's array. The names put into it are heap copies that pass to the caller.
    char **myNames;
    int myMax;
    int myCount;
};

// Needed ahead of stEmit, because the two call each other: one level of recursion for each further
// bracket in a name.
bool stExpandArray(ExpandState &st, const char *name);

// Stores a heap copy while there is room; false once full.
bool
stAddName(ExpandState &st, const char *name)
{
    if (st.myCount >= st.myMax)
        return false;
    st.myNames[st.myCount++] = ::strdup(name);
    return true;
}

// Stores name, expanding it again when its suffix holds another bracket.
// False when nothing more can be stored, or when the suffix expands to
// nothing (it then does so for every name sharing it).
bool
stEmit(ExpandState &st, const char *name, bool nested)
{
    if (!nested)
        return stAddName(st, name);
    // The count before the nested expansion shows afterwards whether the suffix produced anything.
    int before = st.myCount;
    if (!stExpandArray(st, name))
        return false;
    return st.myCount > before && st.myCount < st.myMax;
}

bool
stExpandLetterPattern(ExpandState &st, const std::string &prefix,
                      const char *inner, size_t innerLen,
                      const std::string &suffix, bool nested)
{
    std::string name;
    for (size_t i = 0; i < innerLen; ++i)
    {
        // Each letter in the bracket makes one name and other characters are passed over: "x[a,b]"
        // gives xa and xb. There are no letter ranges, so "[a-c]" stands for a and c.
        if (!::isalpha((unsigned char)inner[i]))
            continue;
        name = prefix;
        name += inner[i];
        name += suffix;
        if (!stEmit(st, name.c_str(), nested))
            return false;
    }
    return true;
}

struct RangeExpand
{
    ExpandState *myState;
    const std::string *myPrefix;
    const std::string *mySuffix;
    bool myNested;
    std::string myName;
};

int
rangeExpandCallback(int primary, int, void *data)
{
    RangeExpand &r = *(RangeExpand *)data;
    char num[16];
    UT_String::itoa(num, primary);
    r.myName = *r.myPrefix;
    r.myName += num;
    r.myName += *r.mySuffix;
    // Returning 0 ends traversePattern, so a full array or a suffix that expands to nothing stops
    // the whole range.
    return stEmit(*r.myState, r.myName.c_str(), r.myNested) ? 1 : 0;
}

// Expands the first bracket of name.  False when the output is full or
// further expansion is pointless.
bool
stExpandArray(ExpandState &st, const char *name)
{
    const char *lb = ::strchr(name, '[');
    const char *rb = lb ? ::strchr(lb + 1, ']') : nullptr;
    // Without a complete bracket the name is stored as it is.
    if (!rb)
        return stAddName(st, name);

    std::string prefix(name, (size_t)(lb - name));
    std::string suffix(rb + 1);
    const char *inner = lb + 1;
    size_t innerLen = (size_t)(rb - inner);
    // Brackets are expanded from left to right: "a[1-2][x,y]" first becomes "a1[x,y]" and
    // "a2[x,y]", and the second round yields a1x, a1y, a2x and a2y.
    bool nested = suffix.find('[') != std::string::npos;

    // The first character decides the kind: a letter makes it a list of letters, anything else a
    // number range such as "1-3".
    if (innerLen && ::isalpha((unsigned char)*inner))
        return stExpandLetterPattern(st, prefix, inner, innerLen, suffix,
                                     nested);

    std::string range(inner, innerLen);
    UT_String pattern(range.c_str());
    RangeExpand r{&st, &prefix, &suffix, nested, std::string()};
    int before = st.myCount;
    // No count is known, hence -1, and no secondary callback is given. A range with '*', '!' or
    // secondaries is therefore refused by traversePattern and stores nothing.
    pattern.traversePattern(-1, &r, rangeExpandCallback, nullptr, 0);
    // A range that yields nothing still counts as success here, so the caller's loop may go on;
    // stEmit checks the count itself.
    return st.myCount > before ? st.myCount < st.myMax : true;
}

} // namespace

int
UT_String::expandArrays(char *names[], int maxNames)
{
    if (maxNames <= 0 || !names)
        return 0;
    harden();
    size_t len = ::strlen(myData);
    // A text of len characters holds at most len / 2 + 1 words, since words are parted by blanks,
    // so the array stays small even for a huge maxNames. One more slot is for the ending null.
    size_t maxWords = (size_t)maxNames + 1;
    if (maxWords > len / 2 + 1)
        maxWords = len / 2 + 1;
    std::vector<char *> words(maxWords + 1);
    int nwords = parseInPlace(words.data(), (int)maxWords + 1);

    ExpandState st{names, maxNames, 0};
    // Words are expanded in order until maxNames names are stored. The words point into our own
    // text, which the parse has cut up with NULs.
    for (int i = 0; i < nwords && st.myCount < maxNames; ++i)
        stExpandArray(st, words[i]);
    return st.myCount;
}

// ===========================================================================
// Word splitting
// ===========================================================================

namespace
{

// Shell-like split of text in place.  add(word) stores a word and returns
// false to stop.
template <typename ADD>
int
parseWords(char *text, ADD add)
{
    if (!text)
        return 0;
    int n = 0;
    char *src = text;
    for (;;)
    {
        while (isSpace(*src))
            ++src;
        if (!*src)
            break;
        // dst falls behind src where quotes are dropped, so the word closes up in place and still
        // starts at word.
        char *word = src;
        char *dst = src;
        bool atEnd = false;
        for (;;)
        {
            char c = *src;
            if (!c)
            {
                atEnd = true;
                break;
            }
            if (isSpace(c))
            {
                // src moves on before the terminator is written, because that NUL may land on this
                // very blank.
                ++src;
                break;
            }
            if (c == '"' || c == '\'')
            {
                // A backslash before a quote makes it literal, and the quote takes the backslash's
                // place in the word.
                if (dst > word && dst[-1] == '\\')
                {
                    dst[-1] = c;
                    ++src;
                    continue;
                }
                ++src;
                char prev = '\0';
                // Blanks inside the quotes belong to the word. A quote after a backslash does not
                // close, and here both characters are kept.
                while (*src && !(*src == c && prev != '\\'))
                {
                    prev = *src;
                    *dst++ = *src++;
                }
                // An unclosed quote runs to the end of the text, where there is no quote to step
                // over.
                if (*src)
                    ++src;
                continue;
            }
            *dst++ = c;
            ++src;
        }
        *dst = '\0';
        ++n;
        if (!add(word) || atEnd)
            break;
    }
    return n;
}

} // namespace

int
UT_String::parseInPlace(UT_WorkArgs &argv)
{
    argv.setArg(0, nullptr);
    if (!myData)
        return 0;
    harden();
    int n = 0;
    parseWords(myData, [&](char *w) {
        argv.setArg(n++, w);
        return true;
    });
    return argv.getArgc();
}

int
UT_String::parseInPlace(char *argv[], int maxArgs)
{
    if (maxArgs < 1 || !argv)
        return 0;
    argv[0] = nullptr;
    // One slot is reserved for the ending null, so a maxArgs of 1 has no room for a word.
    if (!myData || maxArgs == 1)
        return 0;
    harden();
    int n = 0;
    parseWords(myData, [&](char *w) {
        argv[n++] = w;
        // The list is ended anew after each word, so it is valid wherever the split stops. The
        // words point into our text and go stale when it changes.
        argv[n] = nullptr;
        return n < maxArgs - 1;
    });
    return n;
}

// ---------------------------------------------------------------------------
// Splitting at separators
// ---------------------------------------------------------------------------

namespace
{

// Separator between the words of the texts that dosParse and cshParse build.
const char theWordSep = (char)0xFF;

// Splits text in place at every sep.  add(word) returns false to stop; the
// rest of the text then belongs to no word.
template <typename ADD>
void
splitAt(char *text, char sep, ADD add)
{
    if (!text || !*text)
        return;
    // strchr would find the terminator for a NUL separator, so the whole text is handed over as
    // one word instead.
    if (sep == '\0')
    {
        add(text);
        return;
    }
    char *word = text;
    for (;;)
    {
        char *s = ::strchr(word, sep);
        if (s)
            *s = '\0';
        // Nothing after the last separator means no further word, but two separators in a row do
        // give an empty one: "a,,b," splits into "a", an empty word and "b".
        if (!add(word) || !s || !s[1])
            return;
        word = s + 1;
    }
}

// The same at runs of the characters of seps (null: none), empty words
// left out.
template <typename ADD>
void
splitAt(char *text, const char *seps, ADD add)
{
    // strtok_r keeps its place in this local, so another split may run while this one is under
    // way.
    char *save = nullptr;
    for (char *w = ::strtok_r(text, seps ? seps : "", &save); w;
         w = ::strtok_r(nullptr, seps ? seps : "", &save))
    {
        if (!add(w))
            return;
    }
}

// The two word lists of tokenizeInPlace: the string's own text, hardened
// first, cut at sep (one character or a set of them).
template <typename SEP>
int
tokenizeIntoArgs(UT_String &str, UT_WorkArgs &argv, SEP sep)
{
    // Always start from an empty list, so no old words stay behind.
    argv.setArg(0, nullptr);
    if (!str.isstring())
        return 0;
    str.harden();
    int n = 0;
    splitAt(str.hardBuffer(), sep, [&](char *w) {
        argv.setArg(n++, w);
        return true;
    });
    return argv.getArgc();
}

// At most maxArgs - 1 words, the list ended by a null.
template <typename SEP>
int
tokenizeIntoArray(UT_String &str, char *argv[], int maxArgs, SEP sep)
{
    if (!argv || maxArgs < 1)
        return 0;
    argv[0] = nullptr;
    if (!str.isstring() || maxArgs == 1)
        return 0;
    str.harden();
    int n = 0;
    splitAt(str.hardBuffer(), sep, [&](char *w) {
        argv[n++] = w;
        argv[n] = nullptr;
        return n < maxArgs - 1;
    });
    return n;
}

} // namespace

int
UT_String::tokenizeInPlace(UT_WorkArgs &argv, char separator)
{
    return tokenizeIntoArgs(*this, argv, separator);
}

int
UT_String::tokenizeInPlace(char *argv[], int maxArgs, char separator)
{
    return tokenizeIntoArray(*this, argv, maxArgs, separator);
}

int
UT_String::tokenizeInPlace(UT_WorkArgs &argv, const char *separators)
{
    return tokenizeIntoArgs(*this, argv, separators);
}

int
UT_String::tokenizeInPlace(char *argv[], int maxArgs, const char *separators)
{
    return tokenizeIntoArray(*this, argv, maxArgs, separators);
}

// ---------------------------------------------------------------------------
// Windows-style splitting
// ---------------------------------------------------------------------------

namespace
{

// The words of s, each followed by theWordSep.
void
dosWords(const char *s, UT_WorkBuffer &out)
{
    while (isSpace(*s))
        ++s;
    bool quoted = false;
    bool inWord = false;
    for (; *s; ++s)
    {
        char c = *s;
        if (c == '"')
        {
            // Quotes switch the quoted state and are dropped. Setting inWord makes an empty pair
            // of quotes count as an empty word.
            quoted = !quoted;
            inWord = true;
            continue;
        }
        if (!quoted && isSpace(c))
        {
            if (inWord)
                out.append(theWordSep);
            inWord = false;
            continue;
        }
        // A backslash escapes only another backslash or a double quote. Elsewhere it is an
        // ordinary character, so C:\dir stays intact.
        if (c == '\\' && (s[1] == '\\' || s[1] == '"'))
            c = *++s;
        out.append(c);
        inWord = true;
    }
    if (inWord)
        out.append(theWordSep);
}

} // namespace

int
UT_String::dosParse(UT_WorkArgs &argv)
{
    argv.setArg(0, nullptr);
    if (!myData)
        return 0;
    UT_WorkBuffer out;
    dosWords(myData, out);
    // The separated words become our own text, so the pointers handed out next refer to this
    // string. Empty words survive, because a split at one character keeps them.
    harden(out.buffer(), out.length());
    return tokenizeInPlace(argv, theWordSep);
}

int
UT_String::dosParse(char *argv[], int maxArgs)
{
    if (!argv || maxArgs < 1)
        return 0;
    argv[0] = nullptr;
    if (!myData)
        return 0;
    UT_WorkBuffer out;
    dosWords(myData, out);
    harden(out.buffer(), out.length());
    return tokenizeInPlace(argv, maxArgs, theWordSep);
}

// ---------------------------------------------------------------------------
// C-shell-style parsing
// ---------------------------------------------------------------------------

namespace
{

enum CshOp
{
    CSH_NONE,
    CSH_OUT,       // >
    CSH_APPEND,    // >>
    CSH_OUTERR,    // >&
    CSH_APPENDERR, // >>&
    CSH_IN,        // <
    CSH_HEREDOC    // <<
};

// Indexed by CshOp, so the order has to follow the enum.
const char *const theCshOpText[] = {"", ">", ">>", ">&", ">>&", "<", "<<"};

CshOp
cshOperator(const char *w)
{
    // Starts after CSH_NONE, whose text is empty, so that an empty word is not taken for an
    // operator.
    for (int op = CSH_OUT; op <= CSH_HEREDOC; ++op)
        if (::strcmp(w, theCshOpText[op]) == 0)
            return (CshOp)op;
    return CSH_NONE;
}

// Appends a substituted value so that it reads back as the same characters:
// quotes and backslashes are escaped, and so are < and > so that no value
// ever turns into a redirection.  An empty value still makes a word.
void
appendCshValue(UT_WorkBuffer &out, const char *v, bool escape)
{
    if (!v || !*v)
    {
        out.append("\"\"", 2);
        return;
    }
    // Without escaping the text goes in raw, so pass 2 splits and unquotes it like typed input.
    if (!escape)
    {
        out.append(v);
        return;
    }
    for (; *v; ++v)
    {
        char c = *v;
        // Blanks are not escaped, so a value that holds some still falls into several words in
        // pass 2.
        if (c == '\'' || c == '"' || c == '\\' || c == '<' || c == '>')
            out.append('\\');
        out.append(c);
    }
}

// Pass 1: variables and backquoted commands, written into out.
void
cshExpand(const char *s, UT_String::CshLookup varCb,
          UT_String::CshLookup exprCb, UT_WorkBuffer &out)
{
    UT_WorkBuffer tmp;
    UT_String value;
    UT_String mods;
    while (*s)
    {
        char c = *s;
        if (c == '\\')
        {
            // An escaped character is never special (\\ escapes itself).
            out.append(c);
            // The pair is copied untouched; pass 2 resolves the escape. Copying both here keeps an
            // escaped '$' or quote from being acted on.
            if (s[1])
                out.append(*++s);
            ++s;
            continue;
        }
        if (c == '\'' || c == '"')
        {
            out.append(c);
            const char *p = s + 1;
            // Quoted text is copied with its quotes for pass 2, which also expands the variables
            // inside. Only backquoted commands within double quotes are replaced here.
            while (*p && !(*p == c && p[-1] != '\\'))
            {
                if (c == '"' && *p == '`' && p[-1] != '\\' && p[1])
                {
                    int n = getExpression(p + 1, tmp);
                    if (exprCb)
                    {
                        // Emptied before each call, so a callback that sets nothing leaves a null
                        // value and not the one from the call before.
                        value.freeData();
                        exprCb(tmp.buffer(), value);
                        out.append(value.buffer());
                    }
                    else
                        out.append(p, n + 1);
                    p += n + 1;
                    continue;
                }
                out.append(*p++);
            }
            if (*p)
                out.append(*p++);
            s = p;
            continue;
        }
        if (c == '$' && varCb)
        {
            int n = getVariableName(s + 1, tmp, varCb, exprCb, 0, mods);
            // When no name follows, the '$' falls through and is copied as an ordinary character.
            if (n > 0)
            {
                value.freeData();
                varCb(tmp.buffer(), value);
                // Modifiers work on the raw value; escaping comes after them, so they do not see
                // added backslashes.
                if (mods.isstring())
                    value.applyModifiers(mods);
                appendCshValue(out, value.buffer(), true);
                s += n + 1;
                continue;
            }
        }
        // A backquote at the very end opens nothing and is copied as it is.
        if (c == '`' && s[1])
        {
            int n = getExpression(s + 1, tmp);
            if (exprCb)
            {
                value.freeData();
                exprCb(tmp.buffer(), value);
                appendCshValue(out, value.buffer(), false);
            }
            else
                out.append(s, n + 1);
            // n counts from behind the opening backquote, so one more steps over that as well.
            s += n + 1;
            continue;
        }
        out.append(c);
        ++s;
    }
}

char
cshEscape(char c)
{
    switch (c)
    {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;
    }
}

// Pass 2: the words of the expanded text, each followed by theWordSep, into
// out; redirections go to io.
class CshWords
{
public:
    CshWords(UT_String::CshLookup varCb, bool haveExpr, UT_StringCshIO *io,
             UT_WorkBuffer &out)
        : myVarCb(varCb), myHaveExpr(haveExpr), myIO(io), myOut(out),
          myPending(CSH_NONE)
    {
    }

    void
    parse(const char *s)
    {
        for (;;)
        {
            while (isSpace(*s))
                ++s;
            if (!*s)
                break;
            s = word(s);
        }
        // An operator with no word after it names no file and is put back as an ordinary word.
        if (myPending != CSH_NONE)
            addWord(theCshOpText[myPending]);
    }

private:
    // Reads one word starting at s; returns where it ended.
    const char *
    word(const char *s)
    {
        myWord.clear();
        // Stays true only while nothing in the word was quoted or escaped, so a quoted ">" is
        // passed on as an argument and not read as a redirection.
        bool plain = true;
        while (*s && !isSpace(*s))
        {
            char c = *s;
            if (c == '\'' || c == '"')
            {
                plain = false;
                s = quoted(s + 1, c);
                continue;
            }
            // With no command callback, pass 1 left the backquoted text in place; it is kept in
            // one piece, blanks included. With a callback a backquote met here is an ordinary
            // character.
            if (c == '`' && !myHaveExpr && s[1])
            {
                plain = false;
                s = backquoted(s);
                continue;
            }
            if (c == '\\')
            {
                plain = false;
                char n = s[1];
                if (!n || isSpace(n))
                {
                    // Nothing to escape, or an escaped blank: the backslash
                    // stays and the blank still ends the word.
                    myWord.append(c);
                    ++s;
                    continue;
                }
                myWord.append(cshEscape(n));
                s += 2;
                continue;
            }
            myWord.append(c);
            ++s;
        }
        endWord(plain);
        return s;
    }

    // The inside of a quoted stretch; returns the position after it.
    const char *
    quoted(const char *s, char q)
    {
        while (*s && *s != q)
        {
            char c = *s;
            // Inside quotes a backslash escapes the closing quote, and within double quotes also
            // '$' and '`'. Any other backslash stays in the word.
            if (c == '\\' &&
                (s[1] == q || (q == '"' && (s[1] == '$' || s[1] == '`'))))
            {
                myWord.append(s[1]);
                s += 2;
                continue;
            }
            if (q == '"' && c == '$' && myVarCb)
            {
                // Command output must never run again: no expression
                // callback for the names read here.
                int n = getVariableName(s + 1, myName, myVarCb, nullptr, 0,
                                        myMods);
                // Without a name the '$' falls through and is copied like any other character.
                if (n > 0)
                {
                    myValue.freeData();
                    myVarCb(myName.buffer(), myValue);
                    if (myMods.isstring())
                        myValue.applyModifiers(myMods);
                    // Added straight to the word, so blanks, quotes and operators in the value
                    // have no meaning there and cannot split it.
                    myWord.append(myValue.buffer());
                    s += n + 1;
                    continue;
                }
            }
            if (q == '"' && c == '`' && s[1])
            {
                s = backquoted(s);
                continue;
            }
            myWord.append(c);
            ++s;
        }
        // An unclosed quote ends at the terminator, which must not be stepped over.
        return *s ? s + 1 : s;
    }

    // Copies a backquoted text with its backquotes.
    const char *
    backquoted(const char *s)
    {
        int n = getExpression(s + 1, myName);
        myWord.append(s, n + 1);
        return s + n + 1;
    }

    void
    endWord(bool plain)
    {
        if (myIO)
        {
            // The word after an operator is its file whatever it looks like, quoted or not, and
            // does not become an argument.
            if (myPending != CSH_NONE)
            {
                takeFile(myWord.buffer());
                return;
            }
            if (plain)
            {
                // An operator counts only while its target is free. In "ls > a > b" the file a is
                // taken, so the second ">" and "b" become plain words. '>' and '>&' block each
                // other, as both targets are checked.
                CshOp op = cshOperator(myWord.buffer());
                if (op >= CSH_OUT && op <= CSH_APPENDERR &&
                    !myIO->myOutFile.isstring() &&
                    !myIO->myOutErrFile.isstring())
                {
                    myPending = op;
                    return;
                }
                if ((op == CSH_IN || op == CSH_HEREDOC) &&
                    !myIO->myInFile.isstring())
                {
                    myPending = op;
                    return;
                }
            }
        }
        addWord(myWord.buffer());
    }

    void
    takeFile(const char *file)
    {
        switch (myPending)
        {
        case CSH_OUT:
        case CSH_APPEND:
            myIO->myOutFile.harden(file);
            myIO->myOutAppend = (myPending == CSH_APPEND);
            break;
        case CSH_OUTERR:
        case CSH_APPENDERR:
            myIO->myOutErrFile.harden(file);
            myIO->myOutAppend = (myPending == CSH_APPENDERR);
            break;
        case CSH_IN:
        case CSH_HEREDOC:
            myIO->myInFile.harden(file);
            myIO->myInHereDoc = (myPending == CSH_HEREDOC);
            break;
        case CSH_NONE:
            break;
        }
        myPending = CSH_NONE;
    }

    void
    addWord(const char *w)
    {
        myOut.append(w);
        // The separator follows each word, so an empty word still leaves its mark and survives the
        // split.
        myOut.append(theWordSep);
    }

    UT_String::CshLookup myVarCb;
    bool myHaveExpr;
    UT_StringCshIO *myIO;
    UT_WorkBuffer &myOut;
    // The operator that waits for its file name, or CSH_NONE.
    CshOp myPending;
    UT_WorkBuffer myWord;
    UT_WorkBuffer myName;
    UT_String myValue;
    UT_String myMods;
};

} // namespace

// Builds the words of the C-shell parse into the string's own text, words
// separated by theWordSep.  False for a null text.
bool
UT_String::cshWords(CshLookup varLookup, CshLookup exprLookup, int *status,
                    UT_StringCshIO *io)
{
    if (status)
        *status = 0;
    if (io)
    {
        // Cleared before parsing, because endWord reads these fields to see whether a target is
        // already taken.
        io->myOutFile = "";
        io->myOutErrFile = "";
        io->myInFile = "";
        io->myOutAppend = 0;
        io->myInHereDoc = 0;
    }
    if (!myData)
        return false;

    UT_WorkBuffer expanded;
    // Variables and commands are replaced before the text is split, so pass 2 finds the words in
    // the expanded text.
    cshExpand(myData, varLookup, exprLookup, expanded);

    UT_WorkBuffer words;
    CshWords(varLookup, exprLookup != nullptr, io, words)
        .parse(expanded.buffer());
    harden(words.buffer(), words.length());
    return true;
}

int
UT_String::cshParse(UT_WorkArgs &argv, CshLookup varLookup,
                    CshLookup exprLookup, int *status, UT_StringCshIO *io)
{
    argv.setArg(0, nullptr);
    if (!cshWords(varLookup, exprLookup, status, io))
        return 0;
    return tokenizeInPlace(argv, theWordSep);
}

int
UT_String::cshParse(char *argv[], int maxArgs, CshLookup varLookup,
                    CshLookup exprLookup, int *status, UT_StringCshIO *io)
{
    if (!argv || maxArgs < 1)
    {
        if (status)
            *status = 0;
        return 0;
    }
    argv[0] = nullptr;
    if (!cshWords(varLookup, exprLookup, status, io))
        return 0;
    return tokenizeInPlace(argv, maxArgs, theWordSep);
}

// ===========================================================================
// Replacement
// ===========================================================================

int
UT_String::changeWord(const char *from, const char *to, bool all)
{
    if (!myData || !*myData || !from || !to || !*from)
        return 0;
    size_t fl = ::strlen(from);
    UT_WorkBuffer out;
    const char *copied = myData;
    int n = 0;
    for (const char *p = myData; (p = ::strstr(p, from)) != nullptr;)
    {
        // The tests read the original text and the result grows in out, so a replacement cannot
        // create or hide a word boundary for later matches.
        if ((p == myData || isWordBoundary(p[-1])) && isWordBoundary(p[fl]))
        {
            out.append(copied, (int)(p - copied));
            out.append(to);
            p += fl;
            copied = p;
            ++n;
            if (!all)
                break;
        }
        else
            ++p;
    }
    if (!n)
        return 0;
    out.append(copied);
    harden(out.buffer(), out.length());
    return n;
}

int
UT_String::changeQuotedWord(const char *from, const char *to, int quote,
                            bool all)
{
    if (!myData || !*myData || !from || !to || !*from)
        return 0;
    const char *q = ::strchr(myData, quote);
    // strchr finds the terminator when asked for 0, so a zero quote needs its own test.
    if (!q || !quote)
        return 0;
    size_t fl = ::strlen(from);
    UT_WorkBuffer out;
    // Nothing before the first quote can be inside quotes, so that part is copied in one go.
    out.append(myData, (int)(q - myData));
    bool inside = false;
    int n = 0;
    const char *p = q;
    while (*p)
    {
        if (*p == (char)quote)
        {
            // Each quote switches the state; a backslash before it makes no difference here.
            inside = !inside;
            out.append(*p++);
            continue;
        }
        if (inside && ::strncmp(p, from, fl) == 0 &&
            (p == myData || isWordBoundary(p[-1])) && isWordBoundary(p[fl]))
        {
            out.append(to);
            p += fl;
            ++n;
            if (!all)
            {
                // After a single replacement the rest follows unchanged and the scan ends.
                out.append(p);
                break;
            }
            continue;
        }
        out.append(*p++);
    }
    if (!n)
        return 0;
    harden(out.buffer(), out.length());
    return n;
}

int
UT_String::changeString(const char *from, const char *to, bool fullword)
{
    return fullword ? changeWord(from, to, true) : substitute(from, to, true);
}

int
UT_String::substitute(const char *find, const char *replacement, bool all)
{
    if (!myData || !find || !replacement || !*find)
        return 0;
    size_t fl = ::strlen(find);
    UT_WorkBuffer out;
    const char *copied = myData;
    int n = 0;
    // The search goes on behind the replaced text and never looks into the replacement, so it ends
    // even for "a" to "aa": "aba" becomes "aabaa" with a count of 2.
    for (const char *p; (p = ::strstr(copied, find)) != nullptr;)
    {
        out.append(copied, (int)(p - copied));
        out.append(replacement);
        copied = p + fl;
        ++n;
        if (!all)
            break;
    }
    if (!n)
        return 0;
    out.append(copied);
    harden(out.buffer(), out.length());
    return n;
}

int
UT_String::replace(int pos, int len, const char *str)
{
    int total = length();
    // Comparing len with total - pos avoids pos + len, which could overflow for large values.
    if (pos < 0 || len < 0 || pos > total || len > total - pos)
        return 0;
    if (!str)
        str = "";
    harden();

    // The new text may lie in our own buffer, which realloc may move.
    std::string tmp;
    if (str >= myData && str <= myData + total)
    {
        tmp.assign(str);
        str = tmp.c_str();
    }
    int nl = (int)::strlen(str);
    // The change in length is also the result: putting "xyz" in place of 2 characters at position
    // 1 of "abcd" gives "axyzd" and returns 1. A refused range returns 0 as well.
    int diff = nl - len;
    // The block grows before the tail is moved up. When the text shrinks, the block keeps its
    // size.
    if (diff > 0)
        myData = (char *)::realloc(myData, (size_t)(total + diff + 1));
    ::memmove(myData + pos + nl, myData + pos + len,
              (size_t)(total - pos - len + 1));
    ::memcpy(myData + pos, str, (size_t)nl);
    return diff;
}

bool
UT_String::replacePrefix(const char *oldPrefix, const char *newPrefix)
{
    if (!myData || !oldPrefix)
        return false;
    size_t ol = ::strlen(oldPrefix);
    // An empty old prefix matches each text, so newPrefix is then simply put in front;
    // replaceSuffix likewise appends for an empty suffix.
    if (::strncmp(myData, oldPrefix, ol) != 0)
        return false;
    UT_WorkBuffer out;
    out.append(newPrefix);
    out.append(myData + ol);
    harden(out.buffer(), out.length());
    return true;
}

bool
UT_String::replaceSuffix(const char *oldSuffix, const char *newSuffix)
{
    if (!myData || !oldSuffix)
        return false;
    size_t tl = ::strlen(myData), ol = ::strlen(oldSuffix);
    if (tl < ol || ::memcmp(myData + tl - ol, oldSuffix, ol) != 0)
        return false;
    UT_WorkBuffer out;
    out.append(myData, (int)(tl - ol));
    out.append(newSuffix);
    harden(out.buffer(), out.length());
    return true;
}

int
UT_String::substr(UT_String &dest, int start, int len) const
{
    // Cleared first, so a refused range leaves dest null. dest has to be another string, since its
    // old text is gone before ours is read.
    dest = (const char *)nullptr;
    if (!myData || start < 0 || len < 0)
        return 0;
    int tl = (int)::strlen(myData);
    // A start at the end of the text is refused, except for 0 on an empty text, which gives an
    // empty result.
    if (start > tl - 1 && !(tl == 0 && start == 0))
        return 0;
    // A len of 0, or one that is too large, means up to the end: from 2 in "abcdef", a len of 2
    // gives "cd" while 0 and 9 give "cdef".
    if (len != 0 && len <= tl - start)
    {
        dest.harden(myData + start, len);
        return len;
    }
    dest.harden(myData + start);
    return tl - start;
}

// ===========================================================================
// Forcing and trimming
// ===========================================================================

int
UT_String::forceValidVariableName(const char *safeChars)
{
    if (!myData)
        return 0;
    int n = 0;
    for (char *p = myData; *p; ++p)
    {
        char c = *p;
        if (::isalnum((unsigned char)c) || c == '_' ||
            (safeChars && ::strchr(safeChars, c)))
            continue;
        // The text is copied only when something has to change, so a valid name stays borrowed.
        // harden may move the text, hence p is found again by its offset.
        if (!isHard())
        {
            size_t off = (size_t)(p - myData);
            harden();
            p = myData + off;
        }
        *p = '_';
        ++n;
    }
    // With safe characters the text's end counts as one of them.
    char first = myData[0];
    // The first character is tested after the replacements: "1 a" without safe characters becomes
    // "1_a", then "_1_a", and counts as 2 changes.
    if (isDigit(first) || (safeChars && ::strchr(safeChars, first)))
    {
        size_t len = ::strlen(myData);
        char *out = (char *)::malloc(len + 2);
        out[0] = '_';
        ::memcpy(out + 1, myData, len + 1);
        adoptOwned(out);
        ++n;
    }
    return n;
}

bool
UT_String::forceAlphaNumeric()
{
    if (!myData || !*myData)
        return false;
    bool changed = false;
    for (char *p = myData; *p; ++p)
    {
        if (::isalnum((unsigned char)*p) || *p == '_')
            continue;
        // Hardened at the first change alone; p is set again from its offset, since the text may
        // have moved.
        if (!changed)
        {
            size_t off = (size_t)(p - myData);
            harden();
            p = myData + off;
            changed = true;
        }
        *p = '_';
    }
    return changed;
}

bool
UT_String::trimSpace(bool singleBlank)
{
    bool any = false;
    if (myData)
        for (const char *p = myData; *p && !any; ++p)
            any = isSpace(*p);
    if (!any)
    {
        // Even with nothing to trim the text ends up owned, so the caller may edit it after either
        // result.
        if (myData)
            harden();
        return false;
    }
    harden();
    char *d = myData;
    const char *s = myData;
    // With singleBlank, inner runs shrink to one blank and those at both ends go; without it all
    // white space goes. "  a  b " gives "a b" or "ab".
    if (singleBlank)
    {
        while (isSpace(*s))
            ++s;
        while (*s)
        {
            if (isSpace(*s))
            {
                while (isSpace(*s))
                    ++s;
                // The blank is written only when more text follows, which drops the trailing run.
                if (*s)
                    *d++ = ' ';
                continue;
            }
            *d++ = *s++;
        }
    }
    else
    {
        for (; *s; ++s)
            if (!isSpace(*s))
                *d++ = *s;
    }
    *d = '\0';
    return true;
}

int
UT_String::strip(const char *chars)
{
    if (!myData || !*myData || !chars || !*chars)
        return 0;
    // Checked first so that text without any of these characters is not copied.
    if (!::strpbrk(myData, chars))
        return 0;
    harden();
    CharSet set(chars);
    char *d = myData;
    int n = 0;
    for (const char *s = myData; *s; ++s)
    {
        if (set.has(*s))
            ++n;
        else
            *d++ = *s;
    }
    *d = '\0';
    return n;
}

void
UT_String::removeTrailingDigits()
{
    if (!myData || !*myData)
        return;
    size_t len = ::strlen(myData);
    size_t cut = len;
    // Stops at the first character, so text made of digits alone is recognised below and left as
    // it is, while "shot012" becomes "shot".
    while (cut > 1 && isDigit(myData[cut - 1]))
        --cut;
    if (cut == len || (cut == 1 && isDigit(myData[0])))
        return;
    harden();
    myData[cut] = '\0';
}

bool
UT_String::truncateMiddle(int maxLength)
{
    int len = length();
    if (len <= maxLength)
        return false;
    if (maxLength <= 0)
    {
        *this = "";
        return true;
    }
    // There is no room for text beside the dots, so as many dots as fit make the result.
    if (maxLength <= 3)
    {
        harden("...", maxLength);
        return true;
    }
    // The three dots come out of maxLength, and an odd character goes to the tail. "abcdefghij"
    // cut to 8 has a head of 2 and a tail of 3: "ab...hij".
    int head = (maxLength - 3) / 2;
    int tail = maxLength - 3 - head;
    char *out = (char *)::malloc((size_t)maxLength + 1);
    ::memcpy(out, myData, (size_t)head);
    ::memcpy(out + head, "...", 3);
    ::memcpy(out + head + 3, myData + len - tail, (size_t)tail);
    out[maxLength] = '\0';
    adoptOwned(out);
    return true;
}

bool
UT_String::format(int width)
{
    if (width < 1 || !myData)
        return false;
    const char *t = myData;
    UT_WorkBuffer out;
    bool broke = false;
    // lineStart is the start of the line not yet written, col the characters counted on it, and
    // brk the latest place where it may be broken, or -1.
    int lineStart = 0, col = 0, brk = -1;
    int i = 0;
    while (t[i])
    {
        char c = t[i];
        // A line break already in the text ends the line as it is and restarts the count.
        if (c == '\n')
        {
            out.append(t + lineStart, i + 1 - lineStart);
            lineStart = i + 1;
            col = 0;
            brk = -1;
            ++i;
            continue;
        }
        // The line is full and more text follows. With width 5, "aaa bbb" fills up at its second
        // 'b' and breaks at the blank: "aaa", then "bbb". With no break point the line is cut
        // after width characters.
        if (col >= width)
        {
            int end = brk >= 0 ? brk : lineStart + width;
            out.append(t + lineStart, end - lineStart);
            out.append('\n');
            broke = true;
            int j = end;
            // Blanks at the break are dropped, so the next line starts with text.
            while (t[j] == ' ' || t[j] == '\t')
                ++j;
            lineStart = i = j;
            col = 0;
            brk = -1;
            continue;
        }
        if (c == ' ' || c == '\t')
        {
            // The break point is the start of the blanks, which keeps them off the end of the
            // finished line.
            brk = i;
            while (t[i] == ' ' || t[i] == '\t')
            {
                ++i;
                ++col;
            }
            continue;
        }
        ++col;
        // The break comes after the hyphen, which stays on the upper line.
        if (c == '-' && col < width)
            brk = i + 1;
        ++i;
    }
    // Text that needed no break is not rewritten, so borrowed text stays borrowed.
    if (!broke)
        return false;
    out.append(t + lineStart, i - lineStart);
    harden(out.buffer(), out.length());
    return true;
}

// ===========================================================================
// Paths
// ===========================================================================

bool
UT_String::collapsePathParts(const char *const *parts, int count, char *buf, size_t size,
                             size_t &len)
{
    // buf holds components as "/a/b", without a slash at the end. A len of 0 therefore stands for
    // the root, and the caller adds the '/' itself. The parts are joined as though a slash stood
    // between them.
    len = 0;
    if (!size)
        return false;
    for (int k = 0; k < count; ++k)
    {
        const char *p = parts[k] ? parts[k] : "";
        while (*p)
        {
            while (*p == '/')
                ++p;
            if (!*p)
                break;
            const char *b = p;
            while (*p && *p != '/')
                ++p;
            const size_t n = (size_t)(p - b);
            if (n == 1 && b[0] == '.')
                continue;
            if (n == 2 && b[0] == '.' && b[1] == '.')
            {
                // A ".." above the root fails instead of staying at the root.
                if (len == 0)
                    return false;
                // Steps back to the slash that opens the last component and drops that too. With
                // len above 0 there is such a slash, as each component is written behind one.
                while (buf[--len] != '/')
                    ;
                continue;
            }
            // The slash and the component must leave one byte for the terminator.
            if (len + 1 + n >= size)
                return false;
            buf[len++] = '/';
            std::memcpy(buf + len, b, n);
            len += n;
        }
    }
    buf[len] = '\0';
    return true;
}

bool
UT_String::collapseAbsolutePath(bool)
{
    if (!myData || myData[0] != '/')
        return false;
    // The result is never longer than the path.
    const size_t size = ::strlen(myData) + 2;
    std::string out(size, '\0');
    size_t len = 0;
    const char *parts[1] = {myData};
    // For "/a/./b/../c" the '.' is skipped, ".." takes "/b" back, and "/a/c" remains. A path that
    // climbs above the root leaves the string unchanged.
    if (!collapsePathParts(parts, 1, &out[0], size, len))
        return false;
    if (len == 0)
        out[len++] = '/';
    harden(out.c_str(), (int)len);
    return true;
}

void
UT_String::getRelativePath(const char *fromDir, const char *toPath)
{
    if (!fromDir || !toPath || fromDir[0] != '/' || toPath[0] != '/')
    {
        harden("");
        return;
    }
    // i is the length of the common start, which may end inside a component: "/usr/lib" and
    // "/usr/local" share "/usr/l".
    size_t i = 0;
    while (fromDir[i] && fromDir[i] == toPath[i])
        ++i;

    // ".." for the component at rest and one more for each further slash
    // (a final slash does not count).
    auto climb = [](std::string &out, const char *rest) {
        out = "..";
        for (const char *p = rest; *p; ++p)
            if (*p == '/' && p[1])
                out += "/..";
    };

    std::string out;
    if (!fromDir[i] && !toPath[i])
        out = ".";
    else if (!toPath[i] && (fromDir[i] == '/' || toPath[i - 1] == '/'))
    {
        // The target lies above fromDir, so only climbing is needed: from "/a/b/c" to "/a" the
        // rest is "b/c", which gives "../..".
        const char *rest = fromDir + i;
        if (*rest == '/')
            ++rest;
        if (!*rest)
            out = ".";
        else
            climb(out, rest);
    }
    else if (!fromDir[i] && (toPath[i] == '/' || fromDir[i - 1] == '/'))
    {
        // fromDir lies above the target, so the rest of the target is the answer: "/a" to "/a/b"
        // gives "b".
        const char *rest = toPath + i;
        if (*rest == '/')
            ++rest;
        out = *rest ? rest : ".";
    }
    else
    {
        // Goes back to just behind the last common slash, so that whole components are compared.
        // For "/usr/lib" and "/usr/local" this climbs out of "lib" and gives "../local".
        size_t k = i;
        while (k > 0 && fromDir[k - 1] != '/')
            --k;
        // fromDir[k - 1] is the last common slash.
        climb(out, fromDir + k);
        out += '/';
        out += toPath + k;
    }
    if (out.size() >= 2 && out.back() == '/')
        out.pop_back();
    harden(out.c_str(), (int)out.size());
}

UT_String
UT_String::pathUpToExtension() const
{
    UT_String result(ALWAYS_DEEP);
    if (!myData)
        return result;
    const char *dot = ::strrchr(myData, '.');
    const char *slash = ::strrchr(myData, '/');
    // A dot before the last slash belongs to a directory name, so "/a.b/c" has no extension and
    // comes back whole.
    if (dot && (!slash || dot > slash))
    {
        // When the last dot is the first character nothing comes before it, and the result stays
        // null.
        if (dot == myData)
            return result;
        result.harden(myData, (int)(dot - myData));
    }
    else
        result.harden(myData);
    return result;
}

void
UT_String::splitPath(UT_String &dir, UT_String &file) const
{
    const char *slash = myData ? ::strrchr(myData, '/') : nullptr;
    if (!slash)
    {
        // Without a slash there is no directory: dir becomes null and the whole text is the file.
        dir = (const char *)nullptr;
        if (myData && *myData)
            file.harden(myData);
        else
            file = (const char *)nullptr;
        return;
    }
    // The slash of the root is kept, so "/x" splits into "/" and "x". dir must not be this string,
    // because the text is read again for file.
    if (slash == myData)
        dir.harden("/");
    else
        dir.harden(myData, (int)(slash - myData));
    if (slash[1])
        file.harden(slash + 1);
    else
        file = (const char *)nullptr;
}

// ===========================================================================
// Numbered names
// ===========================================================================

const char *
UT_String::suffix() const
{
    if (!myData || !*myData)
        return nullptr;
    // Ends at the trailing digits, or at the terminator when there are none, so null means only a
    // null or empty text. The pointer goes into our own text.
    const char *p = myData + ::strlen(myData);
    while (p > myData && isDigit(p[-1]))
        --p;
    return p;
}

UT_String *
UT_String::base() const
{
    // Made with new, so the caller has to delete it.
    UT_String *b = new UT_String;
    const char *s = suffix();
    b->harden(myData, s ? (int)(s - myData) : 0);
    return b;
}

bool
UT_String::parseNumberedFilename(UT_String &prefix, UT_String &number,
                                 UT_String &suf, bool allowMinus,
                                 bool allowPoint) const
{
    if (!myData)
        return false;
    int len = (int)::strlen(myData);
    const char *slash = ::strrchr(myData, '/');
    int fileStart = slash ? (int)(slash - myData) + 1 : 0;

    // The search for the number starts at the last dot, so digits in the extension are passed
    // over: "shot.012.mp4" gives "shot.", "012" and ".mp4". A dot that opens the file name does
    // not mark an extension.
    int start = -1;
    if (len > 0 && myData[len - 1] == '.')
        start = len - 1;
    else
    {
        for (int i = len - 1; i > fileStart; --i)
            if (myData[i] == '.')
            {
                start = i;
                break;
            }
        if (start < 0)
            start = len - 1;
    }

    int digit = -1;
    // Stops at the start of the file name, so digits in directory names do not count.
    for (int i = start; i >= fileStart; --i)
        if (isDigit(myData[i]))
        {
            digit = i;
            break;
        }
    if (digit < 0)
    {
        // Without a number the whole text goes to prefix and the other two are empty, so the three
        // still join to the full name.
        prefix.harden(myData);
        number.harden("");
        suf.harden("");
        return false;
    }
    int first = digit;
    // Widens the number to the left. Signs and points count only when allowed, and the last
    // character is always a digit.
    while (first - 1 >= fileStart)
    {
        char c = myData[first - 1];
        if (isDigit(c) || (allowMinus && c == '-') || (allowPoint && c == '.'))
            --first;
        else
            break;
    }
    prefix.harden(myData, first);
    number.harden(myData + first, digit + 1 - first);
    suf.harden(myData + digit + 1);
    return true;
}

void
UT_String::incrementNumberedName()
{
    harden();
    const char *s = suffix();
    // A name without a trailing number gets a 2 at its end, so "box" becomes "box2".
    if (!s || !*s)
    {
        size_t len = ::strlen(myData);
        char *out = (char *)::malloc(len + 2);
        ::memcpy(out, myData, len);
        out[len] = '2';
        out[len + 1] = '\0';
        adoptOwned(out);
        return;
    }
    // Increment the significant digits as text: no overflow for long runs.
    size_t runStart = (size_t)(s - myData);
    size_t len = ::strlen(myData);
    size_t runLen = len - runStart;
    const char *sig = s;
    // Leading zeros are passed over, but the last digit is kept even when it is 0.
    while (*sig == '0' && sig[1])
        ++sig;
    std::string digits(sig);
    size_t k = digits.size();
    // The carry: trailing nines turn to 0, and the digit before them goes up by one. When all were
    // nines, a 1 is put in front.
    while (k > 0 && digits[k - 1] == '9')
        digits[--k] = '0';
    if (k == 0)
        digits.insert(digits.begin(), '1');
    else
        digits[k - 1]++;

    // A result as long as the old run is written over it, as with "a19" to "a20". Otherwise, as
    // with "a99" to "a100", a new block is built.
    if (digits.size() == runLen)
    {
        ::memcpy(myData + runStart, digits.data(), runLen);
        return;
    }
    char *out = (char *)::malloc(runStart + digits.size() + 1);
    ::memcpy(out, myData, runStart);
    ::memcpy(out + runStart, digits.c_str(), digits.size() + 1);
    adoptOwned(out);
}

namespace
{

// Compares the digit runs at a and b by value without converting them;
// advances both past their runs.
int
compareDigitRuns(const char *&a, const char *&b)
{
    // Drops leading zeros but leaves one digit, so "000" is still read as 0.
    while (*a == '0' && isDigit(a[1]))
        ++a;
    while (*b == '0' && isDigit(b[1]))
        ++b;
    const char *ea = a, *eb = b;
    while (isDigit(*ea))
        ++ea;
    while (isDigit(*eb))
        ++eb;
    // With the leading zeros gone, the longer run is the larger number, and runs of equal length
    // are decided by their first differing digit. Runs of any length compare without overflow.
    ptrdiff_t la = ea - a, lb = eb - b;
    int r = 0;
    if (la != lb)
        r = la < lb ? -1 : 1;
    else
        for (ptrdiff_t i = 0; i < la; ++i)
            if (a[i] != b[i])
            {
                r = a[i] - b[i];
                break;
            }
    a = ea;
    b = eb;
    return r;
}

int
compareNumbered(const char *a, const char *b, bool filename)
{
    // Null sorts before any text, and two nulls are equal.
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    for (;;)
    {
        // Digits on both sides are compared as numbers, so "a9" sorts before "a10".
        if (isDigit(*a) && isDigit(*b))
        {
            int r = compareDigitRuns(a, b);
            if (r)
                return r;
            // Both texts ended with runs of equal value, so "a01" and "a1" compare as equal.
            if (!*a && !*b)
                return 0;
            continue;
        }
        if (*a == *b)
        {
            if (!*a)
                return 0;
            ++a;
            ++b;
            continue;
        }
        if (filename)
        {
            // In file names the dot sorts before other characters, so "a.txt" comes before
            // "a-b.txt", although '-' has the lower code.
            if (*a == '.')
                return -1;
            if (*b == '.')
                return 1;
        }
        // The casts fix the order of bytes from 0x80 up, which would otherwise depend on whether
        // plain char is signed.
        return (int)(signed char)*a - (int)(signed char)*b;
    }
}

} // namespace

int
UT_String::compareNumberedString(const char *a, const char *b)
{
    return compareNumbered(a, b, false);
}

int
UT_String::compareNumberedFilename(const char *a, const char *b)
{
    return compareNumbered(a, b, true);
}

int
UT_String::qsortCmpNumberedString(const void *a, const void *b)
{
    // qsort passes pointers to the array elements, which are themselves char pointers, hence the
    // extra dereference.
    return compareNumbered(*(const char *const *)a, *(const char *const *)b,
                           false);
}

int
UT_String::qsortCmpNumberedString(const char *const *a, const char *const *b)
{
    return compareNumbered(*a, *b, false);
}

int
UT_String::qsortCmpNumberedFilename(const void *a, const void *b)
{
    return compareNumbered(*(const char *const *)a, *(const char *const *)b,
                           true);
}

int
UT_String::qsortCmpNumberedFilename(const char *const *a,
                                    const char *const *b)
{
    return compareNumbered(*a, *b, true);
}
