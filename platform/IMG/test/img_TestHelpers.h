#ifndef IMG_TESTHELPERS_H
#define IMG_TESTHELPERS_H

// Helpers of the image library's tests: the plug-in path pointed at the
// build's plug-in, temporary files, and outside commands.

#include <string>

namespace imgtest
{
// A path in a per-process temporary folder.
std::string tempPath(const std::string &name);
// True when the program is on PATH.
bool haveProgram(const char *name);
// Runs a shell command; its standard output and error and exit status.
int run(const std::string &command, std::string &output);
// The path of the image tool.
const char *toolPath();
// True when part stands in text.
bool contains(const std::string &text, const std::string &part);
} // namespace imgtest

#endif
