#ifndef UT_STRING_H
#define UT_STRING_H

// The text type: a pointer to NUL-terminated text that either borrows its
// characters (shallow) or owns a heap copy (malloc/free).  Copies borrow by
// default; harden() or the always-deep mode make a string independent.

#include "SYS_Types.h"

#include <cstring>
#include <iosfwd>
#include <string>

class UT_WorkArgs;

class UT_String
{
public:
    enum UT_AlwaysDeepType { ALWAYS_DEEP };

    // Callbacks of traversePattern.
    typedef int (*TraverseFunc)(int primary, int secondary, void *data);
    typedef int (*SecondaryCountFunc)(int primary, void *data);

    // ---- construction, ownership, assignment ------------------------------
    // len < 0: deep copies (strdup), shallow borrows.  len >= 0: always owns
    // a buffer of len + 1 bytes.
    UT_String(const char *str = nullptr, int deep = 0, int len = -1);
    UT_String(UT_AlwaysDeepType, const char *str = nullptr);
    UT_String(const UT_String &src);
    ~UT_String();

    UT_String &operator=(const UT_String &src);
    UT_String &operator=(const char *str);

    void harden();
    void harden(const char *str, int len = -1);
    void freeData();
    void swap(UT_String &other);

    static const UT_String &getEmptyString();

    // ---- plain access ------------------------------------------------------
    const char *buffer() const { return myData; }
    const char *c_str() const { return myData; }
    const char *nonNullBuffer() const { return myData ? myData : ""; }
    operator const char *() const { return myData; }
    // Writable text; only meaningful on a hardened string.
    char *hardBuffer() { return myData; }

    bool isstring() const { return myData && *myData; }
    int length() const { return myData ? (int)::strlen(myData) : 0; }
    bool isHard() const { return !(myFlags & FLAG_SHALLOW); }
    bool isAlwaysDeep() const { return (myFlags & FLAG_ALWAYS_DEEP) != 0; }
    char operator()(int i) const { return myData[i]; }

    bool operator==(const char *s) const
        { return ::strcmp(nonNullBuffer(), s ? s : "") == 0; }
    bool operator!=(const char *s) const { return !(*this == s); }
    bool operator==(const UT_String &s) const { return *this == s.myData; }
    bool operator!=(const UT_String &s) const { return !(*this == s.myData); }

    // ---- queries -----------------------------------------------------------
    bool isInteger(int skipSpaces = 0) const;
    bool isFloat(int skipSpaces = 0, int noDigitResult = 0) const;
    int countChar(int c) const;
    const char *findNonSpace() const;
    const char *findWord(const char *word) const;
    bool findString(const char *str, bool fullword, bool usewildcards) const;
    bool contains(const char *pattern, bool caseSensitive = true) const;
    bool startsWith(const char *prefix) const;
    bool endsWith(const char *suffix) const;
    bool hasWhiteSpace() const;
    int findLongestCommonSuffix(const char *other) const;
    int toInt() const;
    fpreal32 toFloat() const;
    std::string toStdString() const;

