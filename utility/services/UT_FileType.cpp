/*
 * Maps file name suffixes to integer codes and back by scanning one table from the top, so row
 * order decides which suffix a shared code gives.
 */
#include "UT_FileType.h"

#include <cstring>
#include <strings.h>

namespace {

struct ut_FileTypeRow
{
    int myCode;
    const char *mySuffix;
};

// Code 257 stands in two rows, so fileTypeSuffix gives ".ramp" for it; the -1 row ends both scans
// and must stay last.
const ut_FileTypeRow theFileTypes[] = {
    {1, ".bpoly"},  {1, ".bramp"},  {257, ".ramp"},
    {257, ".poly"}, {128, ".d"},    {768, ".chan"},
    {512, ".bchan"}, {288, ".patch"}, {32, ".bpatch"},
    {-1, nullptr},
};

} // namespace

int
fileTypeFromName(const char *name)
{
    if (!name)
        return -1;
    // A dot in a directory name counts too: "dir.d/file" yields ".d/file", which matches no row.
    const char *dot = ::strrchr(name, '.');
    if (!dot)
        return -1;
    for (const ut_FileTypeRow *row = theFileTypes; row->myCode != -1; ++row)
    {
        if (::strcasecmp(dot, row->mySuffix) == 0)
            return row->myCode;
    }
    return -1;
}

const char *
fileTypeSuffix(int code)
{
    if (code == -1)
        return nullptr;
    for (const ut_FileTypeRow *row = theFileTypes; row->myCode != -1; ++row)
    {
        if (row->myCode == code)
            return row->mySuffix;
    }
    return nullptr;
}
