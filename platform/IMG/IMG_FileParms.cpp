/*
 * Holds a caller's requests as plain state: buffer type and layout, a list of selected planes and
 * a set of options. The options live in two parallel arrays where one index gives a token and its
 * value, so a change to one array must be matched in the other.
 */
#include "IMG_FileParms.h"

#include "UT_String.h"
#include "UT_WorkArgs.h"

IMG_FileParms::IMG_FileParms() : myDataType(IMG_DT_ANY), myInterleaved(true)
{
}

void
IMG_FileParms::selectPlanes(const char *names)
{
    // Each call replaces the former selection, and null just clears it, which makes
    // isPlaneSelected accept any name.
    myPlanes.clear();
    if (!names)
        return;
    UT_String text(names, 1);
    UT_WorkArgs args;
    int n = text.tokenizeInPlace(args, " \t\n");
    for (int i = 0; i < n; ++i)
        myPlanes.append(args(i));
}

bool
IMG_FileParms::isPlaneSelected(const char *name) const
{
    return !hasPlaneSelection() || myPlanes.find(name) >= 0;
}

void
IMG_FileParms::setOption(const char *token, const char *value)
{
    if (!token)
        return;
    int i = myOptionTokens.find(token);
    if (!value)
    {
        if (i >= 0)
        {
            // Both arrays drop the same index, so the later pairs stay aligned.
            myOptionTokens.remove(i);
            myOptionValues.remove(i);
        }
        return;
    }
    if (i >= 0)
        myOptionValues(i).harden(value);
    else
    {
        myOptionTokens.append(token);
        myOptionValues.append(value);
    }
}

const char *
IMG_FileParms::getOption(const char *token) const
{
    int i = token ? myOptionTokens.find(token) : -1;
    return i >= 0 ? myOptionValues(i).buffer() : nullptr;
}

const char *
IMG_FileParms::getOptionToken(int i) const
{
    return (i >= 0 && i < myOptionTokens.entries()) ? myOptionTokens(i).buffer()
                                                    : nullptr;
}

const char *
IMG_FileParms::getOptionValue(int i) const
{
    return (i >= 0 && i < myOptionValues.entries()) ? myOptionValues(i).buffer()
                                                    : nullptr;
}
