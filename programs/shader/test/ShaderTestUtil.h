#ifndef SHADER_TEST_UTIL_H
#define SHADER_TEST_UTIL_H

// Shared helpers of the shader-utility tests: a scratch directory, file
// writing, running a preprocessor over text and running programs.

#include "CPP_Manager.h"

#include "UT_String.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace shadertest
{
// A fresh directory, removed with its files when the object goes.
class ScratchDir
{
public:
    ScratchDir()
    {
        char pattern[] = "/tmp/shadertestXXXXXX";
        const char *made = ::mkdtemp(pattern);
        myPath = made ? made : "/tmp";
    }
    ~ScratchDir()
    {
        std::string cmd = "rm -rf '" + myPath + "'";
        if (std::system(cmd.c_str()) != 0)
            return;
    }
    const std::string &path() const { return myPath; }
    std::string file(const std::string &name) const { return myPath + "/" + name; }

    // Writes text into a file below the directory, making its directories.
    std::string write(const std::string &name, const std::string &text) const
    {
        std::string full = file(name);
        for (size_t i = myPath.size() + 1; i < full.size(); i++)
            if (full[i] == '/')
                ::mkdir(full.substr(0, i).c_str(), 0755);
        std::ofstream os(full, std::ios::binary);
        os << text;
        return full;
    }

private:
    std::string myPath;
};

inline std::string
readFile(const std::string &path)
{
    std::ifstream is(path, std::ios::binary);
    std::stringstream ss;
    ss << is.rdbuf();
    return ss.str();
}

// Every line getLine delivers, concatenated.
inline std::string
drain(CPP_Manager &cpp)
{
    std::string out;
    UT_String line;
    while (cpp.getLine(line))
        out += line.nonNullBuffer();
    return out;
}

// Sets the options (a program name is put first) and opens path.
inline bool
openWith(CPP_Manager &cpp, const std::string &path,
         std::vector<std::string> opts)
{
    opts.insert(opts.begin(), "cpp");
    std::vector<char *> argv;
    for (auto &o : opts)
        argv.push_back(&o[0]);
    argv.push_back(nullptr);
    if (cpp.setOptions((int)opts.size(), argv.data()) == 0)
        return false;
    return cpp.open(path.c_str(), 0);
}

// Preprocesses text (as the file main.zel of a scratch directory).
inline std::string
preprocess(const std::string &text, std::vector<std::string> opts = {"-P"})
{
    ScratchDir dir;
    std::string path = dir.write("main.zel", text);
    CPP_Manager cpp(0, nullptr);
    if (!openWith(cpp, path, opts))
        return "<open failed>";
    return drain(cpp);
}

struct RunResult
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line; standard output and error are collected.
inline RunResult
run(const std::string &command, const std::string &scratch)
{
    RunResult r;
    std::string out = scratch + "/.stdout", err = scratch + "/.stderr";
    std::string full = "(" + command + ") >'" + out + "' 2>'" + err + "'";
    int s = std::system(full.c_str());
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    r.out = readFile(out);
    r.err = readFile(err);
    return r;
}
} // namespace shadertest

#endif
