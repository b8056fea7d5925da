/*
 * Builds, formats and reads text in a growable buffer. Edits that need room go through fits(),
 * which picks a doubled capacity and has grow() swap the storage, so a pointer into the text may
 * go stale with the next edit. While a lock() is held, the clearing and appending calls do
 * nothing. The line readers replace the contents with one line; the command readers repeat them
 * until a line has words, splitting the text in place, so the words in args point into the buffer
 * and last only as long as its text.
 */
#include "UT_WorkBuffer.h"

#include "UT_StreamReader.h"
#include "UT_String.h"
#include "UT_WorkArgs.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace {

const int theChunkSize = 4096;

inline bool
utIsProtectSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

// Doubles cap until needed fits, saturating instead of overflowing.
inline int
utDoubledCapacity(int cap, int needed)
{
    // From 2000, a need of 5000 gives 4000, then 8000. Past half of INT_MAX the exact need is
    // returned instead.
    while (cap < needed)
    {
        if (cap > INT_MAX / 2)
            return needed;
        cap *= 2;
    }
    return cap;
}

} // namespace

bool
UT_WorkBuffer::pointsInto(const char *p) const
{
    // Compared as integers because ordering pointers from unrelated blocks is unspecified. The
    // whole capacity counts as inside, not just the text.
    uintptr_t a = (uintptr_t)p;
    uintptr_t b = (uintptr_t)myBuffer;
    return a >= b && a < b + (uintptr_t)myCapacity;
}

void
UT_WorkBuffer::reserve(int size)
{
    // A failed growth is not reported; capacity() tells whether the room is there.
    grow(size);
}

bool
UT_WorkBuffer::grow(int64 size)
{
    if (size <= myCapacity)
        return true;
    if (size > (int64)INT_MAX)
        return false;
    char *buf;
    // The inline array was never allocated, so the first growth copies it to a new block; later
    // ones can use realloc. If either fails, the old storage and capacity stay in force.
    if (myBuffer == myInline)
    {
        buf = (char *)::malloc((size_t)size);
        if (buf)
            ::memcpy(buf, myInline, INLINE_SIZE);
    }
    else
        buf = (char *)::realloc(myBuffer, (size_t)size);
    if (!buf)
        return false;
    myBuffer = buf;
    myCapacity = (int32)size;
    return true;
}

bool
UT_WorkBuffer::fits(int64 needed)
{
    if (needed <= myCapacity)
        return true;
    if (needed > (int64)INT_MAX)
        return false;
    return grow(utDoubledCapacity(myCapacity, (int)needed));
}

bool
UT_WorkBuffer::appendGrow(const char *data, int count)
{
    // Growing may move the storage and leave data dangling, so a source inside the buffer is
    // remembered as an offset and rebuilt afterwards. The sum is taken in 64 bits so that it
    // cannot overflow before fits() checks it.
    bool inside = pointsInto(data);
    size_t offset = inside ? (size_t)(data - myBuffer) : 0;
    if (!fits((int64)myLength + count + 1))
        return false;
    if (inside)
        data = myBuffer + offset;
    ::memmove(myBuffer + myLength, data, (size_t)count);
    myLength += count;
    myBuffer[myLength] = '\0';
    return true;
}

void
UT_WorkBuffer::assign(const char *data, int count)
{
    if (count <= 0)
    {
        myLength = 0;
        myBuffer[0] = '\0';
        return;
    }
    // The source may be a part of the present text, such as its tail, hence the offset across
    // growth and the memmove. When there is no room the old text stays.
    bool inside = pointsInto(data);
    size_t offset = inside ? (size_t)(data - myBuffer) : 0;
    if (!fits((int64)count + 1))
        return;
    if (inside)
        data = myBuffer + offset;
    ::memmove(myBuffer, data, (size_t)count);
    myBuffer[count] = '\0';
    myLength = count;
}

char *
UT_WorkBuffer::lock(int offset, int size)
{
    // Counted before the checks, so a call that returns null must still be paired with release().
    myLockCount++;
    if (offset < 0 || size < 0 || !grow((int64)offset + size))
        return nullptr;
    return myBuffer + offset;
}

void
UT_WorkBuffer::release(bool recompute_length)
{
    if (myLockCount > 0)
        myLockCount--;
    // With nested locks only the last release recomputes the length; the inner ones ignore the
    // request.
    if (myLockCount == 0 && recompute_length)
        myLength = (int)::strlen(myBuffer);
}

