#ifndef UT_DSO_H
#define UT_DSO_H

// Shared objects: loading them, and naming the one being loaded so that
// what registers itself during the load can record where it came from.
// The process-wide loading state takes no lock: load from one thread.

class UT_DSO
{
public:
    // The path of the shared object being loaded: the one loadLibrary is
    // opening, or the one whose entry point callEntryPoint is running
    // (the innermost, when loads nest).  Otherwise the file that holds the
    // caller's code (the program itself for code linked into it).  Valid
    // until the load ends; copy it to keep it.
    static const char *getRunningFile();

    // Opens the shared object at path with every symbol resolved and made
    // global.  Null on failure (getLastError says why).
    static void *loadLibrary(const char *path);
    // Runs the library's exported function name (taking and returning
    // nothing) with the library as the running file.  False when the
    // library has no such function.
    static bool callEntryPoint(void *handle, const char *name);
    // The address of an exported symbol, or null.
    static void *findSymbol(void *handle, const char *name);
    // True when the library was closed.
    static bool closeLibrary(void *handle);
    // The text of the last failure of these calls (empty when none).
    static const char *getLastError();
};

#endif
