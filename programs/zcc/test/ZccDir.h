#ifndef ZccDir_h
#define ZccDir_h

#include "ProgramRun.h"

#include <string>
#include <sys/stat.h>

// A scratch directory in which zcc runs as a user runs it, under a fixed
// clock (the compiled code's header date).
struct ZccDir
{
    progtest::ScratchDir dir;
    std::string path(const std::string &name) const { return dir.path() + "/" + name; }
    void write(const std::string &name, const std::string &text) const
    {
        progtest::writeFile(path(name), text);
    }
    // env: more "NAME=value" settings for the run, blank-separated
    progtest::Result zcc(const std::string &args, const std::string &input = "",
                         const std::string &env = "") const
    {
        return progtest::run({"/bin/sh", "-c",
                              "cd '" + dir.path() + "' && SOURCE_DATE_EPOCH=0 " + env
                                  + " exec '" ZCC_PROGRAM "' " + args},
                             input);
    }
    bool exists(const std::string &name) const
    {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0;
    }
};

#endif