void
UT_WorkBuffer::copyIntoString(UT_String &str) const
{
    str.harden(myBuffer, myLength);
}

void
UT_WorkBuffer::copyIntoString(char *str, int size) const
{
    if (!str || size <= 0)
        return;
    // Cuts the text to leave room for the NUL: size 4 turns "hello" into "hel".
    int n = size - 1 < myLength ? size - 1 : myLength;
    ::memcpy(str, myBuffer, (size_t)n);
    str[n] = '\0';
}

std::ostream &
operator<<(std::ostream &os, const UT_WorkBuffer &buf)
{
    // Goes through a C string, so output ends at the first NUL even if the length reaches further.
    return os << buf.buffer();
}

void
UT_WorkBuffer::write(int pos, char c)
{
    if (pos < 0)
        return;
    if (pos >= myLength)
    {
        // A locked buffer may be overwritten within its text but not extended, since growing could
        // move the storage the lock holder points into.
        if (myLockCount)
            return;
        int oldlen = myLength;
        // Room for the character at pos and the NUL after it. Writing at 4 in "ab" needs 6 bytes,
        // clears bytes 2 and 3 and makes the length 5.
        if (!fits((int64)pos + 2))
            return;
        myLength = pos + 1;
        // The gap between the old end and pos holds no text: clear it so
        // nothing uninitialised ever becomes part of the buffer.
        ::memset(myBuffer + oldlen, 0, (size_t)(pos - oldlen));
        myBuffer[myLength] = '\0';
    }
    myBuffer[pos] = c;
    if (c == '\0')
        myLength = pos;
}

void
UT_WorkBuffer::protectedStrcat(const char *str, bool force_quote)
{
    if (myLockCount)
        return;
    if (!str || !*str)
    {
        // An empty word would vanish from the line, so it is written as a pair of quotes.
        append("\"\"", 2);
        return;
    }
    bool quote = force_quote;
    int extra = 0;
    const char *s;
    // The first pass only measures. White space calls for surrounding quotes, while a quote or
    // backslash costs one escape byte and does not by itself cause quoting.
    for (s = str; *s; ++s)
    {
        if (utIsProtectSpace(*s))
            quote = true;
        else if (*s == '"' || *s == '\\')
            extra++;
    }
    const int64 len = s - str;
    // For the four characters a, space, quote, b this adds 4 + 1 escape + 2 quotes + 1 NUL, 8
    // bytes beyond the present text.
    const int64 needed = myLength + len + extra + (quote ? 2 : 0) + 1;
    if (needed > (int64)INT_MAX)
        return;
    if (needed > myCapacity)
    {
        if (pointsInto(str))
        {
            // The text lives in this buffer: protect a copy of it.
            std::string copy(str, (size_t)len);
            protectedStrcat(copy.c_str(), force_quote);
            return;
        }
        if (!fits(needed))
            return;
    }

    char *d = myBuffer + myLength;
    if (quote)
        *d++ = '"';
    for (s = str; *s; ++s)
    {
        if (*s == '"' || *s == '\\')
            *d++ = '\\';
        *d++ = *s;
    }
    if (quote)
        *d++ = '"';
    *d = '\0';
    myLength = (int)(d - myBuffer);
}

int
UT_WorkBuffer::vsprintf(const char *fmt, va_list ap)
{
    // Starts a little under the capacity, at 1984 for the inline buffer, and retries with more
    // room until the whole result fits.
    int trial = myCapacity - 16;
    for (;;)
    {
        myBuffer[trial - 1] = '\0';
        // Formatting uses up a va_list, so each attempt works on a fresh copy of ap.
        va_list aq;
        va_copy(aq, ap);
        int n = ::vsnprintf(myBuffer, (size_t)trial, fmt, aq);
        va_end(aq);

        if (n >= 0 && n <= trial - 1)
        {
            // The length runs to the first NUL, so a zero printed with %c makes it shorter than
            // the returned count.
            myLength = (int)::strlen(myBuffer);
            return n;
        }
        if (n < 0)
        {
            // A formatting error: growing does not help. Keep what was
            // written, terminated.
            myBuffer[trial - 1] = '\0';
            myLength = (int)::strlen(myBuffer);
            return myLength;
        }

        // Too small: the count tells how far to double, so skip the
        // attempts that are known to fall short.
        if (n > INT_MAX / 2 - 16)
        {
            myBuffer[0] = '\0';
            myLength = 0;
            return -1;
        }
        // A count of 5000 takes trial from 1984 to 3968 to 7936, and fits() then raises the
        // capacity from 2000 to 8000.
        while (trial - 1 < n)
            trial *= 2;
        if (trial + 1 > myCapacity && !fits((int64)trial + 1))
        {
            myBuffer[0] = '\0';
            myLength = 0;
            return -1;
        }
    }
}

