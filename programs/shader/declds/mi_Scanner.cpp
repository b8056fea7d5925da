/*
 * Splits the text of a scene description into strings, numbers, keywords and punctuation, one
 * token for each call of next. next tries the token kinds in a fixed order at myPos and then moves
 * myPos past the match; comments and characters that fit no kind are skipped, so there is no scan
 * error. The helpers report where a match ends and leave myPos alone. Two results are kept between
 * calls so that text is not searched again and again: positions from which no closing quote was
 * found, and the newlines counted so far.
 */
#include "mi_Scanner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// The keywords, in lower case only.
const char *const theKeywords[] = {
    "acceleration", "accuracy", "adaptive", "all", "alpha", "ambientocclusion", "angle",
    "any", "aperture", "apply", "approximate", "array", "aspect", "assembly", "attribute",
    "autovolume", "b", "back", "basis", "bezier", "bias", "binary", "blue", "boolean",
    "border", "both", "box", "bsdf", "bsp", "bsp2", "bspline", "buffer", "bump", "call",
    "camera", "cardinal", "caustic", "ccmesh", "cg", "child", "classification", "clip",
    "code", "collect", "color", "colorclip", "colorprofile", "compress", "compression",
    "cone", "conic", "connect", "constant", "const", "contour", "contrast", "control",
    "corner", "cp", "crease", "curvature", "curve", "cusp", "cylinder", "d", "d2", "dart",
    "data", "debug", "declare", "default", "degree", "delaunay", "delete", "density",
    "depth", "derivative", "desaturate", "detail", "diagnostic", "direction", "disc",
    "displace", "distance", "dither", "dod", "dof", "dpi", "echo", "emitter", "end",
    "energy", "environment", "eulumdat", "even", "exponent", "face", "falloff", "false",
    "fan", "fast", "fastlookup", "field", "filename", "filetype", "file", "filter",
    "filtering", "finalgather", "fine", "flags", "focal", "force", "format", "fragment",
    "frame", "framebuffer", "freeze", "front", "gamma", "gauss", "geometry", "global",
    "globillum", "grading", "green", "grid", "group", "gui", "hair", "hardware",
    "hermite", "hide", "hole", "hull", "ibl", "ies", "imp", "implicit", "importance",
    "incremental", "infinity", "inheritance", "instance", "instgroup", "integer",
    "interface", "intersection", "irradiance", "jitter", "lanczos", "large", "length",
    "lens", "level", "light", "lightmap", "lightprofile", "link", "local", "luminance",
    "m", "mapsto", "mask", "material", "matrix", "max", "memory", "merge", "min",
    "mitchell", "mixed", "mi", "motion", "n", "namespace", "native", "nocontour",
    "normal", "nosmoothing", "ntsc", "null", "object", "odd", "off", "offscreen",
    "offset", "on", "only", "opaque", "opengl", "options", "origin", "output", "override",
    "parallel", "parametric", "pass", "phenomenon", "photon", "photonmap", "photons",
    "photonvol", "polygon", "position", "premultiply", "prep", "presample", "priority",
    "private", "protocol", "p", "quality", "radius", "rapid", "rast", "rational", "raw",
    "raycl", "ray", "read", "rebuild", "rectangle", "recursive", "red", "reflection",
    "refraction", "registry", "regular", "render", "resolution", "rgb", "root",
    "samplelock", "samples", "scalar", "scale", "scanline", "secondary", "segments",
    "select", "session", "set", "shader", "shading", "shadow", "shadowmap", "sharp",
    "shutter", "size", "softness", "sort", "space", "spatial", "spdl", "special",
    "spectrum", "sphere", "spread", "state", "steps", "store", "string", "strip",
    "struct", "subdivision", "surface", "system", "tag", "tagged", "task", "taylor",
    "texture", "time", "topology", "touch", "trace", "transform", "transparency",
    "traversal", "tree", "triangle", "trilist", "trim", "true", "type", "t", "uniform",
    "user", "u", "value", "vector", "vendor", "verbose", "version", "vertex", "view",
    "visible", "volume", "v", "weight", "white", "width", "window", "world", "writable",
    "write", "w",
};
const int theNumKeywords = int(sizeof(theKeywords) / sizeof(theKeywords[0]));
// Longest stretch, in bytes, that lineAfter takes in one step when it meets no newline.
const size_t theLineChunk = 8192;

