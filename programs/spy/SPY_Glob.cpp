/*
 * Shell-style name matching over plain C strings, without any allocation. Both entry points read
 * sets through setMatch and treat a null argument as no match. prefixMatch walks the fixed start
 * of the pattern itself and hands what follows a "*" to match, so that part must fit the name to
 * its very end.
 */
#include "SPY_Glob.h"

namespace
{

// Matches c against the set starting after "[" at p.  *next receives the
// position after the closing "]" (or the end when there is none).
bool
setMatch(const char *p, char c, bool ranges, const char **next)
{
    bool hit = false;
    bool first = true;
    while (*p && *p != ']')
    {
        char lo = *p;
        // A "-" makes a range only between two characters: "a-c" takes a, b and c, while the "-"
        // in "[-a]" or "[a-]" stands for itself.
        if (ranges && !(first && lo == '-') && p[1] == '-' && p[2] &&
            p[2] != ']')
        {
            char hi = p[2];
            // A reversed range such as "c-a" is turned round, not left empty.
            if (lo > hi)
            {
                char t = lo;
                lo = hi;
                hi = t;
            }
            if (c >= lo && c <= hi)
                hit = true;
            p += 3;
        }
        else
        {
            if (c == lo)
                hit = true;
            p++;
        }
        first = false;
    }
    if (*p == ']')
        p++; // else an unclosed set ends the pattern: p is at its end
    *next = p;
    return hit;
}

} // namespace

bool
SPY_Glob::match(const char *pattern, const char *name)
{
    if (!pattern || !name)
        return false;
    const char *p = pattern;
    const char *s = name;
    const char *starP = nullptr;
    const char *starS = nullptr;
    for (;;)
    {
        if (*p == '*')
        {
            while (*p == '*')
                p++;
            if (!*p)
                return true;
            // Just the latest "*" is remembered; on a mismatch it takes one more character and the
            // rest is tried again. With "a*bc" on "abbc", "bc" fails from the first b, then fits
            // from the second.
            starP = p;
            starS = s;
            continue;
        }
        bool ok = false;
        const char *np = p;
        if (*s)
        {
            if (*p == '?')
            {
                ok = true;
                np = p + 1;
            }
            else if (*p == '[')
                ok = setMatch(p + 1, *s, true, &np);
            else if (*p && *p == *s)
            {
                ok = true;
                np = p + 1;
            }
        }
        else if (!*p)
            return true;
        if (ok)
        {
            p = np;
            s++;
            continue;
        }
        if (!starP || !*starS)
            return false;
        starS++;
        s = starS;
        p = starP;
    }
}

bool
SPY_Glob::prefixMatch(const char *pattern, const char *name)
{
    if (!pattern || !name)
        return false;
    const char *p = pattern;
    const char *s = name;
    for (;;)
    {
        if (!*p)
            return true;
        if (*p == '*')
        {
            if (!p[1])
                return true;
            if (!*s)
                return false;
            // Starting at s + 1 makes the "*" take at least one character, so "*a" does not fit
            // "a".
            for (const char *t = s + 1;; t++)
            {
                if (match(p + 1, t))
                    return true;
                if (!*t)
                    return false;
            }
        }
        if (!*s)
            return false;
        if (*p == '?')
            p++;
        else if (*p == '[')
        {
            const char *np = p;
            if (!setMatch(p + 1, *s, false, &np))
                return false;
            p = np;
        }
        else if (*p == *s)
            p++;
        else
            return false;
        s++;
    }
}
