#ifndef UT_WORKBUFFER_H
#define UT_WORKBUFFER_H

// Scratch text buffer: growable, NUL-terminated, with inline storage so that
// short texts never touch the heap.

#include "SYS_Types.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iosfwd>

class UT_String;
class UT_StreamReader;
class UT_WorkArgs;

#if defined(__GNUC__)
#define UT_WORKBUFFER_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define UT_WORKBUFFER_PRINTF(f, a)
#endif

class UT_WorkBuffer
{
public:
    enum { INLINE_SIZE = 2000 };

    UT_WorkBuffer()
        : myBuffer(myInline), myCapacity(INLINE_SIZE), myLength(0),
          myLockCount(0)
    {
        myInline[0] = '\0';
    }
    ~UT_WorkBuffer()
    {
        if (myBuffer != myInline)
            ::free(myBuffer);
    }

    UT_WorkBuffer(const UT_WorkBuffer &) = delete;
    UT_WorkBuffer &operator=(const UT_WorkBuffer &) = delete;

    // Read access.
    const char *buffer() const { return myBuffer; }
    int length() const { return myLength; }
    int capacity() const { return myCapacity; }
    bool isEmpty() const { return myLength == 0; }
    bool isLocked() const { return myLockCount > 0; }
    char operator()(int i) const { return myBuffer[i]; }

    // The longest text a buffer holds (its 32-bit length leaves room for
    // the terminating NUL).
    static int maxLength() { return INT32_MAX - 1; }

    // Grows the capacity to exactly size bytes when it is smaller.
    void reserve(int size);

    // Raw write access: lock() hands out a pointer at offset with at least
    // offset + size bytes available (null when that much cannot be had;
    // the lock still counts); release() ends it, optionally
    // recomputing the length from the text.
    char *lock(int offset = 0, int size = 0);
    void release(bool recompute_length = false);

    bool isNullTerminated() const { return myBuffer[myLength] == '\0'; }

    void copyIntoString(UT_String &str) const;
    void copyIntoString(char *str, int size) const;

    // Stores c at pos, extending the text (cleared up to pos) when pos is
    // at or beyond the end. Storing a NUL truncates.
    void write(int pos, char c);

    // Appends the text quoted and escaped when needed.
    void protectedStrcat(const char *str, bool force_quote = false);

    int vsprintf(const char *fmt, va_list ap);
    int sprintf(const char *fmt, ...) UT_WORKBUFFER_PRINTF(2, 3);
    int appendSprintf(const char *fmt, ...) UT_WORKBUFFER_PRINTF(2, 3);

    // Appends the first white-space separated word of str.
    void strcatFirstWord(const char *str);

    // Replace the contents with the next line (line feed and a carriage
    // return before it removed). False at the end or on failure.
    bool getline(std::istream &is);
    bool getline(FILE *fp);

    // Read the next line holding words into args (comments cut at any of
    // comment_chars, words split at any of separators). line_num counts
    // every line read.
    bool cmdGetLine(std::istream &is, UT_WorkArgs &args, int &line_num,
                    const char *comment_chars = "#",
                    const char *separators = " \t\n\r");
    bool cmdGetLine(FILE *fp, UT_WorkArgs &args, int &line_num,
                    const char *comment_chars = "#",
                    const char *separators = " \t\n\r");
    bool cmdGetLine(UT_StreamReader &is, UT_WorkArgs &args, int &line_num,
                    const char *comment_chars = "#",
                    const char *separators = " \t\n\r");

    // Copies the next token at str into the buffer and advances str past
    // it and the separator ending it. False when no token is left.
    bool getNextToken(const char *&str, const char *separators);

    // Cuts the text at the first comment character outside quotes.
    bool stripComments(char comment_char = '#');

    // Inline editing. All do nothing while locked.
    void clear()
    {
        if (myLockCount)
            return;
        myLength = 0;
        myBuffer[0] = '\0';
    }
    // The appends return false, leaving the text as it was, when the
    // result would pass maxLength() or memory runs out.
    bool append(char c)
    {
        if (myLockCount)
            return false;
        if (myLength + 1 >= myCapacity && !fits((int64)myLength + 2))
            return false;
        myBuffer[myLength++] = c;
        myBuffer[myLength] = '\0';
        return true;
    }
    bool append(const char *data, int count)
    {
        if (myLockCount || count <= 0)
            return count == 0;
        if ((int64)myLength + count + 1 > myCapacity)
            return appendGrow(data, count);
        ::memmove(myBuffer + myLength, data, (size_t)count);
        myLength += count;
        myBuffer[myLength] = '\0';
        return true;
    }
    bool append(const char *str)
    {
        if (!str)
            return true;
        const size_t n = ::strlen(str);
        if (n > (size_t)maxLength())
            return false;
        return append(str, (int)n);
    }
    void strcat(const char *str) { append(str); }
    void strncat(const char *str, int count)
    {
        if (myLockCount || !str || count <= 0)
            return;
        append(str, (int)::strnlen(str, (size_t)count));
    }
    void strcpy(const char *str, int count)
    {
        if (myLockCount)
            return;
        int n = (str && count > 0) ? (int)::strnlen(str, (size_t)count) : 0;
        assign(str, n);
    }
    void strcpy(const char *str)
    {
        if (myLockCount)
            return;
        assign(str, str ? (int)::strlen(str) : 0);
    }

private:
    // Makes room for needed bytes, doubling the capacity; false, with the
    // buffer unchanged, past the largest capacity or out of memory.
    bool fits(int64 needed);
    // Grows the capacity to exactly size bytes; false as for fits().
    bool grow(int64 size);
    // Slow paths; data may point into this buffer.
    bool appendGrow(const char *data, int count);
    void assign(const char *data, int count);
    bool pointsInto(const char *p) const;

    char *myBuffer;
    int32 myCapacity;
    int32 myLength;
    int32 myLockCount;
    char myInline[INLINE_SIZE];
};

std::ostream &operator<<(std::ostream &os, const UT_WorkBuffer &buf);

bool utCmdGetLine(UT_WorkBuffer &buf, std::istream *is, FILE *fp,
                  UT_WorkArgs &args, int &line_num, const char *comment_chars,
                  const char *separators);
bool utCmdGetLine(UT_WorkBuffer &buf, UT_StreamReader *is, FILE *fp,
                  UT_WorkArgs &args, int &line_num, const char *comment_chars,
                  const char *separators);

#endif