// Keyword indices by first letter, longest first, so the first match at a
// position is the longest.
struct KeywordIndex
{
    // One list for each letter; the keywords must start with "a" to "z", or the constructor would
    // index outside the array.
    std::vector<int> byLetter[26];
    KeywordIndex()
    {
        for (int i = 0; i < theNumKeywords; ++i)
            byLetter[theKeywords[i][0] - 'a'].push_back(i);
        // Puts "photonvol" before "photon" and "photon" before "p"; in the other order "p" would
        // match first and split the word. The stable sort keeps table order for equal lengths.
        for (auto &v : byLetter)
            std::stable_sort(v.begin(), v.end(), [](int a, int b) {
                return strlen(theKeywords[a]) > strlen(theKeywords[b]);
            });
    }
};

const KeywordIndex &
keywordIndex()
{
    // Built on the first call and shared by all scanners.
    static const KeywordIndex theIndex;
    return theIndex;
}

bool
isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns p itself if there is no digit at p, which the callers use as the test for "none".
size_t
digitsFrom(const std::string &s, size_t p)
{
    while (p < s.size() && isDigit(s[p]))
        ++p;
    return p;
}

// An exponent at p: [eE][+-]?[0-9]+; its end, or p when there is none.
size_t
exponentFrom(const std::string &s, size_t p)
{
    if (p >= s.size() || (s[p] != 'e' && s[p] != 'E'))
        return p;
    size_t q = p + 1;
    if (q < s.size() && (s[q] == '+' || s[q] == '-'))
        ++q;
    const size_t e = digitsFrom(s, q);
    // In "1e+" no digit follows, so p is returned: the number ends at 1 and the "e" is left to the
    // next scan.
    return e > q ? e : p;
}
}

mi_Scanner::mi_Scanner(const std::string &input) : myInput(input)
{
}

int
mi_Scanner::numKeywords()
{
    return theNumKeywords;
}

// Returns the length of the longest keyword at pos, or 0. What follows the keyword is not
// examined.
size_t
mi_Scanner::matchKeyword(size_t pos) const
{
    const char c = myInput[pos];
    if (c < 'a' || c > 'z')
        return 0;
    for (int i : keywordIndex().byLetter[c - 'a'])
    {
        const size_t n = strlen(theKeywords[i]);
        // Near the end of the input compare sees fewer than n characters, which cannot equal the
        // keyword.
        if (myInput.compare(pos, n, theKeywords[i]) == 0)
            return n;
    }
    return 0;
}

// Takes the longest number at pos: "12" is an integer, while "2e3", "1.", "1.5e3" and ".5" are
// floats. On false, token and end are unchanged.
bool
mi_Scanner::scanNumber(size_t pos, Token &token, size_t &end) const
{
    const std::string &s = myInput;
    size_t intEnd = digitsFrom(s, pos);
    size_t best = intEnd;
    bool isFloat = false;
    if (intEnd > pos)
    {
        // digits with an exponent
        size_t e = exponentFrom(s, intEnd);
        if (e > best)
            best = e, isFloat = true;
        // digits, a fraction point, digits, an optional exponent
        if (intEnd < s.size() && s[intEnd] == '.')
        {
            e = exponentFrom(s, digitsFrom(s, intEnd + 1));
            if (e > best)
                best = e, isFloat = true;
        }
    }
    else if (s[pos] == '.')
    {
        const size_t d = digitsFrom(s, pos + 1);
        // A point without digits is no number; next then skips it.
        if (d == pos + 1)
            return false;
        best = exponentFrom(s, d);
        isFloat = true;
    }
    else
        return false;

    const std::string text = s.substr(pos, best - pos);
    if (isFloat)
    {
        token.kind = FLOAT;
        token.floatValue = strtod(text.c_str(), nullptr);
    }
    else
    {
        // Values past the int range are clamped.
        errno = 0;
        // strtoll sets errno only on failure, hence the reset before it. 3000000000 fits a long
        // long but not a 32-bit int, and becomes 2147483647. The text holds digits only, so there
        // is no lower bound to test.
        const long long v = strtoll(text.c_str(), nullptr, 10);
        token.kind = INTEGER;
        token.intValue = (errno == ERANGE || v > INT_MAX) ? INT_MAX : (int)v;
    }
    end = best;
    return true;
}

