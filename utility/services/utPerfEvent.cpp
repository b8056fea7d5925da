/*
 * Stores the texts and numbers of one timed event and turns them into a report line. getExpanded
 * puts time and counter in front of what getLabel builds, and adds the gap last. Both return
 * static buffers shared by all events, so a result must be used or copied before the next call.
 */
#include "utPerfEvent.h"

#include "UT_Performance.h"

#include <cstdio>
#include <cstring>

namespace
{
const int theMaxIndentDepth = 10;

// Copies at most size - 1 characters and always terminates; null counts as empty. With size 128, a
// 200-character name keeps 127.
void
copyCut(char *dst, size_t size, const char *src)
{
    if (!src)
        src = "";
    size_t n = std::strlen(src);
    if (n >= size)
        n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}
} // namespace

utPerfEvent::utPerfEvent()
    : myType("")
    , myStart()
    , myGap(0)
    , myNestedTime(0)
    , myCounter(0)
    , myDepth(-1)
{
    myName[0] = '\0';
    myInfo[0] = '\0';
}

void
utPerfEvent::setName(const char *name)
{
    copyCut(myName, sizeof(myName), name);
}

void
utPerfEvent::setInfo(const char *info)
{
    copyCut(myInfo, sizeof(myInfo), info);
}

const char *
utPerfEvent::getLabel() const
{
    static char theLabel[2048];
    int depth = myDepth < theMaxIndentDepth ? myDepth : theMaxIndentDepth;
    // Depth -1 gives no indent, depth 0 one blank, and depth 12 is capped to 10 and gives 11.
    int width = depth + 1 > 0 ? depth + 1 : 0;
    const char *type = myType ? myType : "";
    if (myName[0])
        std::snprintf(theLabel, sizeof(theLabel), "%s%-*s %s (%s)", type, width, "",
                      myInfo, myName);
    else
        std::snprintf(theLabel, sizeof(theLabel), "%s%-*s %s", type, width, "", myInfo);
    return theLabel;
}

const char *
utPerfEvent::getExpanded(float ms) const
{
    static char theExpanded[2200];
    char counter[16];
    if (myCounter < 0)
        std::strcpy(counter, " ");
    else
        std::snprintf(counter, sizeof(counter), " %4d", myCounter);

    int n = std::snprintf(theExpanded, sizeof(theExpanded), "%s%s %s",
                          UT_Performance::formatTime(ms, "", ""), counter, getLabel());
    // snprintf returns the length it wanted, so n at or above the buffer size means the text was
    // cut and there is no room to append.
    if (myGap != 0 && n >= 0 && (size_t)n < sizeof(theExpanded))
    {
        std::snprintf(theExpanded + n, sizeof(theExpanded) - (size_t)n, "%s",
                      UT_Performance::formatTime(myGap, " (missing ", ")"));
    }
    return theExpanded;
}
