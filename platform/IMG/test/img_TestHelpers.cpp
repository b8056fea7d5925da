/*
 * Support for the image tests: a static initialiser settles the plug-in search before main runs,
 * and the helpers hand out per-process temporary paths and run shell commands for their output and
 * exit status.
 */
#include "img_TestHelpers.h"

#include "UT_EnvControl.h"
#include "UT_Environment.h"
#include "UT_PathSearch.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Before any test: plug-ins come from the build's plug-in folder only.
const bool thePluginPathSet = [] {
#ifdef IMG_TEST_PLUGIN_DIR
    CorvaneSetenv("CORVANE_IMAGE_DSO_PATH", IMG_TEST_PLUGIN_DIR);
#endif
    CorvaneUnsetenv("CORVANE_DISABLE_IMAGE_DSO");
    UT_EnvControl::varChanged("CORVANE_IMAGE_DSO_PATH");
    UT_PathSearch::rehashSpecific(UT_IMAGE_DSO_PATH);
    return true;
}();
} // namespace

namespace imgtest
{
std::string
tempPath(const std::string &name)
{
    // Made once, on the first call: process 4321 gets /tmp/img_test_4321, so test processes
    // running side by side keep apart, while the same name within one process gives the same path
    // again.
    static const std::string dir = [] {
        std::string d = "/tmp/img_test_" + std::to_string(::getpid());
        ::mkdir(d.c_str(), 0700);
        return d;
    }();
    return dir + "/" + name;
}

bool
haveProgram(const char *name)
{
    std::string out;
    return run(std::string("command -v ") + name, out) == 0;
}

int
run(const std::string &command, std::string &output)
{
    output.clear();
    FILE *p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        output.append(buf, n);
    // The output is read to its end first, so the command cannot block on a full pipe. Exit code 3
    // comes back as 3; a shell ended by a signal gives -1, as a failed popen does.
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char *
toolPath()
{
#ifdef IMG_TEST_TOOL
    return IMG_TEST_TOOL;
#else
    return "imgtool";
#endif
}

bool
contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
} // namespace imgtest
