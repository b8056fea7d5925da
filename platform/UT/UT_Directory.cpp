/*
 * Lists a directory by filtering its entries through fnmatch and sorting the matches by byte
 * value.
 */
#include "UT_Directory.h"

#include <dirent.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstring>

bool
UT_Directory::getFiles(const char *pattern, std::vector<std::string> &names) const
{
    DIR *d = ::opendir(myDir.c_str());
    if (!d)
        return false;
    const char *pat = pattern ? pattern : "*";
    std::vector<std::string> found;
    while (struct dirent *e = ::readdir(d))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (::fnmatch(pat, e->d_name, FNM_PERIOD) == 0)
            found.push_back(e->d_name);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    // Appended after whatever names already holds, so only the new part is sorted; a failed open
    // leaves names untouched.
    names.insert(names.end(), found.begin(), found.end());
    return true;
}
