#ifndef SPY_GLOB_H
#define SPY_GLOB_H

// Name patterns: "?" one character, "*" any run, "[...]" a set of
// characters and ranges (no negation); everything else matches itself.
class SPY_Glob
{
public:
    // The whole name must match.
    static bool match(const char *pattern, const char *name);
    // Succeeds once the pattern is used up; sets hold single characters
    // only, and a "*" before more pattern takes one or more characters.
    static bool prefixMatch(const char *pattern, const char *name);
};

#endif
