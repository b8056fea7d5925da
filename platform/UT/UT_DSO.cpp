/*
 * Loads, searches and closes shared libraries through the dynamic loader, and tells running code
 * which file it belongs to. Loading a library or calling an entry point names that file as the
 * running one for the duration; getRunningFile returns that name first and otherwise works from
 * its caller's address. Loading, lookup and closing record their outcome in one shared error
 * string, which success clears.
 */
#include "UT_DSO.h"

#include <climits>
#include <string>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace
{
// Null outside a running scope. The text is not owned, so it must outlive the scope that names it.
const char *theRunningFile = nullptr;
std::string theLastError;

// Names a file as the running one for the lifetime of the scope.
class ut_RunningScope
{
public:
    explicit ut_RunningScope(const char *path) : myPrevious(theRunningFile)
    {
        theRunningFile = path;
    }
    ~ut_RunningScope() { theRunningFile = myPrevious; }

    ut_RunningScope(const ut_RunningScope &) = delete;
    ut_RunningScope &operator=(const ut_RunningScope &) = delete;

private:
    // Restored on exit, so a library that loads another from its initialiser becomes the running
    // file again afterwards.
    const char *myPrevious;
};

void
noteError(const char *fallback)
{
    const char *err = dlerror();
    theLastError = err ? err : fallback;
}

const char *
programPath()
{
    static std::string thePath = [] {
        char buf[PATH_MAX];
        // readlink does not terminate the text, so the string is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        return n > 0 ? std::string(buf, (size_t)n) : std::string();
    }();
    return thePath.c_str();
}
} // namespace

// Must not be inlined: the return address has to lie in the calling code for the lookup to find
// the caller's file.
__attribute__((noinline)) const char *
UT_DSO::getRunningFile()
{
    if (theRunningFile)
        return theRunningFile;
    Dl_info info;
    struct link_map *map = nullptr;
    void *caller = __builtin_extract_return_addr(__builtin_return_address(0));
    // The program itself has no name in its link map: use its path.
    if (dladdr1(caller, &info, (void **)&map, RTLD_DL_LINKMAP) && map && map->l_name &&
        *map->l_name)
        return map->l_name;
    return programPath();
}

void *
UT_DSO::loadLibrary(const char *path)
{
    if (!path || !*path)
    {
        theLastError = "no library path";
        return nullptr;
    }
    void *handle;
    {
        ut_RunningScope scope(path);
        // Library initialisers run inside dlopen, hence the scope around it. RTLD_NOW makes
        // unresolved functions fail here rather than at their first call.
        handle = dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    }
    if (!handle)
        noteError("cannot load library");
    else
        theLastError.clear();
    return handle;
}

bool
UT_DSO::callEntryPoint(void *handle, const char *name)
{
    void *sym = findSymbol(handle, name);
    if (!sym)
        return false;
    struct link_map *map = nullptr;
    const char *path = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
        path = map->l_name;
    // The copy keeps the name valid even if the entry point closes its own library. It is declared
    // before the scope, so it is destroyed after it.
    std::string copy = path ? path : programPath();
    ut_RunningScope scope(copy.c_str());
    reinterpret_cast<void (*)()>(sym)();
    return true;
}

void *
UT_DSO::findSymbol(void *handle, const char *name)
{
    if (!handle || !name)
    {
        theLastError = "no library or symbol";
        return nullptr;
    }
    // Discards any older pending error, so that a failure below reports this lookup.
    dlerror();
    void *sym = dlsym(handle, name);
    if (!sym)
        noteError("symbol not found");
    else
        theLastError.clear();
    return sym;
}

bool
UT_DSO::closeLibrary(void *handle)
{
    if (!handle)
        return false;
    if (dlclose(handle) != 0)
    {
        noteError("cannot close library");
        return false;
    }
    theLastError.clear();
    return true;
}

const char *
UT_DSO::getLastError()
{
    return theLastError.c_str();
}
