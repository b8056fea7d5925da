#ifndef FS_INFO_H
#define FS_INFO_H

// Questions about one file by path.

#include <string>

class FS_Info
{
public:
    enum { READ = 1, WRITE = 2, EXECUTE = 4 };

    explicit FS_Info(const char *path) : myPath(path ? path : "") {}

    // Mode 0: whether the path exists; else whether this process may do
    // each of the access bits (READ, WRITE, EXECUTE) asked for.
    bool hasAccess(int mode = 0) const;
    bool exists() const { return hasAccess(0); }

private:
    std::string myPath;
};

#endif
