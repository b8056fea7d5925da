#ifndef SIM_DATAFILTERROOTDATA_H
#define SIM_DATAFILTERROOTDATA_H

#include "SIM_DataFilter.h"
#include "UT_String.h"
#include "UT_WorkArgs.h"

// Root data by words of name or id patterns; a word starting with '^'
// excludes.  The last word that matches decides; no match refuses.
class SIM_DataFilterRootData : public SIM_DataFilter
{
public:
    // The patterns, split into words.
    explicit SIM_DataFilterRootData(const char *patterns);
    ~SIM_DataFilterRootData() override;

    // Whether the item is root data that the patterns take.
    bool acceptData(const SIM_Data *data, const char *name) const override;

private:
    UT_String myPatterns;
    UT_WorkArgs myWords;
};

#endif
