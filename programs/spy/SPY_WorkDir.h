#ifndef SPY_WORKDIR_H
#define SPY_WORKDIR_H

#include <string>
#include <sys/stat.h>
#include <vector>

class SPY_App;

// The logical working directory (kept as typed, like a shell does), the
// directory search list, directory changes and the picks remembered per
// directory.
class SPY_WorkDir
{
public:
    explicit SPY_WorkDir(SPY_App &app);

    // The logical directory (read from the system when not valid).
    const char *path();
    // 0, or the failing chdir result.
    int change(const char *target);
    void setCdPaths();
    const std::vector<std::string> &cdPaths() const { return myCdPaths; }
    // The stat result of the target, or of the first search-list entry
    // that holds it; found receives the path that was found.
    int resolve(const char *target, struct stat *st, std::string &found);
    // Mode 1: entering and climbing; mode 2: jump and home.  0 or -1.
    int jumpTo(const char *target, int mode);
    void saveBitMasks(const char *dir, int index);
    void restorePicks(const char *dir);
    void positionOnDirectory(const char *name);
    void climb();
    void home();

    // The logical path after applying target to base (no system calls).
    static std::string applyPath(const std::string &base, const char *target);

private:
    SPY_App &myApp;
    std::string myPath;
    bool myValid;
    std::vector<std::string> myCdPaths;
};

#endif
