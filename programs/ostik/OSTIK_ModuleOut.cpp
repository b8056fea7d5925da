/*
 * Sends picture rows to functions found at run time in ostik_imageio.so, which is looked for in
 * the running program's own folder. open() gets the module through load() and wraps the file
 * handle it is given; write() and close() pass that handle on. The function pointers are shared by
 * the whole process and set at the first open().
 */
#include "OSTIK_ModuleOut.h"

#include "UT_DSO.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
OSTIK_ModuleOut::OpenFn theOpen = nullptr;
OSTIK_ModuleOut::WriteFn theWrite = nullptr;
OSTIK_ModuleOut::CloseFn theClose = nullptr;
OSTIK_ModuleOut::FailureFn theFailure = nullptr;
bool theTried = false;

// the folder of the running program, with its slash
std::string
programFolder()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    // readlink adds no terminating zero, so the length it returns bounds the string.
    const std::string path(buf, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
} // namespace

bool
OSTIK_ModuleOut::load()
{
    // One attempt is made per process. After a failure theOpen is null, so later calls return
    // false without printing the message again.
    if (theTried)
        return theOpen != nullptr;
    theTried = true;
    const std::string path = programFolder() + "ostik_imageio.so";
    void *lib = UT_DSO::loadLibrary(path.c_str());
    if (!lib)
    {
        std::fprintf(stderr, "ostik: %s: cannot load the image formats: %s\n", path.c_str(),
                     UT_DSO::getLastError());
        return false;
    }
    theOpen = reinterpret_cast<OpenFn>(UT_DSO::findSymbol(lib, "ostik_imageio_open"));
    theWrite = reinterpret_cast<WriteFn>(UT_DSO::findSymbol(lib, "ostik_imageio_write"));
    theClose = reinterpret_cast<CloseFn>(UT_DSO::findSymbol(lib, "ostik_imageio_close"));
    theFailure = reinterpret_cast<FailureFn>(UT_DSO::findSymbol(lib, "ostik_imageio_failure"));
    // The failure function may be absent: open() then falls back on a general message.
    if (!theOpen || !theWrite || !theClose)
    {
        std::fprintf(stderr, "ostik: %s: not the image formats module\n", path.c_str());
        theOpen = nullptr;
        return false;
    }
    return true;
}

OSTIK_ImageOut *
OSTIK_ModuleOut::open(const char *name, int width, int height, std::string &failure)
{
    if (!load())
    {
        failure = "the image formats cannot be loaded";
        return nullptr;
    }
    void *file = theOpen(name, width, height);
    if (!file)
    {
        const char *why = theFailure ? theFailure() : nullptr;
        failure = why && *why ? why : "the file cannot be written";
        return nullptr;
    }
    OSTIK_ModuleOut *out = new OSTIK_ModuleOut;
    out->myFile = file;
    return out;
}

OSTIK_ModuleOut::~OSTIK_ModuleOut()
{
    if (myFile)
        theClose(myFile);
}

bool
OSTIK_ModuleOut::write(int y, const uint8 *rgba)
{
    return myFile && theWrite(myFile, y, rgba) != 0;
}

bool
OSTIK_ModuleOut::close()
{
    if (!myFile)
        return false;
    const int ok = theClose(myFile);
    // Cleared so that neither the destructor nor a second close() hands the finished handle to the
    // module again.
    myFile = nullptr;
    return ok != 0;
}
