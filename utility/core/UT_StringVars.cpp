// Variable expansion ($NAME, ${NAME}, $F<digits>, ~user, backquotes), the
// C-shell readers used by UT_String::cshParse, and the :h :t :r :e :u :l :s
// modifiers.

#include "UT_String.h"

#include "UT_Environment.h"

#include "UT_WorkBuffer.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Deepest ${...} nesting the scanner expands; deeper text stays as written.
const int theMaxBraceDepth = 64;
// Widest $F<digits> padding.
const int theMaxPadWidth = 256;
// Nesting levels of braced names that the C-shell reader expands.
const int theMaxCshDepth = 9;

// Lookups in the package's private environment (also used for HOME and
// CORVANE8_COMPATIBILITY).
const char *
utPrivateGetenv(const char *name)
{
    return CorvaneGetenv(name);
}

// Modifiers are off with the toggle CORVANE8_COMPATIBILITY set to anything
// but "0".
bool
utModifiersEnabled()
{
    const char *v = utPrivateGetenv("CORVANE8_COMPATIBILITY");
    return !v || (v[0] == '0' && v[1] == '\0');
}

const char *
utHomeSetting()
{
    return utPrivateGetenv("HOME");
}

inline bool
isAlnum(char c)
{
    return ::isalnum((unsigned char)c) != 0;
}

inline bool
isNameChar(char c)
{
    return c == '_' || isAlnum(c);
}

inline bool
isBlank(char c)
{
    return ::isspace((unsigned char)c) != 0;
}

inline bool
isDigitChar(char c)
{
    return c >= '0' && c <= '9';
}

// Length of the name with modifiers at the start of [p, e).
int
modifierLength(const char *p, const char *e)
{
    // The scan does not judge whether the modifiers make sense. For "HIP:h/x" it stops at the
    // slash with 5, for "A:s/b/c/" it takes all 8, and for "A: b" it returns 1, because a colon
    // counts when a letter or digit follows.
    const char *q = p;
    bool prefix = false; // just after a colon: g and a prefixes
    int slashes = -1;    // slashes seen in a substitution, -1 outside
    for (; q < e; ++q)
    {
        char c = *q;
        if (c == ':')
        {
            if (q + 1 < e && isAlnum(q[1]))
            {
                prefix = true;
                slashes = -1;
                continue;
            }
            break;
        }
        if (c == '/')
        {
            if (slashes >= 0 && slashes < 3)
            {
                ++slashes;
                continue;
            }
            break;
        }
        if (!isNameChar(c))
            break;
        if (prefix && c != 'g' && c != 'a')
        {
            prefix = false;
            if (c == 's')
                slashes = 0;
        }
    }
    return (int)(q - p);
}

// The brace closing the one opened just before p, or null.
const char *
matchBrace(const char *p, const char *e)
{
    // Starts at 1 for the brace the caller has already passed; for "a{b}c}d" the count goes 2, 1,
    // 0 and the second closing brace is returned.
    int depth = 1;
    for (; p < e; ++p)
    {
        if (*p == '{')
            ++depth;
        else if (*p == '}' && --depth == 0)
            return p;
    }
    return nullptr;
}

bool
pointsInto(const UT_WorkBuffer &buf, const char *p)
{
    // Compared as integers, because the order of pointers into different arrays is unspecified.
    // The whole capacity counts, not just the length.
    uintptr_t a = (uintptr_t)p;
    uintptr_t b = (uintptr_t)buf.buffer();
    return a >= b && a < b + (uintptr_t)buf.capacity();
}

// Home directory of a user; false when there is no such user.
bool
userHome(const char *user, std::string &home)
{
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = hint > 0 ? (size_t)hint : 16384;
    std::vector<char> scratch;
    for (;;)
    {
        scratch.resize(size);
        struct passwd pw;
        struct passwd *found = nullptr;
        int err = ::getpwnam_r(user, &pw, scratch.data(), scratch.size(),
                               &found);
        // ERANGE means scratch was too small: the size doubles and the call repeats until at least
        // 1 MiB has been tried, after which the lookup fails.
        if (err == ERANGE && size < ((size_t)1 << 20))
        {
            size *= 2;
            continue;
        }
        if (err || !found || !found->pw_dir)
            return false;
        // The strings in pw live in scratch, so the path is copied out before scratch goes away.
        home = found->pw_dir;
        return true;
    }
}

struct ScanFlags
{
    UT_VarScanLookup myExpr;
    bool myVars;
    bool myTilde;
    // True treats comments as plain text; false copies them through unexpanded.
    bool myIgnoreComments;
};

