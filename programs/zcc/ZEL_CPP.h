#ifndef ZEL_CPP_h
#define ZEL_CPP_h

#include <CPP_Manager.h>

// The shading-language preprocessor: includes are searched along the
// shading-language code path's "include" directories.
class ZEL_CPP : public CPP_Manager
{
public:
    ZEL_CPP() : CPP_Manager(13, "include") {}
};

#endif
