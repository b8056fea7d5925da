// The example shaders of examples/zcc compile cleanly, one for each context
// of the runtime's catalogue.
#include "ProgramRun.h"
#include "ZccDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

using progtest::Result;

namespace
{
const std::string theSource = CORVANE_SOURCE_DIR;

// The names that select each catalogued context: its name and aliases.
std::vector<std::vector<std::string>>
catalogueContexts()
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(progtest::readFile(theSource + "/platform/ZEL/data/zel_catalogue.txt"));
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string kind, name, type, alias;
        if (!(words >> kind >> name >> type) || kind != "context")
            continue;
        std::vector<std::string> names = {name};
        while (words >> alias)
            names.push_back(alias);
        out.push_back(names);
    }
    return out;
}

// The first word of the source that is not in a comment: the context.
std::string
contextWord(const std::string &text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.compare(0, 2, "//") != 0)
            return line.substr(0, line.find_first_of(" \t("));
    return "";
}
}

TEST(ZccExamples, EveryExampleCompilesAndEveryContextHasOne)
{
    ZccDir d;
    std::set<std::string> used;
    int count = 0;
    for (const auto &e : std::filesystem::directory_iterator(theSource + "/examples/zcc"))
    {
        if (e.path().extension() != ".zsl")
            continue;
        ++count;
        const std::string name = e.path().stem().string();
        Result r = d.zcc("-o " + name + " '" + e.path().string() + "'");
        EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
        EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << name << "\n" << r.err;
        EXPECT_NE(progtest::readFile(d.path(name + ".zel")).find("\n_code_end\n"),
                  std::string::npos) << name;
        used.insert(contextWord(progtest::readFile(e.path().string())));
    }
    ASSERT_GT(count, 0);
    for (const auto &names : catalogueContexts())
    {
        // "bsdf" is also the name of a type, so no source can select the
        // bsdf context by name
        if (names[0] == "bsdf")
            continue;
        bool found = false;
        for (const std::string &n : names)
            found = found || used.count(n);
        EXPECT_TRUE(found) << "no example for the " << names[0] << " context";
    }
}