int
UT_WorkBuffer::sprintf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsprintf(fmt, ap);
    va_end(ap);
    return n;
}

int
UT_WorkBuffer::appendSprintf(const char *fmt, ...)
{
    // A separate buffer keeps arguments that point into this one valid.
    UT_WorkBuffer tmp;
    va_list ap;
    va_start(ap, fmt);
    int n = tmp.vsprintf(fmt, ap);
    va_end(ap);
    append(tmp.myBuffer, tmp.myLength);
    return n;
}

void
UT_WorkBuffer::strcatFirstWord(const char *str)
{
    if (!str)
        return;
    // The cast matters: isspace is undefined for negative char values.
    while (*str && isspace((uchar)*str))
        ++str;
    const char *end = str;
    while (*end && !isspace((uchar)*end))
        ++end;
    // Checked before the difference is narrowed to int.
    if (end - str <= maxLength())
        append(str, (int)(end - str));
}

bool
UT_WorkBuffer::getline(std::istream &is)
{
    typedef std::istream::traits_type traits;

    if (!is.good())
        return false;
    int c = is.peek();
    if (c == traits::eof())
        return false;
    // An empty line is handled apart because istream::get sets the fail bit when it stores no
    // characters.
    if (c == '\n')
    {
        clear();
        is.get();
        return !is.fail();
    }

    // Leaves the line feed in the stream, and stops at capacity - 1 characters when the line is
    // longer. A 4500-character line gives 1999 here and the other 2501 through chunk.
    is.get(myBuffer, myCapacity, '\n');
    if (is.fail())
        return false;
    myLength = (int)::strlen(myBuffer);
    if (!is.eof())
    {
        char chunk[theChunkSize];
        for (;;)
        {
            // Peeking tells a finished line from a full chunk. A last line without a line feed
            // ends at end of file and still counts as read.
            c = is.peek();
            if (c == '\n' || c == traits::eof())
                break;
            is.get(chunk, theChunkSize, '\n');
            if (is.fail())
                return false;
            if (!append(chunk, (int)::strlen(chunk)))
                return false;
        }
        if (c == '\n')
            is.get();
    }
    if (myLength > 0 && myBuffer[myLength - 1] == '\r')
        myBuffer[--myLength] = '\0';
    return true;
}

bool
UT_WorkBuffer::getline(FILE *fp)
{
    if (!fp || feof(fp) || ferror(fp))
        return false;
    clear();
    if (!::fgets(myBuffer, myCapacity, fp))
        return false;
    myLength = (int)::strlen(myBuffer);

    char chunk[theChunkSize];
    // fgets keeps the line feed, so its absence means that the line goes on or the file has ended.
    while (!(myLength > 0 && myBuffer[myLength - 1] == '\n'))
    {
        if (!::fgets(chunk, theChunkSize, fp))
            break;
        if (!append(chunk, (int)::strlen(chunk)))
            return false;
    }

    // The line feed goes first, as the carriage return can only be seen once it is last.
    if (myLength > 0 && myBuffer[myLength - 1] == '\n')
        myBuffer[--myLength] = '\0';
    if (myLength > 0 && myBuffer[myLength - 1] == '\r')
        myBuffer[--myLength] = '\0';
    return true;
}

bool
UT_WorkBuffer::cmdGetLine(std::istream &is, UT_WorkArgs &args, int &line_num,
                          const char *comment_chars, const char *separators)
{
    return utCmdGetLine(*this, &is, nullptr, args, line_num, comment_chars,
                        separators);
}

bool
UT_WorkBuffer::cmdGetLine(UT_StreamReader &is, UT_WorkArgs &args, int &line_num,
                          const char *comment_chars, const char *separators)
{
    return utCmdGetLine(*this, &is, nullptr, args, line_num, comment_chars,
                        separators);
}

