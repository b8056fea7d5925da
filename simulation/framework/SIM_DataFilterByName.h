#ifndef SIM_DATAFILTERBYNAME_H
#define SIM_DATAFILTERBYNAME_H

#include "SIM_DataFilter.h"
#include "UT_String.h"

// Paths that match one of the patterns (case-sensitive, separated by ", ").
class SIM_DataFilterByName : public SIM_DataFilter
{
public:
    // The patterns (copied).
    explicit SIM_DataFilterByName(const char *patterns) : myPatterns(UT_String::ALWAYS_DEEP, patterns)
    {
    }

    // Whether the name matches a pattern.
    bool acceptData(const SIM_Data *, const char *name) const override
    {
        UT_String text(name);
        return text.multiMatch(myPatterns.nonNullBuffer(), true, ", ");
    }

private:
    UT_String myPatterns;
};

#endif
