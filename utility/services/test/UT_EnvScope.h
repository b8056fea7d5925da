#ifndef UT_ENVSCOPE_H
#define UT_ENVSCOPE_H

// Test helpers for code that reads the environment-settings table and the
// search paths: variables set for one test and restored afterwards, with
// the settings reloaded and the shared paths rebuilt; and a scratch
// directory removed at the end.

#include "UT_EnvControl.h"
#include "UT_PathSearch.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

class UT_EnvScope
{
public:
    UT_EnvScope() = default;
    UT_EnvScope(const UT_EnvScope &) = delete;
    UT_EnvScope &operator=(const UT_EnvScope &) = delete;
    ~UT_EnvScope()
    {
        for (const auto &kv : mySaved)
        {
            if (kv.second)
                ::setenv(kv.first.c_str(), kv.second->c_str(), 1);
            else
                ::unsetenv(kv.first.c_str());
        }
        apply();
    }

    // A null value unsets the variable.
    void set(const char *name, const char *value)
    {
        if (!mySaved.count(name))
        {
            const char *old = ::getenv(name);
            mySaved[name] = old ? std::optional<std::string>(old)
                                : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    void set(const char *name, const std::string &value)
    {
        set(name, value.c_str());
    }
    // Saves the variable without changing it (for code that writes it).
    void keep(const char *name)
    {
        const char *old = ::getenv(name);
        set(name, old);
    }

    // Reloads the settings and rebuilds the shared paths.
    static void apply()
    {
        UT_EnvControl::varChanged("HOME");
        UT_PathSearch::rehashAll();
    }

private:
    std::map<std::string, std::optional<std::string>> mySaved;
};

class UT_ScratchDir
{
public:
    UT_ScratchDir()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "utps-XXXXXX").string();
        if (::mkdtemp(&tmpl[0]))
            myPath = std::filesystem::canonical(tmpl).string();
    }
    ~UT_ScratchDir()
    {
        std::error_code ec;
        if (!myPath.empty())
            std::filesystem::remove_all(myPath, ec);
    }
    UT_ScratchDir(const UT_ScratchDir &) = delete;
    UT_ScratchDir &operator=(const UT_ScratchDir &) = delete;

    const std::string &path() const { return myPath; }
    std::string operator/(const std::string &rel) const
    {
        return myPath + "/" + rel;
    }
    std::string mkdir(const std::string &rel) const
    {
        std::string p = *this / rel;
        std::filesystem::create_directories(p);
        return p;
    }
    std::string touch(const std::string &rel) const
    {
        std::string p = *this / rel;
        std::filesystem::create_directories(
            std::filesystem::path(p).parent_path());
        std::ofstream(p) << "x";
        return p;
    }

private:
    std::string myPath;
};

// Runs the statements in a newly started copy of the test binary, where
// the settings object and the shared paths do not exist yet.  Failures in
// the child are written to its standard error, which the parent shows.
#define UT_RUN_IN_FRESH_PROCESS(...)                                         \
    do                                                                       \
    {                                                                        \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                      \
        auto utFreshBody = [&]() { __VA_ARGS__ };                            \
        EXPECT_EXIT(                                                         \
            {                                                                \
                ::testing::TestPartResultArray utResults;                    \
                {                                                            \
                    ::testing::ScopedFakeTestPartResultReporter utReporter(  \
                        ::testing::ScopedFakeTestPartResultReporter::        \
                            INTERCEPT_ALL_THREADS,                           \
                        &utResults);                                         \
                    utFreshBody();                                           \
                }                                                            \
                ::_exit(utReportFailures(utResults));                        \
            },                                                               \
            ::testing::ExitedWithCode(0), "");                               \
    } while (0)

inline int
utReportFailures(const ::testing::TestPartResultArray &results)
{
    int failed = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        const ::testing::TestPartResult &r = results.GetTestPartResult(i);
        if (!r.failed())
            continue;
        std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?",
                     r.line_number(), r.summary());
        ++failed;
    }
    std::fflush(nullptr);
    return failed ? 1 : 0;
}

#endif
