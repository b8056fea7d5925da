/*
 * Counts the rows of a borrowed option array once, at construction, then answers lookups by index
 * or by exact, case-sensitive token within that count, giving null for a miss.
 */
#include "IMG_FileOptionList.h"

#include "IMG_FileOption.h"

#include <cstring>

IMG_FileOptionList::IMG_FileOptionList(const IMG_FileOption *options)
    : myOptions(options), myCount(0)
{
    while (myOptions && !myOptions[myCount].isEnd())
        ++myCount;
}

const IMG_FileOption *
IMG_FileOptionList::getOption(int i) const
{
    return (i >= 0 && i < myCount) ? &myOptions[i] : nullptr;
}

const IMG_FileOption *
IMG_FileOptionList::findOption(const char *token) const
{
    for (int i = 0; token && i < myCount; ++i)
        if (!std::strcmp(myOptions[i].getToken(), token))
            return &myOptions[i];
    return nullptr;
}