// One expansion pass into a work buffer.  Names are gathered at the end of
// the output itself and replaced there by their values, so nested braces
// need no buffers of their own.
class VarScanner
{
public:
    VarScanner(UT_WorkBuffer &out, UT_VarScanLookup lookup, void *data)
        : myOut(out), myLookup(lookup), myData(data),
          myModifiers(utModifiersEnabled()), myCount(0)
    {
    }

    int count() const { return myCount; }

    // Appends the expansion of [s, e) to myOut; depth is 0 for the caller's text and grows by one
    // per enclosing brace.
    void scan(const char *s, const char *e, const ScanFlags &f, int depth);

private:
    // Replaces the name at myOut[start..] by its padded value.
    bool variable(int start, const char *mods, int modsLen);
    void tilde(const char *&s, const char *e, bool &tildeOK);
    void truncate(int len) { myOut.write(len, '\0'); }

    UT_WorkBuffer &myOut;
    UT_VarScanLookup myLookup;
    void *myData;
    bool myModifiers;
    int myCount;
};

void
VarScanner::scan(const char *s, const char *e, const ScanFlags &f, int depth)
{
    // A tilde expands at the start of the text, after white space, after a value or a backquoted
    // expression, or on the line after a line comment; elsewhere, as in "a~b", it is literal.
    bool tildeOK = true;
    while (s < e)
    {
        char c = *s;
        // Reads as NUL at the end of the range, so a nested scan does not see the closing brace
        // behind it.
        char n = s + 1 < e ? s[1] : '\0';

        if (c == '\\')
        {
            if (n == '`' || n == '$' || n == '~' || n == '\'' || n == '\\')
            {
                myOut.append(n);
                s += 2;
            }
            else
            {
                myOut.append(c);
                ++s;
            }
            tildeOK = false;
            continue;
        }

        if (!f.myIgnoreComments && c == '/' && (n == '/' || n == '*'))
        {
            const char *end = nullptr;
            if (n == '/')
            {
                end = (const char *)::memchr(s + 2, '\n', (size_t)(e - s - 2));
                end = end ? end + 1 : e;
                // The newline belongs to the comment, so the next line starts ready for a tilde; a
                // comment cut off by the end of the text has none.
                tildeOK = end[-1] == '\n';
            }
            else
            {
                // Starting after the opening pair keeps its star from also serving as the start of
                // the closing pair.
                for (const char *p = s + 2; p + 1 < e; ++p)
                {
                    if (p[0] == '*' && p[1] == '/')
                    {
                        end = p + 2;
                        break;
                    }
                }
                if (!end)
                    end = e;
                tildeOK = false;
            }
            myOut.append(s, (int)(end - s));
            s = end;
            continue;
        }

        if (c == '$' && f.myVars)
        {
            if (n == '{')
            {
                const char *close = matchBrace(s + 2, e);
                if (!close)
                {
                    myOut.append(s, (int)(e - s));
                    return;
                }
                if (depth + 1 >= theMaxBraceDepth)
                {
                    // Too deep: leave this reference as written.
                    myOut.append(s, (int)(close + 1 - s));
                    tildeOK = false;
                }
                else
                {
                    // The name is expanded in place at the end of the output and then replaced by
                    // its value. With B set to 1, ${A$B} first leaves "A1" there, then the value
                    // of A1, and counts two expansions if A1 is set.
                    int start = myOut.length();
                    // Inside braces variables and tildes expand whatever the caller's flags say,
                    // while backquotes and comments are plain text.
                    ScanFlags inner = {nullptr, true, true, true};
                    scan(s + 2, close, inner, depth + 1);
                    if (variable(start, nullptr, 0))
                        tildeOK = true;
                }
                s = close + 1;
                continue;
            }
            if (isNameChar(n))
            {
                const char *p = s + 1;
                int len = 0;
                int nameLen = 0;
                if (myModifiers)
                {
                    // For $HIP:h/x len is 5 and nameLen 3, which leaves ":h" for variable() and
                    // "/x" for the scan.
                    len = modifierLength(p, e);
                    const char *colon =
                        (const char *)::memchr(p, ':', (size_t)len);
                    nameLen = colon ? (int)(colon - p) : len;
                }
                else
                {
                    while (p + len < e && isNameChar(p[len]))
                        ++len;
                    nameLen = len;
                }
                int start = myOut.length();
                myOut.append(p, nameLen);
                if (variable(start, p + nameLen, len - nameLen))
                    tildeOK = true;
                s = p + len;
                continue;
            }
            myOut.append(c);
            tildeOK = false;
            ++s;
            continue;
        }

        if (c == '~' && f.myTilde && tildeOK)
        {
            tilde(s, e, tildeOK);
            continue;
        }

        if (c == '`' && f.myExpr)
        {
            const char *p = s + 1;
            while (p < e && !(*p == '`' && p[-1] != '\\'))
                ++p;
            int start = myOut.length();
            // The expression is placed at the end of the output so that the callback gets it as a
            // string of its own; truncate() then takes it away.
            myOut.append(s + 1, (int)(p - s - 1));
            const char *v = f.myExpr(myOut.buffer() + start, myData);
            std::string keep;
            // The callback may return a pointer into this very buffer, where truncate() and
            // append() would overwrite the result.
            if (v && pointsInto(myOut, v))
            {
                keep = v;
                v = keep.c_str();
            }
            truncate(start);
            if (v)
            {
                myOut.append(v);
                ++myCount;
            }
            if (p >= e)
                return;
            s = p + 1;
            tildeOK = true;
            continue;
        }

        // Text in single quotes loses the quotes and is not expanded. An escaped quote does not
        // end it, and both of its characters are copied.
        if (c == '\'')
        {
            const char *p = s + 1;
            while (p < e && !(*p == '\'' && p[-1] != '\\'))
                ++p;
            myOut.append(s + 1, (int)(p - s - 1));
            if (p >= e)
                return;
            s = p + 1;
            tildeOK = false;
            continue;
        }

        myOut.append(c);
        tildeOK = isBlank(c);
        ++s;
    }
}