bool
UT_WorkBuffer::cmdGetLine(FILE *fp, UT_WorkArgs &args, int &line_num,
                          const char *comment_chars, const char *separators)
{
    if (!fp)
        return false;
    // The cast chooses between the two utCmdGetLine overloads; a bare nullptr would fit both.
    return utCmdGetLine(*this, (std::istream *)nullptr, fp, args, line_num, comment_chars,
                        separators);
}

namespace {

// Splits text in place at runs of separator characters into args, which
// must be empty.
int
utTokenize(char *text, UT_WorkArgs &args, const char *separators)
{
    if (!text || !*text)
        return 0;
    // strtok_r writes a NUL after each word and skips runs of separators, so no empty words arise.
    // Each word is stored at the current count, which appends it.
    char *save = nullptr;
    for (char *w = ::strtok_r(text, separators, &save); w;
         w = ::strtok_r(nullptr, separators, &save))
        args.setArg(args.getArgc(), w);
    return args.getArgc();
}


// Reads lines with readLine until one holds words after cutting comments.
template <typename ReadLine>
bool
cmdGetWords(UT_WorkBuffer &buf, ReadLine readLine, UT_WorkArgs &args,
            int &line_num, const char *comment_chars, const char *separators)
{
    // strtok_r does not accept a null separator string.
    if (!separators)
        separators = "";

    // Empties the list, so that words are stored from index 0 and a false return leaves no old
    // ones behind.
    args.setArg(0, nullptr);
    for (;;)
    {
        if (!readLine())
            return false;

        // The lock spans the in-place cutting and must end before the next readLine(), whose
        // clearing and appending it would block.
        char *text = buf.lock();
        if (comment_chars && *comment_chars)
        {
            char *cut = ::strpbrk(text, comment_chars);
            if (cut)
                *cut = '\0';
        }
        // Blank and comment lines count too: a comment, an empty line and then "a b" add 3 in one
        // call.
        line_num++;
        utTokenize(text, args, separators);
        // The length stays that of the line as read, though the text now holds NULs between its
        // words.
        buf.release(false);

        if (args.getArgc() > 0)
            return true;
    }
}

} // namespace

bool
utCmdGetLine(UT_WorkBuffer &buf, std::istream *is, FILE *fp,
             UT_WorkArgs &args, int &line_num, const char *comment_chars,
             const char *separators)
{
    if (!is && !fp)
        return false;
    // The stream wins if both sources are given.
    return cmdGetWords(buf, [&] { return is ? buf.getline(*is) : buf.getline(fp); },
                       args, line_num, comment_chars, separators);
}

bool
utCmdGetLine(UT_WorkBuffer &buf, UT_StreamReader *is, FILE *fp,
             UT_WorkArgs &args, int &line_num, const char *comment_chars,
             const char *separators)
{
    if (!is && !fp)
        return false;
    return cmdGetWords(buf, [&] { return is ? is->getLine(buf, '\n') : buf.getline(fp); },
                       args, line_num, comment_chars, separators);
}

bool
UT_WorkBuffer::getNextToken(const char *&str, const char *separators)
{
    if (!str || !*str)
        return false;
    if (separators)
    {
        str += ::strspn(str, separators);
        if (!*str)
            return false;
    }
    // The text at str must lie outside this buffer, since clear() overwrites the first byte before
    // the token is copied.
    clear();
    int n = separators ? (int)::strcspn(str, separators) : (int)::strlen(str);
    append(str, n);
    str += n;
    // Steps over a single separator; the next call skips the rest of a run. With a comma, "a,,b"
    // gives "a", then "b". Without separators the token is all that remains.
    if (*str)
        ++str;
    return true;
}

bool
UT_WorkBuffer::stripComments(char comment_char)
{
    if (!myBuffer)
        return false;
    // Holds the open quote character, or 0 outside quotes. Only the same character closes it, so
    // an apostrophe inside double quotes is plain text.
    char quote = 0;
    for (char *s = myBuffer; *s; ++s)
    {
        char c = *s;
        if (c == '\\')
        {
            // A backslash hides the next character, inside quotes or out. One at the very end
            // stops the scan, as skipping on would pass the terminator.
            if (!s[1])
                break;
            ++s;
        }
        else if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == comment_char)
        {
            *s = '\0';
            myLength = (int)(s - myBuffer);
            return true;
        }
    }
    return false;
}
