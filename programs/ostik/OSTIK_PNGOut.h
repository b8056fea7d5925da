/*
 * Declares a picture writer that holds libpng's state behind untyped pointers, so that users of
 * the header need not include png.h.
 */
#ifndef OSTIK_PNGOUT_H
#define OSTIK_PNGOUT_H

#include "OSTIK_ImageOut.h"

#include <csetjmp>
#include <memory>

class UT_FileReplacer;

// An 8-bit RGBA PNG written through libpng, replacing the target safely.
class OSTIK_PNGOut : public OSTIK_ImageOut
{
public:
    ~OSTIK_PNGOut() override;
    static OSTIK_ImageOut *open(const char *name, int width, int height);

    bool write(int y, const uint8 *rgba) override;
    bool close() override;

private:
    OSTIK_PNGOut();
    bool start(const char *name, int width, int height);
    static void onError(void *png, const char *msg);
    static void onWarning(void *png, const char *msg);
    static void onWrite(void *png, uint8 *data, size_t len);
    static void onFlush(void *png);

    std::unique_ptr<UT_FileReplacer> myFile;
    void *myPng = nullptr;
    void *myInfo = nullptr;
    int myWidth = 0, myHeight = 0, myNextRow = 0;
    bool myFailed = false, myClosed = false;
    // Valid only while the function that last called setjmp is still running, so start(), write()
    // and close() each set it anew.
    std::jmp_buf myJump;
};

#endif
