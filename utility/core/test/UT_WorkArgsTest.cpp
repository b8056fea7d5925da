/*
 * Checks a growing, null-terminated list of word pointers in the style of argv. The tests set
 * words by index and follow the count, the capacity and the closing null through gaps, truncation,
 * growth and copying. The list holds pointers and not text, so the strings used here have to
 * outlive it.
 */
#include "UT_WorkArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(UT_WorkArgs, SetArgKeepsTerminator)
{
    UT_WorkArgs args;
    EXPECT_EQ(args.getArgc(), 0);
    EXPECT_EQ(args.capacity(), 256);

    args.setArg(5, "f");
    EXPECT_EQ(args.getArgc(), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(args.getArg(i), nullptr);
    EXPECT_STREQ(args.getArg(5), "f");
    EXPECT_EQ(args.getArg(6), nullptr);

    args.setArg(1, "b");
    EXPECT_EQ(args.getArgc(), 6);
    EXPECT_STREQ(args(1), "b");

    // A null word ends the list at its index, so the count falls from 6 to 3 although a word was
    // set at index 5.
    args.setArg(3, nullptr);
    EXPECT_EQ(args.getArgc(), 3);
    EXPECT_EQ(args.getArgv()[3], nullptr);

    // A null word past the end leaves a list ending at index.
    args.setArg(7, nullptr);
    EXPECT_EQ(args.getArgc(), 7);
    EXPECT_EQ(args.getArg(7), nullptr);

    args.setArg(0, nullptr);
    EXPECT_EQ(args.getArgc(), 0);
    EXPECT_EQ(args.getArgv()[0], nullptr);

    args.setArg(-1, "x");
    EXPECT_EQ(args.getArgc(), 0);
}

TEST(UT_WorkArgs, GrowsBeyondInlineAndCopies)
{
    // Filled completely before the first setArg, because a growing vector may move its strings and
    // leave the stored pointers dangling.
    std::vector<std::string> words;
    for (int i = 0; i < 600; ++i)
        words.push_back("w" + std::to_string(i));

    UT_WorkArgs args;
    for (int i = 0; i < 600; ++i)
        args.setArg(args.getArgc(), words[i].c_str());
    EXPECT_EQ(args.getArgc(), 600);
    // 600 words and the closing null fit neither 256 nor 512, so doubling ends at 1024.
    EXPECT_EQ(args.capacity(), 1024);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(args.getArg(i), words[i].c_str());
    EXPECT_EQ(args.getArg(600), nullptr);

    UT_WorkArgs copy(args);
    EXPECT_EQ(copy.getArgc(), 600);
    EXPECT_EQ(copy.capacity(), 1024);
    EXPECT_EQ(copy.getArg(599), words[599].c_str());
    EXPECT_EQ(copy.getArg(600), nullptr);
    EXPECT_NE(copy.getArgv(), args.getArgv());

    UT_WorkArgs small;
    small.setArg(0, "only");
    // Assigning a shorter list keeps the larger array, hence the 1024 below.
    copy = small;
    EXPECT_EQ(copy.getArgc(), 1);
    EXPECT_STREQ(copy.getArg(0), "only");
    EXPECT_EQ(copy.getArg(1), nullptr);
    EXPECT_EQ(copy.capacity(), 1024);

    UT_WorkArgs &self = copy;
    copy = self;
    EXPECT_EQ(copy.getArgc(), 1);

    // A list never set is copied as an empty, terminated one.
    UT_WorkArgs fresh;
    UT_WorkArgs from_fresh(fresh);
    EXPECT_EQ(from_fresh.getArgc(), 0);
    EXPECT_EQ(from_fresh.getArgv()[0], nullptr);

    UT_WorkArgs *heap = new UT_WorkArgs(args);
    EXPECT_EQ(heap->getArgc(), 600);
    delete heap;
}
