/*
 * Checks how UT_Args takes leading options off a word list and rebuilds a command line from it.
 * The tests fill the object, call stripOptions() with a string in which the colons after a letter
 * give its number of values, and then look at the remaining words and the option queries. Stripped
 * words stay reachable through those queries and through fillCommandLine(), whose output is also
 * split again to check the quoting.
 */
#include "UT_Args.h"
#include "UT_String.h"
#include "UT_WorkArgs.h"
#include "UT_WorkBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The remaining arguments as one text, "|"-separated.
std::string
remaining(const UT_Args &args)
{
    // A null word shows as (null), and the count of -1 left by a failed strip gives an empty text.
    std::string s;
    for (int i = 0; i < args.getArgc(); ++i)
    {
        if (i)
            s += '|';
        s += args.getArg(i) ? args.getArg(i) : "(null)";
    }
    return s;
}

void
init(UT_Args &args, const std::vector<const char *> &words)
{
    // Many callers pass a temporary vector that is gone after this call, while the literals it
    // points to remain. The tests thus rely on initialize() keeping its own list of pointers.
    args.initialize((int)words.size(), words.data());
}

} // namespace

TEST(UT_Args, StripOptionsTable)
{
    struct Case
    {
        std::vector<const char *> argv;
        const char *options;
        const char *left;   // remaining, "|"-separated
        const char *given;  // letters that must be given
        const char *absent; // letters that must not be
    };
    // In ab:c:: the letter a takes no value, b one and c two. Scanning stops at the first plain
    // word, at a lone -, which stays, and after --, which is removed. An unknown letter stops it
    // too: -az marks a, yet the whole word stays because of z. A colon and a byte above 127 are
    // refused even when listed. The literal with that byte is split because the hex escape would
    // otherwise take the following a as another digit.
    const Case cases[] = {
        {{"prog", "-a", "-bX", "-c", "1", "2", "file"}, "ab:c::", "prog|file", "abc", ""},
        {{"prog", "-ab", "value"}, "ab:c::", "prog", "ab", "c"},
        {{"prog", "-a", "--", "-b"}, "ab:c::", "prog|-b", "a", "b"},
        {{"prog", "-a", "-", "x"}, "ab:c::", "prog|-|x", "a", ""},
        {{"prog", "-z", "-a"}, "ab:c::", "prog|-z|-a", "", "az"},
        {{"prog", "-az", "x"}, "ab:c::", "prog|-az|x", "a", "z"},
        {{"prog", "file", "-a"}, "ab:c::", "prog|file|-a", "", "a"},
        {{"prog", "-a"}, nullptr, "prog|-a", "", "a"},
        {{"prog"}, "a", "prog", "", "a"},
        {{"prog", "-:"}, "a:", "prog|-:", "", ":"},
        {{"prog", "-\xE9", "-a"}, "\xE9" "a", "prog|-\xE9|-a", "", "a"},
    };
    for (const Case &c : cases)
    {
        UT_Args args;
        init(args, c.argv);
        args.stripOptions(c.options);
        // A list with only the program name has no word 1, so word 0 labels that case.
        const std::string where = std::string(c.argv[1 < c.argv.size() ? 1 : 0]) + " / " +
                                  (c.options ? c.options : "(null)");
        EXPECT_EQ(remaining(args), c.left) << where;
        for (const char *l = c.given; *l; ++l)
            EXPECT_NE(args.optionGiven(*l), 0) << where << " letter " << *l;
        for (const char *l = c.absent; *l; ++l)
            EXPECT_EQ(args.optionGiven(*l), 0) << where << " letter " << *l;
        // The list ends with a null after the last remaining word.
        EXPECT_EQ(args.getArgv()[args.getArgc()], nullptr) << where;
    }
}

