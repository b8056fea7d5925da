/*
 * Cuts text into words inside the buffer it stands in: takeWord writes a NUL over the character
 * that ends a word, and the word array points into that buffer, so the words last only as long as
 * it does. splitWords and splitLine share takeWord and differ in how they treat newlines and a
 * full array. splitWordsCopy spares the caller's line by working on a process-wide buffer, which
 * limits it to one thread at a time.
 */
#include "UT_SplitWords.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

inline bool
isBlank(char c)
{
    // isspace is undefined for negative values other than EOF, and a plain char can be negative.
    return ::isspace(static_cast<unsigned char>(c)) != 0;
}

// Takes the word at p (not blank, not the end) into *word and returns where
// the scan goes on.
char *
takeWord(char *p, char **word)
{
    if (*p == '"')
    {
        char *start = p + 1;
        char *q = start;
        // q[-1] is the opening quote at the start, never a backslash.
        while (*q && !(*q == '"' && q[-1] != '\\'))
            ++q;
        *word = start;
        if (*q)
        {
            *q = '\0';
            // The scan resumes right behind the closing quote, blank or not, so "a"b gives the two
            // words a and b.
            return q + 1;
        }
        return q;
    }
    *word = p;
    while (*p && !isBlank(*p))
        ++p;
    if (*p)
        *p++ = '\0';
    return p;
}

char *theCopy = nullptr;
size_t theCopySize = 0;

} // namespace

int
splitWords(char *line, char **words, int capacity)
{
    if (!words || capacity < 1)
        return -1;
    int n = 0;
    if (line)
    {
        if (char *nl = ::strchr(line, '\n'))
            *nl = '\0';
        char *p = line;
        while (*p)
        {
            // One slot is kept for the closing null. With capacity 3, "a b" and one trailing blank
            // still fits, because takeWord overwrote that blank; a second trailing blank gives -1.
            if (n >= capacity - 1)
            {
                words[n] = nullptr;
                return -1;
            }
            while (*p && isBlank(*p))
                ++p;
            if (!*p)
                break;
            p = takeWord(p, &words[n++]);
        }
    }
    words[n] = nullptr;
    return n;
}

int
splitWordsCopy(const char *line, char **words, int capacity)
{
    if (!line)
        return splitWords(nullptr, words, capacity);
    size_t len = ::strlen(line);
    // The buffer never shrinks. A 5-character line makes it 15 bytes, so later lines of up to 14
    // characters reuse it.
    if (len + 1 > theCopySize)
    {
        theCopySize = len + 10;
        ::free(theCopy);
        theCopy = static_cast<char *>(::malloc(theCopySize));
    }
    ::memcpy(theCopy, line, len + 1);
    return splitWords(theCopy, words, capacity);
}

int
splitLine(char *text, char **words, int capacity)
{
    if (!words || capacity < 1)
        return -1;
    int n = 0;
    if (text)
    {
        size_t len = ::strlen(text);
        // Only a final newline is removed; any other counts as a blank between words.
        if (len && text[len - 1] == '\n')
            text[len - 1] = '\0';
        char *p = text;
        while (true)
        {
            while (*p && isBlank(*p))
                ++p;
            if (!*p)
                break;
            if (n >= capacity - 1)
            {
                words[n] = nullptr;
                return -1;
            }
            p = takeWord(p, &words[n++]);
        }
    }
    words[n] = nullptr;
    return n;
}