    // ---- numbers -----------------------------------------------------------
    // Write decimal digits and a NUL into buf; return the count without NUL.
    static int utoa(char *buf, uint value);
    static int itoa(char *buf, int value);
    void itoa(int value);
    void utoa(uint value);
    void itoa_pretty(int64 value);
    int sprintf(const char *fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // ---- quoting -----------------------------------------------------------
    void protectString();
    UT_String makeQuotedString(char quote = '\'') const;
    UT_String makeSmartQuotedString(char quote = '\'') const;
    void expandControlSequences();

    // ---- streams -----------------------------------------------------------
    // Text form (binary false) or the 16-bit length-prefixed binary form.
    bool save(std::ostream &os, bool binary) const;
    static std::ostream &setFormat(std::ostream &os, const char *fmt);
    std::ostream &setFormat(std::ostream &os) const;

    // ---- patterns and matching ---------------------------------------------
    bool match(const char *pattern, bool caseSensitive = true) const;
    bool multiMatch(const char *patterns, bool caseSensitive,
                    const char *separators, bool *excluded = nullptr,
                    int *position = nullptr) const;
    bool multiMatch(const char *patterns, bool caseSensitive = true,
                    char separator = ' ') const;
    static bool multiMatchCheck(const char *text);
    bool matchPattern(const UT_WorkArgs &patterns, bool defaultResult) const;
    bool multiMatchRecord(const char *patterns, int maxEntries,
                          char *singles, int &nsingles,
                          char **words, int &nwords,
                          bool caseSensitive = true,
                          const char *separators = ", ") const;
    bool patternRename(const char *oldPattern, const char *newPattern);
    bool traversePattern(int count, void *data, TraverseFunc func,
                         SecondaryCountFunc secondaryCount = nullptr,
                         int offset = 0) const;
    // Stores at most maxNames heap copies (free() each) and returns the count.
    int expandArrays(char *names[], int maxNames);

    // ---- word splitting ----------------------------------------------------
    // Shell-like split in place; words point into this string's text.
    int parseInPlace(UT_WorkArgs &argv);
    int parseInPlace(char *argv[], int maxArgs);

    // ---- editing -----------------------------------------------------------
    int changeWord(const char *from, const char *to, bool all = true);
    int changeQuotedWord(const char *from, const char *to, int quote = '`',
                         bool all = true);
    int changeString(const char *from, const char *to, bool fullword);
    int substitute(const char *find, const char *replacement, bool all = true);
    int replace(int pos, int len, const char *str);
    bool replacePrefix(const char *oldPrefix, const char *newPrefix);
    bool replaceSuffix(const char *oldSuffix, const char *newSuffix);
    int substr(UT_String &dest, int start, int len = 0) const;

    int forceValidVariableName(const char *safeChars = nullptr);
    bool forceAlphaNumeric();
    bool trimSpace(bool singleBlank = false);
    int strip(const char *chars);
    void removeTrailingDigits();
    bool truncateMiddle(int maxLength);
    bool format(int width);

    // ---- paths -------------------------------------------------------------
    bool collapseAbsolutePath(bool ignored = false);
    void getRelativePath(const char *fromDir, const char *toPath);
    UT_String pathUpToExtension() const;
    void splitPath(UT_String &dir, UT_String &file) const;

    // ---- numbered names ----------------------------------------------------
    const char *suffix() const;
    UT_String *base() const;
    bool parseNumberedFilename(UT_String &prefix, UT_String &number,
                               UT_String &suffix, bool allowMinus = true,
                               bool allowPoint = false) const;
    void incrementNumberedName();
    static int compareNumberedString(const char *a, const char *b);
    static int compareNumberedFilename(const char *a, const char *b);
    static int qsortCmpNumberedString(const void *a, const void *b);
    static int qsortCmpNumberedString(const char *const *a,
                                      const char *const *b);
    static int qsortCmpNumberedFilename(const void *a, const void *b);
    static int qsortCmpNumberedFilename(const char *const *a,
                                        const char *const *b);

private:
    enum { FLAG_SHALLOW = 0x01, FLAG_ALWAYS_DEEP = 0x02 };

    // Drop the own text and take ownership of the malloc'ed text s.
    void adoptOwned(char *s);

    char *myData;
    uint8 myFlags;
};

std::ostream &operator<<(std::ostream &os, const UT_String &s);

// Records what each wildcard matched during one multiMatch.
struct utPatternRecord
{
    int32 myMax;
    char *mySingles;
    int32 myNSingles;
    char **myWords;
    int32 myNWords;

    void addSingle(char c);
    void addWord(const char *start, int len);
};

// One wildcard pattern against the whole text.
bool strMatch(const char *text, const char *pattern, bool caseSensitive = true);
// Like strMatch, but the pattern also ends at any character of separators.
bool multiStrMatch(const char *text, const char *pattern, bool caseSensitive,
                   const char *separators);
// First occurrence in text of the pattern's leading literal run.
const char *singleStrMatch(const char *text, const char *pattern,
                           const char *stopSet, bool caseSensitive);

// Parse a range pattern: [!]start[-end][:N | :K,N].  The text is not changed.
bool utRange(const char *range, int &cycle, int &count, int &negate,
             int &primaryAll, int &secondaryAll, int &startPrimary,
             int &startSecondary, int &endPrimary, int &endSecondary);
// Parse one element: primary[.secondary], each a number or holding '*'.
bool utPatternMixed(const char *element, int &primary, int &primaryAll,
                    int &secondary, int &secondaryAll);

#endif