// Looks up the name, pads the value to the width asked for by F<digits>, then applies the
// modifiers. A null value removes the name, returns false and is not counted.
bool
VarScanner::variable(int start, const char *mods, int modsLen)
{
    const char *name = myOut.buffer() + start;
    int width = 0;
    // F4 means F padded to 4, but F alone, F4b and other names are looked up as they are.
    if (name[0] == 'F' && name[1])
    {
        const char *d = name + 1;
        while (isDigitChar(*d))
        {
            // Stops growing at 256, so long digit runs cannot overflow: the largest value reached
            // is 255 * 10 + 9 = 2559, cut to 256 below.
            if (width < theMaxPadWidth)
                width = width * 10 + (*d - '0');
            ++d;
        }
        if (*d)
            width = 0;
        else
        {
            if (width > theMaxPadWidth)
                width = theMaxPadWidth;
            truncate(start + 1); // look up F itself
        }
    }

    const char *value = myLookup(myOut.buffer() + start, myData);
    std::string keep;
    if (value && pointsInto(myOut, value))
    {
        keep = value;
        value = keep.c_str();
    }
    truncate(start);
    if (!value)
        return false;
    ++myCount;

    int len = (int)::strlen(value);
    // Zeros go between the sign and the digits: -5 at width 4 becomes -005. Values longer than the
    // width are not cut.
    if ((value[0] == '+' || value[0] == '-') && isDigitChar(value[1]))
    {
        myOut.append(value[0]);
        for (int i = len; i < width; ++i)
            myOut.append('0');
        myOut.append(value + 1);
    }
    else
    {
        // A value that starts with a digit is padded with zeros, so 12 at width 4 gives 0012;
        // other text gets leading spaces.
        char fill = isDigitChar(value[0]) ? '0' : ' ';
        for (int i = len; i < width; ++i)
            myOut.append(fill);
        myOut.append(value);
    }

    if (modsLen > 0)
    {
        UT_String result(myOut.buffer() + start, 1);
        std::string modText(mods, (size_t)modsLen);
        result.applyModifiers(modText.c_str());
        truncate(start);
        myOut.append(result.buffer());
    }
    return true;
}

// A bare ~ takes HOME from the private environment; a name after it is looked up in the system's
// user database. If no directory is found, the text is copied as written and a tilde directly
// behind it is not expanded.
void
VarScanner::tilde(const char *&s, const char *e, bool &tildeOK)
{
    const char *p = s + 1;
    while (p < e && isAlnum(*p))
        ++p;
    std::string home;
    bool found = false;
    if (p > s + 1)
        found = userHome(std::string(s + 1, p).c_str(), home);
    else if (const char *h = utHomeSetting())
    {
        home = h;
        found = true;
    }
    if (found)
    {
        myOut.append(home.c_str(), (int)home.size());
        ++myCount;
    }
    else
        myOut.append(s, (int)(p - s));
    tildeOK = found;
    s = p;
}

} // namespace