// Reads a quoted string, which may span lines. Text is stored as written, backslashes included; a
// backslash only keeps the next character from closing the string. If no closing quote exists it
// returns false with token unchanged, and next skips the quote and scans what follows as ordinary
// input.
bool
mi_Scanner::scanString(size_t pos, Token &token, size_t &end)
{
    const std::string &s = myInput;
    // Set up at the first quote, with one flag for each position; a set flag means that a scan
    // passing there reaches the end of the input unclosed.
    if (myOpenToEnd.empty())
        myOpenToEnd.assign(s.size() + 1, false);
    std::vector<size_t> visited;
    size_t p = pos + 1;
    while (p < s.size() && !myOpenToEnd[p])
    {
        if (s[p] == '"')
        {
            token.kind = STRING;
            token.text.assign(s, pos + 1, p - pos - 1);
            end = p + 1;
            return true;
        }
        // A character skipped after a backslash is not recorded, since a scan that starts on it
        // could read the rest differently.
        visited.push_back(p);
        if (s[p] == '\\' && p + 1 < s.size())
            p += 2;
        else
            ++p;
    }
    // No closing quote: remember it, so later quotes do not scan again.
    for (size_t v : visited)
        myOpenToEnd[v] = true;
    return false;
}

// Counts newlines up to end and returns the count plus one. It works in chunks that stop just
// after a newline or after 8192 bytes, so a newline closing the current chunk is already included.
// end must not decrease between calls; next only moves forward, so each chunk is searched once.
int
mi_Scanner::lineAfter(size_t end)
{
    const size_t n = myInput.size();
    while (end >= myChunkEnd && myChunkEnd < n)
    {
        const size_t start = myChunkEnd;
        const size_t limit = std::min(n, start + theLineChunk);
        const void *nl = memchr(myInput.data() + start, '\n', limit - start);
        if (nl)
        {
            myChunkEnd = (const char *)nl - myInput.data() + 1;
            ++myNewlines;
        }
        else
            myChunkEnd = limit;
    }
    return myNewlines + 1;
}

// Fills token with the next token. At the end of the input it gives END, and does so again on
// further calls.
void
mi_Scanner::next(Token &token)
{
    const std::string &s = myInput;
    token.text.clear();
    while (myPos < s.size())
    {
        const size_t pos = myPos;
        const char c = s[pos];
        size_t end = pos + 1;
        if (c == '#' || c == '$')
        {
            const void *nl = memchr(s.data() + pos, '\n', s.size() - pos);
            // Stops on the newline, not after it; the next round skips it like a blank.
            myPos = nl ? (size_t)((const char *)nl - s.data()) : s.size();
            continue;
        }
        // The empty bodies here and below are intended: the scan functions have already filled
        // token and end.
        if (c == '"' && scanString(pos, token, end))
        {
        }
        else if ((isDigit(c) || c == '.') && scanNumber(pos, token, end))
        {
        }
        else if (size_t k = matchKeyword(pos))
        {
            token.kind = KEYWORD;
            token.text.assign(s, pos, k);
            end = pos + k;
        }
        else if (strchr(",()[]{}=", c) && c)
        {
            // strchr also finds the terminating zero of its list, so the test of c keeps a zero
            // byte in the input from becoming a CHAR token.
            token.kind = CHAR;
            token.text.assign(1, c);
        }
        else
        {
            // blanks, newlines, signs, upper case and the rest
            ++myPos;
            continue;
        }
        myPos = end;
        token.line = lineAfter(end);
        return;
    }
    token.kind = END;
    token.line = lineAfter(s.size());
}
