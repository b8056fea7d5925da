#include "ZCC_Pragma.h"

#include <cstring>

ZCC_Pragma::ZCC_Pragma(const char *text, int fileId, int line)
    : myText(UT_String::ALWAYS_DEEP), myFileId(fileId), myLine(line)
{
    const char *t = text ? text : "";
    size_t n = strlen(t);
    if (n && t[n - 1] == '\n')
        --n;
    myText.harden(t, (int)n);
}
