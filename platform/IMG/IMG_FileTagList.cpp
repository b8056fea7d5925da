/*
 * Counts the borrowed menu rows before the end tag once, then serves index and token lookups
 * within that count. Tokens match by exact case.
 */
#include "IMG_FileTagList.h"

#include "IMG_FileTag.h"

#include <cstring>

IMG_FileTagList::IMG_FileTagList(const IMG_FileTag *tags)
    : myTags(tags), myCount(0)
{
    while (myTags && !myTags[myCount].isEnd())
        ++myCount;
}

const IMG_FileTag *
IMG_FileTagList::getTag(int i) const
{
    return (i >= 0 && i < myCount) ? &myTags[i] : nullptr;
}

int
IMG_FileTagList::findToken(const char *token) const
{
    for (int i = 0; token && i < myCount; ++i)
        if (!std::strcmp(myTags[i].getToken(), token))
            return i;
    return -1;
}