TEST(UT_Args, OptionValues)
{
    UT_Args args;
    init(args, {"prog", "-a", "-bX", "-c", "1", "2", "-d", "p", "q", "r", "s", "file"});
    args.stripOptions("ab:c::d:::::e");
    // optionGiven() answers with the word's index in the original list: -d is word 6 because -c at
    // 3 is followed by its two values.
    EXPECT_EQ(args.optionGiven('a'), 1);
    EXPECT_EQ(args.optionGiven('b'), 2);
    EXPECT_EQ(args.optionGiven('c'), 3);
    EXPECT_EQ(args.optionGiven('d'), 6);
    EXPECT_STREQ(args.optionValue('b', 0), "X");
    EXPECT_EQ(args.optionValue('b', 1), nullptr);
    EXPECT_STREQ(args.optionValue('c', 0), "1");
    EXPECT_STREQ(args.optionValue('c', 1), "2");
    // Five colons count as four values.
    EXPECT_STREQ(args.optionValue('d', 0), "p");
    EXPECT_STREQ(args.optionValue('d', 3), "s");
    // If -d had taken a fifth value, file would be missing here.
    EXPECT_EQ(remaining(args), "prog|file");
    // Out-of-range queries answer "absent".
    EXPECT_EQ(args.optionValue('c', 4), nullptr);
    EXPECT_EQ(args.optionValue('c', -1), nullptr);
    EXPECT_EQ(args.optionGiven(200), 0);
    EXPECT_EQ(args.optionGiven(-23), 0);
    EXPECT_EQ(args.optionValue(-23, 0), nullptr);

    // Joined value plus following argument; stripping again clears marks.
    init(args, {"prog", "-c7", "8", "rest"});
    args.stripOptions("ab:c::");
    EXPECT_EQ(args.optionGiven('a'), 0);
    EXPECT_STREQ(args.optionValue('c', 0), "7");
    EXPECT_STREQ(args.optionValue('c', 1), "8");
    EXPECT_EQ(remaining(args), "prog|rest");
}

TEST(UT_Args, MissingValue)
{
    UT_Args args;
    init(args, {"prog", "-a", "-c", "1"});
    args.stripOptions("ab:c::");
    // The option -c needs two values and finds one, so the count becomes -1 and c is not marked.
    // The letter a was read before the failure and stays marked.
    EXPECT_EQ(args.getArgc(), -1);
    EXPECT_EQ(args.optionGiven('c'), 0);
    EXPECT_EQ(args.optionValue('c', 0), nullptr);
    EXPECT_NE(args.optionGiven('a'), 0);
    // The word list is left as it was.
    EXPECT_STREQ(args.getArg(1), "-a");
    EXPECT_STREQ(args.getArg(3), "1");
}

TEST(UT_Args, MarksHoldLargeIndices)
{
    // Option marks hold the whole argument index, past 8 and 16 bits.
    std::vector<std::string> store;
    store.push_back("prog");
    for (int i = 1; i < 70000; ++i)
        store.push_back("-a");
    store.push_back("-b");
    store.push_back("file");
    // The pointers are collected only once store is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<const char *> argv;
    for (const std::string &s : store)
        argv.push_back(s.c_str());

    UT_Args args;
    args.initialize((int)argv.size(), argv.data());
    args.stripOptions("ab");
    // A repeated letter keeps the index of its last word. Cut to 16 bits, 69999 would come back as
    // 4463.
    EXPECT_EQ(args.optionGiven('a'), 69999);
    EXPECT_EQ(args.optionGiven('b'), 70000);
    EXPECT_EQ(remaining(args), "prog|file");
}

TEST(UT_Args, AppendAndSet)
{
    UT_Args args;
    args.appendArg("prog");
    args.appendArg("-a");
    args.appendArg("x");
    EXPECT_EQ(args.getArgc(), 3);
    // Setting a word past the end raises the count to index + 1, here from 3 to 6; replacing an
    // existing word leaves the count as it is.
    args.setArg(5, "far");
    EXPECT_EQ(args.getArgc(), 6);
    EXPECT_STREQ(args.getArg(5), "far");
    args.setArg(2, "y");
    EXPECT_EQ(args.getArgc(), 6);
    EXPECT_STREQ(args.getArg(2), "y");
    args.stripOptions("a");
    EXPECT_NE(args.optionGiven('a'), 0);
    // Taking out -a moves y from index 2 to 1.
    EXPECT_STREQ(args.getArg(1), "y");
}

