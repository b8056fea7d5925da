#ifndef SIMHOSTRUN_H
#define SIMHOSTRUN_H

// Scene runs of simhost as the simulation tests make them: frame file
// names, a bounded whole run and the cells of the type listing.

#include "ProgramRun.h"

#include <cstdio>
#include <string>
#include <vector>

namespace progtest
{

// The file of one frame of a "$F4" pattern.
inline std::string
frameFile(const std::string &pattern, int frame)
{
    char num[16];
    std::snprintf(num, sizeof(num), "%04d", frame);
    std::string s = pattern;
    s.replace(s.find("$F4"), 3, num);
    return s;
}

// A whole run of a scene, waited for up to waitms (a scene takes longer
// under the sanitizers than the usual program wait).
inline Result
simulate(const std::vector<std::string> &args, int waitms)
{
    Process p;
    if (!p.start(args, ""))
        return Result{-1, "", "spawn failed"};
    const int st = p.wait(waitms);
    return Result{st, p.out(), p.err()};
}

// The listing of "simhost -t" with each column gap as one '|' (columns are
// as wide as their longest entry).
inline std::string
typeCells(const std::string &listing)
{
    std::string cells;
    for (size_t i = 0; i < listing.size(); ++i)
    {
        if (listing[i] == ' ' && i + 1 < listing.size() && listing[i + 1] == ' ')
        {
            while (i + 1 < listing.size() && listing[i + 1] == ' ')
                ++i;
            cells += '|';
        }
        else
            cells += listing[i];
    }
    return cells;
}

} // namespace progtest

#endif
