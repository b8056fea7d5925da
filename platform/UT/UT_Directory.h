#ifndef UT_DIRECTORY_H
#define UT_DIRECTORY_H

// The names in one directory that match a shell pattern (fnmatch), sorted;
// "." and ".." are left out, and names starting with "." unless the
// pattern does.

#include <string>
#include <vector>

class UT_Directory
{
public:
    explicit UT_Directory(const char *dir) : myDir(dir ? dir : ".") {}
    // False when the directory cannot be read.
    bool getFiles(const char *pattern, std::vector<std::string> &names) const;

private:
    std::string myDir;
};

#endif