// ===========================================================================
// The scanner
// ===========================================================================

const char *
wrapCorvaneGetenv(const char *name, void *)
{
    return name ? utPrivateGetenv(name) : nullptr;
}

// Replaces buf with the expansion of text and returns the number of expansions. Null text empties
// buf and returns 0; a null lookup reads the private environment, and a null exprLookup leaves
// backquotes alone.
int
UTExprVariableScan(UT_WorkBuffer &buf, const char *text,
                   UT_VarScanLookup lookup, UT_VarScanLookup exprLookup,
                   void *data, bool expandVars, bool expandTilde,
                   bool ignoreComments)
{
    if (buf.isLocked())
    {
        // Nothing can be written; still report what would be expanded.
        UT_WorkBuffer scratch;
        return UTExprVariableScan(scratch, text, lookup, exprLookup, data,
                                  expandVars, expandTilde, ignoreComments);
    }
    std::string copy;
    // Text that lies inside buf must be copied before clear() and the appends destroy it.
    if (text && pointsInto(buf, text))
    {
        copy = text;
        text = copy.c_str();
    }
    buf.clear();
    if (!text)
        return 0;
    VarScanner scanner(buf, lookup ? lookup : wrapCorvaneGetenv, data);
    ScanFlags flags = {exprLookup, expandVars, expandTilde, ignoreComments};
    scanner.scan(text, text + ::strlen(text), flags, 0);
    return scanner.count();
}

int
UTVariableScan(UT_WorkBuffer &buf, const char *text, UT_VarScanLookup lookup,
               void *data, bool expandTilde, bool ignoreComments)
{
    return UTExprVariableScan(buf, text, lookup, nullptr, data, true,
                              expandTilde, ignoreComments);
}

void
UT_String::expandVariables()
{
    // The result is built apart, since the scan reads this string until it ends. Tildes expand,
    // and comment marks are plain text, so variables behind a double slash in a path still expand.
    UT_WorkBuffer buf;
    UTVariableScan(buf, nonNullBuffer(), nullptr, nullptr, true, true);
    harden(buf.buffer(), buf.length());
}

// ===========================================================================
// C-shell readers and the standard callbacks
// ===========================================================================

void
UTvarLookup(const char *name, UT_String &value)
{
    // Reads the process environment through getenv, not through CorvaneGetenv as the scanner's
    // default does; an unset name gives an empty value.
    const char *v = name ? ::getenv(name) : nullptr;
    value = v ? v : "";
}

// Runs text with the shell: callers must pass trusted text only.
void
UTexprLookup(const char *text, UT_String &value)
{
    UT_WorkBuffer out;
    FILE *fp = text ? ::popen(text, "r") : nullptr;
    if (fp)
    {
        char chunk[8192];
        size_t n;
        while ((n = ::fread(chunk, 1, sizeof(chunk), fp)) > 0)
            out.append(chunk, (int)n);
        ::pclose(fp);
    }
    value.harden(out.buffer(), out.length());
}

// text starts just after the opening backquote. Returns the characters consumed, closing backquote
// included: "ls` x" gives expr "ls" and 3. Without a closing one the whole text is taken.
int
getExpression(const char *text, UT_WorkBuffer &expr)
{
    expr.clear();
    if (!text || !*text)
        return 0;
    const char *p = text;
    while (*p)
    {
        if (*p == '`')
            return (int)(p - text) + 1;
        // Pairs are consumed together, so the second of two backslashes cannot escape a backquote
        // after it. An escaped backquote loses its backslash; other pairs keep theirs.
        if (*p == '\\' && p[1])
        {
            if (p[1] == '`')
                expr.append('`');
            else
                expr.append(p, 2);
            p += 2;
            continue;
        }
        expr.append(*p++);
    }
    return (int)(p - text);
}