TEST(UT_Args, FillCommandLine)
{
    UT_Args args;
    init(args, {"prog", "-a", "-b", "v w", "with blank", "plain", "", "it's",
                "a;b", "`cmd`", "x\ny", "$HOME", "*.c"});
    // This takes out -a, -b and the value v w. The remaining words are then prog at 0, with blank
    // at 1, plain at 2, the empty word at 3 and it's at 4, and the start indices 4 and 2 used
    // below count in this list.
    args.stripOptions("ab:");

    UT_WorkBuffer buf;
    buf.strcpy("old");
    // With the last argument true the stripped options appear again after the program name, and
    // here the old text is replaced. A quote inside a word ends the quoted part, adds an escaped
    // quote and opens a new part.
    EXPECT_TRUE(args.fillCommandLine(buf, 0, true));
    EXPECT_STREQ(buf.buffer(),
                 "prog -a -b 'v w' 'with blank' plain '' 'it'\\''s' 'a;b' "
                 "'`cmd`' 'x\ny' '$HOME' '*.c'");

    // The line splits back into the same words.
    UT_String line(buf.buffer(), 1);
    UT_WorkArgs words;
    line.parseInPlace(words);
    // These are the 13 words passed to init(), the empty one included.
    const char *expect[] = {"prog", "-a", "-b", "v w", "with blank", "plain", "",
                            "it's", "a;b", "`cmd`", "x\ny", "$HOME", "*.c"};
    ASSERT_EQ(words.getArgc(), (int)(sizeof(expect) / sizeof(expect[0])));
    for (int i = 0; i < words.getArgc(); ++i)
        EXPECT_STREQ(words(i), expect[i]) << i;

    // Without options, appended to what is there.
    buf.strcpy("run");
    args.fillCommandLine(buf, 4, false);
    EXPECT_STREQ(buf.buffer(), "run 'it'\\''s' 'a;b' '`cmd`' 'x\ny' '$HOME' '*.c'");

    // Appending to an empty buffer writes no leading blank.
    buf.clear();
    args.fillCommandLine(buf, 2, false);
    EXPECT_STREQ(buf.buffer(), "plain '' 'it'\\''s' 'a;b' '`cmd`' 'x\ny' '$HOME' '*.c'");

    UT_String str;
    // The UT_String form is called without the third argument and still includes the options.
    EXPECT_TRUE(args.fillCommandLine(str, 0));
    EXPECT_STREQ(str.buffer(),
                 "prog -a -b 'v w' 'with blank' plain '' 'it'\\''s' 'a;b' "
                 "'`cmd`' 'x\ny' '$HOME' '*.c'");
}

TEST(UT_Args, FillCommandLineSpecSample)
{
    UT_Args args;
    init(args, {"prog", "-a", "two words"});
    args.stripOptions("a");
    UT_WorkBuffer buf;
    args.fillCommandLine(buf, 0, true);
    EXPECT_STREQ(buf.buffer(), "prog -a 'two words'");

    // A locked buffer is left alone.
    UT_WorkBuffer locked;
    locked.strcpy("keep");
    locked.lock();
    args.fillCommandLine(locked, 1, true);
    locked.release();
    EXPECT_STREQ(locked.buffer(), "keep");
}

TEST(UT_Args, PrintOptions)
{
    UT_Args args;
    init(args, {"prog", "-b", "val", "-a"});
    args.stripOptions("ab:");
    testing::internal::CaptureStdout();
    args.printOptions();
    std::fflush(stdout);
    // The letter a is printed before b although the command line gives b first, and a letter
    // without a value has nothing after its equals sign.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a=\nb=val\n");
}
