/*
 * Takes root data whose name or id fits a word list. The words are read from last to first, so the
 * first hit settles the answer.
 */
#include "SIM_DataFilterRootData.h"

#include "SIM_Data.h"
#include "SIM_RootData.h"

SIM_DataFilterRootData::SIM_DataFilterRootData(const char *patterns)
    : myPatterns(patterns, 1)
{
    // Tokenizing cuts the string in place, so it needs its own buffer.
    myPatterns.harden();
    myPatterns.tokenizeInPlace(myWords, " \t\n");
}

SIM_DataFilterRootData::~SIM_DataFilterRootData() {}

bool
SIM_DataFilterRootData::acceptData(const SIM_Data *data, const char *) const
{
    const SIM_RootData *root =
        static_cast<const SIM_RootData *>(SIM_Data::castConstPointerToType(data, "SIM_RootData"));
    if (!root)
        return false;
    for (int i = myWords.getArgc() - 1; i >= 0; --i)
    {
        const char *word = myWords(i);
        if (!word)
            continue;
        bool exclude = word[0] == '^';
        if (root->getMatchesString(exclude ? word + 1 : word))
            return !exclude;
    }
    return false;
}
