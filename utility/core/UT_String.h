#ifndef UT_STRING_H
#define UT_STRING_H

// The text type: a pointer to NUL-terminated text that either borrows its
// characters (shallow) or owns a heap copy (malloc/free).  Copies borrow by
// default; harden() or the always-deep mode make a string independent.

#include "SYS_Types.h"

#include <cstring>
#include <iosfwd>
#include <string>

class UT_StreamReader;
class UT_WorkArgs;
class UT_WorkBuffer;
struct UT_StringCshIO;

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
    // Reads the form save wrote in the stream's mode (a UT_IStream); false
    // leaves the text null.
    bool load(UT_StreamReader &is);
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
    // Words point into this string's own (hardened) text and stay valid
    // while it is unchanged.  Array forms store at most maxArgs - 1 words
    // and a null; with maxArgs < 1 they store nothing and return 0.

    // Shell-like split in place; words point into this string's text.
    int parseInPlace(UT_WorkArgs &argv);
    int parseInPlace(char *argv[], int maxArgs);

    // Split at every separator character: "a,,b," gives a, "", b.
    int tokenizeInPlace(UT_WorkArgs &argv, char separator);
    int tokenizeInPlace(char *argv[], int maxArgs, char separator);
    // Split at runs of any of the separators (no empty words).
    int tokenizeInPlace(UT_WorkArgs &argv, const char *separators);
    int tokenizeInPlace(char *argv[], int maxArgs, const char *separators);

    // Windows-style command-line split (double quotes, \\ and \").
    int dosParse(UT_WorkArgs &argv);
    int dosParse(char *argv[], int maxArgs);

    // C-shell-style parse: $variables through varLookup, backquoted
    // commands through exprLookup (with UTexprLookup they run in the shell:
    // trusted text only), quotes, backslash escapes and, with io, the
    // redirections > >> >& >>& < <<.  Substituted values never form
    // redirections.  *status, when given, is set to 0.
    typedef void (*CshLookup)(const char *text, UT_String &value);
    int cshParse(UT_WorkArgs &argv, CshLookup varLookup = nullptr,
                 CshLookup exprLookup = nullptr, int *status = nullptr,
                 UT_StringCshIO *io = nullptr);
    int cshParse(char *argv[], int maxArgs, CshLookup varLookup = nullptr,
                 CshLookup exprLookup = nullptr, int *status = nullptr,
                 UT_StringCshIO *io = nullptr);

    // ---- variables and modifiers -------------------------------------------
    // Expands $NAME, ${NAME}, $F<digits>, ~ and ~user (no commands are run)
    // and always leaves an owned text.
    void expandVariables();

    // Length of the leading name-with-modifiers of text ("HOME:h/x" is 6).
    static int findModifiers(const char *text);
    static bool isValidModifier(char c, bool inSubstitution);
    // mods receives the text from the first colon on; the text is cut there.
    void extractModifiers(UT_String &mods);
    // Applies ":h:t", ":gs/a/b/", ... left to right.  Returns whether the
    // last modifier changed something.
    bool applyModifiers(const char *mods);
    // One modifier letter (mod points at it): h t r e u l s.
    bool applyNextModifier(const char *mod, bool all);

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
    // The parts joined after a '/' each, with "." and ".." taken out, into
    // buf (len: its length, without the '\0'); false when a ".." climbs above
    // the root or the result does not fit in size bytes.
    static bool collapsePathParts(const char *const *parts, int count, char *buf, size_t size,
                                  size_t &len);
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
    // The words of cshParse, separated by 0xFF, as the own text.
    bool cshWords(CshLookup varLookup, CshLookup exprLookup, int *status,
                  UT_StringCshIO *io);

    char *myData;
    uint8 myFlags;
};

std::ostream &operator<<(std::ostream &os, const UT_String &s);

struct UT_StringCshIO
{
    UT_String myOutFile;    // > and >>
    UT_String myOutErrFile; // >& and >>&
    UT_String myInFile;     // < and <<
    int16 myOutAppend;      // 1 for >> and >>&
    int16 myInHereDoc;      // 1 for <<
};

// ---- variable expansion -----------------------------------------------------
// Commands and the shell: UTexprLookup runs its text with the shell (popen).
// So does any entry point handed UTexprLookup (or another command-running
// callback) as its expression callback: UTExprVariableScan, cshParse,
// getVariableName and expandVariableName.  Give those only trusted text.
// UTVariableScan and UT_String::expandVariables never run commands.

// Lookup of the scanner: a value, or null when the name is not set.
typedef const char *(*UT_VarScanLookup)(const char *name, void *data);

// Expands text into buf (cleared first); returns the number of expansions.
// A null lookup means wrapCorvaneGetenv; a null exprLookup leaves
// backquotes as they are.
int UTExprVariableScan(UT_WorkBuffer &buf, const char *text,
                       UT_VarScanLookup lookup, UT_VarScanLookup exprLookup,
                       void *data, bool expandVars, bool expandTilde,
                       bool ignoreComments);
int UTVariableScan(UT_WorkBuffer &buf, const char *text,
                   UT_VarScanLookup lookup, void *data, bool expandTilde,
                   bool ignoreComments);
const char *wrapCorvaneGetenv(const char *name, void *data);

// The standard callbacks of cshParse.  UTvarLookup: the process
// environment's value (borrowed) or "".  UTexprLookup: runs text with the
// shell and gives its standard output ("" when it cannot start).
void UTvarLookup(const char *name, UT_String &value);
void UTexprLookup(const char *text, UT_String &value);

// C-shell readers.  getVariableName reads the reference after a '$' and
// returns the characters consumed (0: no name); mods gets its modifiers.
// getExpression reads up to the closing backquote and returns the count
// consumed including it.  expandVariableName expands references inside a
// braced name and returns the number made.
int getVariableName(const char *text, UT_WorkBuffer &name,
                    UT_String::CshLookup varLookup,
                    UT_String::CshLookup exprLookup, int depth,
                    UT_String &mods);
int getExpression(const char *text, UT_WorkBuffer &expr);
int expandVariableName(UT_String &name, UT_String::CshLookup varLookup,
                       UT_String::CshLookup exprLookup, int depth);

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
