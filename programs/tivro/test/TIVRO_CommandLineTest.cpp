// The viewer's command line: options applied to the settings and the
// sources built from the file arguments.

#include "CMD_Manager.h"
#include "ProgramRun.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_ViewerManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// What one parse() call leaves behind. It shares ownership of the sources, so a pointer from
// fileSource() should not be used after its Parsed is gone.
struct Parsed
{
    int status;
    std::vector<TIVRO_CommandLine::FileArg> files;
    // Stays empty when parse() was told not to build or the status is not 0.
    std::vector<std::shared_ptr<TIVRO_ImageSource>> sources;
    std::string err;
};

// A fresh start: default settings and playback values.
Parsed
parse(std::vector<std::string> args, bool build = true)
{
    // The settings are shared by the whole process, so options from an earlier call would
    // otherwise still be set in this one.
    TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
    theFrameRate = 30.0f;
    args.insert(args.begin(), "tivro");
    std::vector<const char *> argv;
    // The pointers refer to the strings in args, so they are taken only after the program name is
    // inserted, which may move those strings.
    for (const auto &a : args)
        argv.push_back(a.c_str());
    Parsed p;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    p.status = TIVRO_CommandLine::parse(int(argv.size()), argv.data(), nullptr, p.files);
    if (build && p.status == 0)
        TIVRO_CommandLine::buildSources(nullptr, p.files, p.sources);
    // Both captures have to be ended before returning; the standard output is dropped and only the
    // error text is kept.
    testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TIVRO_SourceFile *
fileSource(const Parsed &p, size_t i)
{
    // Null for an index past the end as well as for a source of another class.
    return i < p.sources.size() ? dynamic_cast<TIVRO_SourceFile *>(p.sources[i].get()) : nullptr;
}

} // namespace

TEST(TIVRO_CommandLine, ImageFilesSortedUnlessAskedNot)
{
    progtest::ScratchDir dir;
    for (const char *n : {"a.0001.png", "a.0002.png", "a.0003.png"})
        progtest::writeFile(dir.file(n), "");
    // Given as 1, 3, 2, so that sorted and unsorted results differ.
    const std::vector<std::string> files = {dir.file("a.0001.png"), dir.file("a.0003.png"),
                                            dir.file("a.0002.png")};
    for (bool unsorted : {false, true})
    {
        std::vector<std::string> args = files;
        if (unsorted)
            args.insert(args.begin(), "-u");
        Parsed p = parse(args);
        ASSERT_EQ(p.sources.size(), 1u);
        TIVRO_SourceFile *s = fileSource(p, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->isPattern());
        EXPECT_EQ(s->getFullSourceName(), "All Images");
        ASSERT_EQ(s->getNumFiles(), 3);
        // One digit per position: with -u, i = 1 expects a.0003.png, without it a.0002.png.
        const char *order = unsorted ? "132" : "123";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s->getFileName(i), dir.file(std::string("a.000") + order[i] + ".png"));
    }
}

TEST(TIVRO_CommandLine, GroupedIntoSequences)
{
    progtest::ScratchDir dir;
    for (const char *n : {"a.0001.png", "a.0002.png", "b.0001.png"})
        progtest::writeFile(dir.file(n), "");
    // The two "a" frames share one source, and the lone "b" frame still becomes a pattern of its
    // own.
    Parsed p = parse({"-g", dir.file("a.0001.png"), dir.file("a.0002.png"), dir.file("b.0001.png")});
    ASSERT_EQ(p.sources.size(), 2u);
    EXPECT_EQ(fileSource(p, 0)->getFullSourceName(), dir.file("a.*.png"));
    EXPECT_EQ(fileSource(p, 1)->getFullSourceName(), dir.file("b.*.png"));

    // A pattern argument: one source of the pattern, labelled with "*".
    Parsed q = parse({dir.file("img.$F4.png")});
    // No img file exists in the directory: a pattern yields its source without a matching frame.
    ASSERT_EQ(q.sources.size(), 1u);
    EXPECT_TRUE(fileSource(q, 0)->isPattern());
    EXPECT_EQ(fileSource(q, 0)->getFullSourceName(), dir.file("img.*.png"));
    Parsed g = parse({"-g", dir.file("img.$F4.png")});
    ASSERT_EQ(g.files.size(), 1u);
    // With -g the name itself already carries "*", so the width of $F4 survives only in pad.
    EXPECT_EQ(g.files[0].name, dir.file("img.*.png"));
    EXPECT_EQ(g.files[0].pad, 4);
}

