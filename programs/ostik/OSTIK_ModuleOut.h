#ifndef OSTIK_MODULEOUT_H
#define OSTIK_MODULEOUT_H

#include "OSTIK_ImageOut.h"

#include <string>

// A picture written by the image library in the image formats module
// (ostik_imageio.so beside the program), loaded the first time a format
// other than PNG is asked for: the library and the outside libraries of
// its formats stay out of the program's start-up.
class OSTIK_ModuleOut : public OSTIK_ImageOut
{
public:
    ~OSTIK_ModuleOut() override;
    // Null with the reason in failure when the module or the file fails.
    static OSTIK_ImageOut *open(const char *name, int width, int height,
                                std::string &failure);

    bool write(int y, const uint8 *rgba) override;
    bool close() override;

    // the module's entry points (C linkage, so that nothing of C++ crosses)
    typedef void *(*OpenFn)(const char *name, int width, int height);
    typedef int (*WriteFn)(void *file, int y, const unsigned char *rgba);
    typedef int (*CloseFn)(void *file);
    // why the last open failed
    typedef const char *(*FailureFn)();

private:
    OSTIK_ModuleOut() = default;
    static bool load();

    void *myFile = nullptr;
};

#endif