// text starts just after the $. Fills name and mods and returns the characters consumed: "HIP:h/x"
// gives "HIP", ":h" and 5. A result of 0 tells expandVariableName() that no name follows, so the $
// stays literal.
int
getVariableName(const char *text, UT_WorkBuffer &name,
                UT_String::CshLookup varLookup,
                UT_String::CshLookup exprLookup, int depth, UT_String &mods)
{
    name.clear();
    mods = "";
    if (!text || !*text)
        return 0;
    bool modsOn = utModifiersEnabled();

    if (*text != '{')
    {
        if (!modsOn)
        {
            int n = 0;
            while (isNameChar(text[n]))
                ++n;
            name.append(text, n);
            return n;
        }
        int n = UT_String::findModifiers(text);
        const char *colon = (const char *)::memchr(text, ':', (size_t)n);
        int nameLen = colon ? (int)(colon - text) : n;
        if (nameLen == 0)
            return 0;
        name.append(text, nameLen);
        if (colon)
            mods.harden(colon, n - nameLen);
        return n;
    }

    const char *inner = text + 1;
    const char *end = inner + ::strlen(inner);
    const char *close = matchBrace(inner, end);
    if (!close)
    {
        // Without a closing brace the name runs to the end of the text, whereas the scanner copies
        // such text unchanged.
        name.append(inner, (int)(end - inner));
        return (int)(end - text);
    }
    name.append(inner, (int)(close - inner));
    // A name built from other references is expanded first. The recursive call has its own work
    // buffers, so name and mods here stay untouched until it returns. The depth limit ends the
    // recursion; beyond it the name is used as written.
    if (depth + 1 <= theMaxCshDepth &&
        ::strpbrk(name.buffer(), "$`") != nullptr)
    {
        UT_String expanded(name.buffer());
        if (expandVariableName(expanded, varLookup, exprLookup, depth + 1))
            name.strcpy(expanded.buffer());
    }
    int n = (int)(close + 1 - text);
    // The colon is tested first because findModifiers() also accepts plain name characters and
    // would swallow the b in ${A}b.
    if (modsOn && text[n] == ':')
    {
        int m = UT_String::findModifiers(text + n);
        if (m > 0)
        {
            mods.harden(text + n, m);
            n += m;
        }
    }
    return n;
}

// Expands name in place and returns the number of references replaced. A null lookup leaves its
// kind of reference as text.
int
expandVariableName(UT_String &name, UT_String::CshLookup varLookup,
                   UT_String::CshLookup exprLookup, int depth)
{
    const char *s = name.buffer();
    if (!s)
        return 0;
    UT_WorkBuffer out;
    UT_WorkBuffer tmp;
    UT_String value;
    UT_String mods;
    int count = 0;
    while (*s)
    {
        char c = *s;
        if (c == '`' && exprLookup && s[1])
        {
            int n = getExpression(s + 1, tmp);
            value.freeData();
            exprLookup(tmp.buffer(), value);
            out.append(value.buffer());
            s += n + 1;
            ++count;
            continue;
        }
        if (c == '$' && varLookup)
        {
            int n = getVariableName(s + 1, tmp, varLookup, exprLookup, depth,
                                    mods);
            if (n > 0)
            {
                value.freeData();
                varLookup(tmp.buffer(), value);
                if (mods.isstring())
                    value.applyModifiers(mods);
                out.append(value.buffer());
                s += n + 1;
                ++count;
                continue;
            }
        }
        // Both characters are kept, whereas the scanner drops this backslash.
        if (c == '\\' && (s[1] == '`' || s[1] == '$'))
        {
            out.append(s, 2);
            s += 2;
            continue;
        }
        out.append(c);
        ++s;
    }
    // s points into name until the loop ends, so name is rewritten here and not before; with no
    // reference found it keeps its text.
    if (count)
        name.harden(out.buffer(), out.length());
    return count;
}

// ===========================================================================
// Modifiers
// ===========================================================================

int
UT_String::findModifiers(const char *text)
{
    if (!text)
        return 0;
    return modifierLength(text, text + ::strlen(text));
}

bool
UT_String::isValidModifier(char c, bool inSubstitution)
{
    return isNameChar(c) || c == ':' || (inSubstitution && c == '/');
}

// Splits at the first colon: "a.b:r" keeps "a.b" and gives mods ":r".
void
UT_String::extractModifiers(UT_String &mods)
{
    const char *colon = myData ? ::strchr(myData, ':') : nullptr;
    if (!colon)
    {
        mods.harden("");
        return;
    }
    // An offset is kept because harden() may move myData and leave colon pointing at the old text.
    size_t at = (size_t)(colon - myData);
    mods.harden(colon);
    harden();
    myData[at] = '\0';
}