TEST(TIVRO_CommandLine, VariablesExpandedFrameKept)
{
    const char *old = std::getenv("HOME");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string keep = old ? old : "";
    ::setenv("HOME", "/tmp/somewhere", 1);
    // $HOME is replaced while $F stays for the frame number; only the parsed name matters, so no
    // source is built.
    Parsed p = parse({"$HOME/img.$F.pic"}, false);
    ::setenv("HOME", keep.c_str(), 1);
    ASSERT_EQ(p.files.size(), 1u);
    EXPECT_EQ(p.files[0].name, "/tmp/somewhere/img.$F.pic");
}

TEST(TIVRO_CommandLine, MissingFilesListed)
{
    std::vector<std::string> args;
    std::string names;
    // One name more than the 30 the message lists, so the last is only counted, as "+ 1 more".
    for (int i = 0; i < 31; ++i)
    {
        args.push_back("/nonexistent/m" + std::to_string(i) + ".png");
        if (i < 30)
            names += args.back() + "\n";
    }
    Parsed p = parse(args);
    EXPECT_TRUE(p.sources.empty());
    EXPECT_EQ(TIVRO_CommandLine::settings().loadError,
              "Could not open these images:\n" + names + " + 1 more unsuccessful files.");
}

TEST(TIVRO_CommandLine, OptionTable)
{
    // parse() assigns new values to this same object, so s shows the result of the latest call
    // throughout.
    const TIVRO_CommandLine::Settings &s = TIVRO_CommandLine::settings();
    // 66 is taken as two thirds rather than 0.66, while 70 leaves the zoom at 1.
    parse({"-z", "66"});
    EXPECT_EQ(s.zoom, 0.66666663f);
    parse({"-z", "70"});
    EXPECT_EQ(s.zoom, 1.0f);
    // 5 columns are not taken, and the 2 rows given with them are dropped too.
    parse({"-V", "5", "2"});
    EXPECT_EQ(s.viewportCols, 1);
    EXPECT_EQ(s.viewportRows, 1);
    parse({"-V", "2", "3"});
    EXPECT_EQ(s.viewportCols, 2);
    EXPECT_EQ(s.viewportRows, 3);

    Parsed f = parse({"-f", "10", "20", "0"});
    EXPECT_EQ(f.err, "tivro warning: 0 frame step detected.  Defaulting to 1\n");
    EXPECT_EQ(s.frameStep, 1);
    EXPECT_TRUE(s.rangeGiven);
    // Frame 1 is at time 0, so at 30 frames a second frame 10 starts at (10 - 1) / 30 = 0.3 s.
    EXPECT_FLOAT_EQ(s.rangeStart, 9.0f / 30);
    EXPECT_FLOAT_EQ(s.rangeEnd, 19.0f / 30);

    // The letter picks the mode and the number behind it the blend factor; "x" has no number, so
    // no position counts as given.
    parse({"-e", "b0.25"});
    EXPECT_TRUE(s.diffGiven);
    EXPECT_EQ(s.diffMode, 4);
    EXPECT_FLOAT_EQ(s.blendFactor, 0.25f);
    EXPECT_TRUE(s.diffPositionGiven);
    parse({"-e", "x"});
    EXPECT_EQ(s.diffMode, 0);
    EXPECT_FALSE(s.diffPositionGiven);

    // The mode word is accepted in capitals too.
    parse({"-M", "PREV", "-P", "zigzag"});
    EXPECT_EQ(s.missingMode, 1);
    EXPECT_EQ(s.playMode, 2);
    // -m wins over -U; -m 0 with -U leaves the memory unlimited.
    parse({"-U", "-m", "512"});
    EXPECT_TRUE(s.limitMemory);
    // The field counts kilobytes despite its name, so -m takes megabytes: 512 becomes 524288.
    EXPECT_EQ(s.memoryBytes, 512 * 1024);
    parse({"-U", "-m", "0"});
    EXPECT_FALSE(s.limitMemory);
}

