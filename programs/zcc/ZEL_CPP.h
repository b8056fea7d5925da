#ifndef ZEL_CPP_h
#define ZEL_CPP_h

#include "ZCC_SourceStream.h"

#include <CPP_Manager.h>

// The shading-language preprocessor: includes are searched along the
// shading-language code path's "include" directories. The main source may
// be any file the driver accepts; an included one must be a regular file;
// every source line is bounded.
class ZEL_CPP : public CPP_Manager
{
public:
    ZEL_CPP() : CPP_Manager(13, "include") {}

    bool open(const char *name, int search)
    {
        myOpeningMain = true;
        const bool ok = CPP_Manager::open(name, search);
        myOpeningMain = false;
        return ok;
    }
    bool open(FILE *fp, const char *label)
    {
        myOpeningMain = true;
        const bool ok = CPP_Manager::open(fp, label);
        myOpeningMain = false;
        return ok;
    }

protected:
    CPP_Stream *newStream() override
    {
        return new ZCC_SourceStream(!myOpeningMain, ZCC_SourceStream::lineBound());
    }

private:
    bool myOpeningMain = false;
};

#endif
