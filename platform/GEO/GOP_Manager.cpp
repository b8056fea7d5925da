/*
 * Parses group patterns into ad-hoc groups and keeps those groups until they are destroyed. Both
 * public parse methods make a group, let the shared parse() add and remove elements word by word,
 * and record the group in myAdhoc only when that succeeds. The destroy methods and the destructor
 * delete what is recorded there, so a returned group must not be deleted by its caller or used
 * after the manager is gone.
 */
#include "GOP_Manager.h"

#include "GB_Group.h"
#include "GB_GroupList.h"
#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_Detail.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace
{
// A whole non-negative decimal number; false on anything else.
bool
readNumber(const std::string &s, size_t &at, long long &n)
{
    const size_t start = at;
    n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9')
    {
        n = n * 10 + (s[at] - '0');
        // Checked after each digit, so n stays far below the long long limit however many digits
        // follow.
        if (n > (1LL << 40))
            return false;
        ++at;
    }
    // On success at is left on the first character that is no digit, where the caller looks for
    // '-' or ':'. Having read no digit at all is a failure.
    return at > start;
}

bool
isBlank(const char *s)
{
    if (!s)
        return true;
    for (; *s; ++s)
        if (*s != ' ' && *s != ',' && *s != '\t')
            return false;
    return true;
}
} // namespace

GOP_Manager::~GOP_Manager()
{
    destroyAdhocGroups();
}

bool
GOP_Manager::matchWild(const char *pattern, const char *text)
{
    // Iterative match with one backtrack point for the last *.
    const char *star = nullptr, *resume = nullptr;
    while (*text)
    {
        if (*pattern == '*')
        {
            // The star matches nothing at first. On a later mismatch it takes one more character
            // and matching restarts behind it: "a*bc" on "abbc" fails at the second b, then
            // succeeds with the star holding the first b.
            star = pattern++;
            resume = text;
        }
        else if (*pattern == '?' || *pattern == *text)
        {
            ++pattern;
            ++text;
        }
        else if (star)
        {
            pattern = star + 1;
            text = ++resume;
        }
        else
            return false;
    }
    // Stars left over match the empty rest of the text.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

bool
GOP_Manager::parse(const char *pattern, const GEO_Detail *gdp, bool points, int numok,
                   bool strict, int offset, GB_Group &out)
{
    const int nelems = points ? gdp->getNumPoints() : gdp->getNumPrimitives();
    const GB_GroupList &groups = points ? gdp->pointGroups() : gdp->primitiveGroups();
    std::string text(pattern);
    std::replace(text.begin(), text.end(), ',', ' ');
    size_t at = 0;
    std::vector<int> members;
    while (at < text.size())
    {
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at >= text.size())
            break;
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end;
        bool remove = false;
        if (word[0] == '!' || word[0] == '^')
        {
            remove = true;
            word.erase(0, 1);
            if (word.empty())
            {
                if (strict)
                    return false;
                continue;
            }
        }
        auto apply = [&](int num) {
            if (remove)
                out.removeIndex(num);
            else
                out.addIndex(num);
        };

        if (word[0] >= '0' && word[0] <= '9')
        {
            size_t p = 0;
            long long a = 0, b = 0, step = 1;
            // A word that starts with a digit is never tried as a group name; with numok off it
            // simply fails.
            bool ok = numok && readNumber(word, p, a);
            b = a;
            if (ok && p < word.size() && word[p] == '-')
            {
                ++p;
                ok = readNumber(word, p, b);
                if (ok && p < word.size() && word[p] == ':')
                {
                    ++p;
                    ok = readNumber(word, p, step) && step > 0;
                }
            }
            // Trailing characters spoil the word, so "12a" is not taken as 12.
            ok = ok && p == word.size();
            if (!ok)
            {
                if (strict)
                    return false;
                continue;
            }
            a -= offset;
            b -= offset;
            const long long lo = std::min(a, b), hi = std::max(a, b);
            if (strict && (lo < 0 || hi >= nelems))
                return false;
            // A descending range steps from its start down.
            for (long long k = 0; k <= (hi - lo) / step; ++k)
            {
                // For 10-3:3, lo is 3, hi is 10 and k runs from 0 to 2, giving 10, 7 and 4; 3-10:3
                // gives 3, 6 and 9.
                const long long n = a <= b ? lo + k * step : hi - k * step;
                // Without strict, the part of a range outside the detail is skipped.
                if (n >= 0 && n < nelems)
                    apply(int(n));
            }
            continue;
        }

        if (word == "*")
        {
            for (int i = 0; i < nelems; ++i)
                apply(i);
            continue;
        }
        bool found = false;
        for (GB_Group *g = groups.head(); g; g = g->next())
        {
            if (!matchWild(word.c_str(), g->getName()))
                continue;
            // A matching group counts as found even when it has no members, so strict accepts it.
            found = true;
            g->getMembers(members);
            for (int m : members)
                if (m < nelems)
                    apply(m);
        }
        if (!found && strict)
            return false;
    }
    return true;
}

const GB_PrimitiveGroup *
GOP_Manager::parsePrimitiveGroups(const char *pattern, const GEO_Detail *gdp, int numok, int,
                                  bool strict, int offset)
{
    if (isBlank(pattern) || !gdp)
        return nullptr;
    GEO_Detail *d = const_cast<GEO_Detail *>(gdp);
    GB_PrimitiveGroup *g = new GB_PrimitiveGroup(&d->primitiveGroups(), "__adhoc__", true);
    if (!parse(pattern, gdp, false, numok, strict, offset, *g))
    {
        // A failed group was never recorded in myAdhoc, so it has to be deleted here.
        delete g;
        return nullptr;
    }
    myAdhoc.push_back(g);
    return g;
}

const GB_PointGroup *
GOP_Manager::parsePointGroups(const char *pattern, const GEO_Detail *gdp, int numok, int,
                              bool strict, int offset)
{
    if (isBlank(pattern) || !gdp)
        return nullptr;
    GEO_Detail *d = const_cast<GEO_Detail *>(gdp);
    GB_PointGroup *g = new GB_PointGroup(&d->pointGroups(), "__adhoc__", true);
    if (!parse(pattern, gdp, true, numok, strict, offset, *g))
    {
        delete g;
        return nullptr;
    }
    myAdhoc.push_back(g);
    return g;
}

bool
GOP_Manager::destroyAdhocGroup(const GB_Group *group)
{
    // The pointer is only compared until it is known to be recorded here, so a group from
    // elsewhere is never touched.
    auto it = std::find(myAdhoc.begin(), myAdhoc.end(), group);
    if (!group || it == myAdhoc.end())
        return false;
    delete *it;
    myAdhoc.erase(it);
    return true;
}

void
GOP_Manager::destroyAdhocGroups()
{
    for (GB_Group *g : myAdhoc)
        delete g;
    // Emptied so that the destructor does not delete the groups again.
    myAdhoc.clear();
}