TEST(TIVRO_CommandLine, ScriptsRunNotLoaded)
{
    // The ending is matched in either case, and the scripts keep the order they were given in.
    Parsed p = parse({"setup.CMD", "other.cmd"}, false);
    EXPECT_TRUE(p.files.empty());
    EXPECT_EQ(TIVRO_CommandLine::settings().scripts,
              (std::vector<std::string>{"setup.CMD", "other.cmd"}));
    // The path reaches the command manager as one word, blanks and quotes
    // and all, so it cannot run another command.
    const std::string path = "/tmp/my \"setup\"; rm -rf x\\.cmd";
    std::vector<std::string> words;
    // Splitting the built line must give back exactly two words, which shows that the quoting
    // undoes itself for blanks, quotes, semicolons and backslashes.
    ASSERT_TRUE(CMD_Manager::splitLine(TIVRO_ViewerManager::sourceCommand(path).c_str(), words));
    EXPECT_EQ(words, (std::vector<std::string>{"source", path}));
}

// The load size and memory limit are bounded rather than left to wrap.
TEST(TIVRO_CommandLine, RefusedNumbers)
{
    // In turn: too large, zero, trailing letters, too large for the memory limit, and negative.
    const std::vector<std::vector<std::string>> cases = {
        {"-w", "70000"}, {"-h", "0"}, {"-w", "12abc"}, {"-m", "99999999999"}, {"-m", "-3"}};
    for (const auto &c : cases)
    {
        Parsed p = parse(c);
        EXPECT_EQ(p.status, -1) << c[0] << " " << c[1];
        // The message repeats the option and its value as typed, for example "tivro: -w 70000".
        EXPECT_NE(p.err.find("tivro: " + c[0] + " " + c[1]), std::string::npos) << p.err;
    }
    EXPECT_EQ(parse({"-w", "640", "-h", "480"}).status, 0);
    EXPECT_EQ(TIVRO_CommandLine::settings().loadWidth, 640);
}

TEST(TIVRO_CommandLine, SplitFramePattern)
{
    // The last $F is the one split at, so "a$F2b$F5c" keeps "$F2" in its prefix. A width in the
    // name is used as it is; with none, or with 0, padDigits supplies it: "$F0" with 2 gives 2,
    // and "$F" with -1 gives 0.
    const struct
    {
        const char *name;
        int zpad;
        bool found;
        const char *prefix;
        const char *suffix;
        int pad;
    } cases[] = {{"img.$F4.pic", -1, true, "img.", ".pic", 4},
                 {"img.$F.pic", -1, true, "img.", ".pic", 0},
                 {"img.$F.pic", 3, true, "img.", ".pic", 3},
                 {"a$F2b$F5c", -1, true, "a$F2b", "c", 5},
                 {"img.$F0.pic", 2, true, "img.", ".pic", 2},
                 {"plain.pic", -1, false, "", "", -1}};
    for (const auto &c : cases)
    {
        TIVRO_CommandLine::settings().padDigits = c.zpad;
        std::string prefix, suffix;
        int pad = 0;
        EXPECT_EQ(TIVRO_CommandLine::splitFramePattern(c.name, prefix, suffix, pad), c.found) << c.name;
        // Without a frame variable only the return value is checked, not the outputs.
        if (!c.found)
            continue;
        EXPECT_EQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
        EXPECT_EQ(pad, c.pad) << c.name;
    }
    // The settings outlive this test, so the last case's width is not left for code that runs
    // after it.
    TIVRO_CommandLine::settings().padDigits = -1;
}