// Applies a chain from left to right, each modifier to the result of the one before, and returns
// the outcome of the last. With ":h:t", "a/b/c" becomes "a/b", then "b".
bool
UT_String::applyModifiers(const char *mods)
{
    if (!mods || !*mods || !isstring() || mods[0] != ':')
        return false;
    std::string own;
    uintptr_t m = (uintptr_t)mods;
    uintptr_t b = (uintptr_t)myData;
    // mods may be the tail of this same string, which the edits below change.
    if (m >= b && m <= b + ::strlen(myData))
    {
        own = mods;
        mods = own.c_str();
    }

    bool result = false;
    const char *p = mods;
    while (*p == ':')
    {
        ++p;
        bool words = false;
        bool all = false;
        for (;; ++p)
        {
            if (*p == 'g')
                words = true;
            else if (*p == 'a')
                all = true;
            else
                break;
        }
        if (!words)
            result = applyNextModifier(p, all);
        else
        {
            // With g the modifier works on each word by itself: ":gt" turns "a/b c/d" into "b d".
            // Runs of white space become one space.
            UT_WorkBuffer joined;
            bool any = false;
            const char *w = nonNullBuffer();
            for (;;)
            {
                while (isBlank(*w))
                    ++w;
                if (!*w)
                    break;
                const char *e = w;
                while (*e && !isBlank(*e))
                    ++e;
                UT_String word(w, 0, (int)(e - w));
                if (word.applyNextModifier(p, all))
                    any = true;
                if (!joined.isEmpty())
                    joined.append(' ');
                joined.append(word.nonNullBuffer());
                w = e;
            }
            harden(joined.buffer(), joined.length());
            result = any;
        }
        // Skips the rest of this modifier, including the text of a substitution; a colon therefore
        // cannot be part of s/from/to/.
        while (*p && *p != ':')
            ++p;
    }
    return result;
}

bool
UT_String::applyNextModifier(const char *mod, bool all)
{
    // The edits below write into myData, so the string must own its text first.
    harden();
    if (!myData || !mod)
        return false;
    switch (*mod)
    {
    case 'h':
    {
        // "a/b/c" becomes "a/b", or "a" with all, which cuts until no slash is left.
        bool cut = false;
        while (char *slash = ::strrchr(myData, '/'))
        {
            *slash = '\0';
            cut = true;
            if (!all)
                break;
        }
        return cut;
    }
    case 't':
    {
        char *slash = ::strrchr(myData, '/');
        if (!slash)
            return false;
        ::memmove(myData, slash + 1, ::strlen(slash + 1) + 1);
        return true;
    }
    case 'r':
    {
        // A dot before the last slash belongs to a directory, so "d.x/f" stays whole. "f.tar.gz"
        // becomes "f.tar", or "f" with all.
        bool cut = false;
        for (;;)
        {
            char *dot = ::strrchr(myData, '.');
            char *slash = ::strrchr(myData, '/');
            if (!dot || (slash && dot < slash))
                break;
            *dot = '\0';
            cut = true;
            if (!all)
                break;
        }
        return cut;
    }
    case 'e':
    {
        // Without an extension in the last component the text stays as it is, yet the result is
        // still true.
        char *dot = ::strrchr(myData, '.');
        char *slash = ::strrchr(myData, '/');
        if (dot && (!slash || dot > slash))
            ::memmove(myData, dot + 1, ::strlen(dot + 1) + 1);
        return true;
    }
    case 'u':
    case 'l':
    {
        // Without all, just the first letter of the other case changes: u makes "1ab" into "1Ab".
        // With all, the result is true even if nothing changed.
        bool upper = *mod == 'u';
        for (char *c = myData; *c; ++c)
        {
            unsigned char u = (unsigned char)*c;
            if (all)
                *c = (char)(upper ? ::toupper(u) : ::tolower(u));
            else if (upper ? ::islower(u) : ::isupper(u))
            {
                *c = (char)(upper ? ::toupper(u) : ::tolower(u));
                return true;
            }
        }
        return all;
    }
    case 's':
    {
        // The modifier is cut at its slashes, up to the next colon or the end. The third slash may
        // be left out, as in s/a/b, where the new text runs to that limit.
        const char *end = ::strchr(mod, ':');
        if (!end)
            end = mod + ::strlen(mod);
        const char *s1 = (const char *)::memchr(mod, '/', (size_t)(end - mod));
        if (!s1)
            return false;
        const char *s2 =
            (const char *)::memchr(s1 + 1, '/', (size_t)(end - s1 - 1));
        if (!s2)
            return false;
        const char *s3 =
            (const char *)::memchr(s2 + 1, '/', (size_t)(end - s2 - 1));
        if (!s3)
            s3 = end;
        std::string from(s1 + 1, s2);
        std::string to(s2 + 1, s3);
        return substitute(from.c_str(), to.c_str(), all) > 0;
    }
    default:
        return false;
    }
}
