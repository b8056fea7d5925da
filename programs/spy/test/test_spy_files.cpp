// Copy, move, remove, the take buffer, directory changes and remembered
// picks.

#include "SpyTestHelpers.h"

#include <sys/time.h>

namespace
{

using spytest::exists;
using spytest::readAll;
using spytest::SpyFixture;
using spytest::writeFile;

// Adds cursor placement by file name to the shared fixture, since the keys below act on the entry
// under the cursor unless something is picked.
class SpyFiles : public SpyFixture
{
protected:
    // Turns a name into its index in the current listing, so it needs start() first and a fresh
    // call after anything that can reorder the list. A failed ASSERT_GE leaves only this helper:
    // the test body goes on with the cursor unmoved.
    void onEntry(const char *name)
    {
        int i = indexOf(name);
        ASSERT_GE(i, 0) << name;
        myApp->myScreen.moveToEntry(i);
    }
};

TEST_F(SpyFiles, CopyMoveRemoveAwkwardNames)
{
    // Both kinds of quotes, a command substitution and backticks in one name. Put unquoted into a
    // shell command it would create pwned in the working directory, which the last check rules
    // out.
    const std::string odd = "it's \"odd\" $(touch pwned) `x`";
    writeFile(myWork + "/" + odd, "payload");
    start();
    onEntry(odd.c_str());
    press("ccopy1\r");
    EXPECT_EQ(readAll(myWork + "/copy1"), "payload");
    onEntry(odd.c_str());
    press("mmoved\r");
    EXPECT_FALSE(exists(myWork + "/" + odd));
    EXPECT_EQ(readAll(myWork + "/moved"), "payload");
    press("\r");
    onEntry("moved");
    press("Ry");
    EXPECT_FALSE(exists(myWork + "/moved"));
    EXPECT_NE(output().find("moved removed"), std::string::npos);
    EXPECT_FALSE(exists(myWork + "/pwned"));
}

// Names that start with "-" reach the tools as names, not options.
TEST_F(SpyFiles, NamesThatLookLikeOptions)
{
    // -i and -v are also options of cp, mv and ls, so a tool that parsed the name would lack its
    // file operand.
    writeFile(myWork + "/-i", "payload");
    writeFile(myWork + "/-v", "");
    ::mkdir((myWork + "/-p").c_str(), 0755);
    // The shell's output of each command goes to a file of its own.
    const std::string shell = myRoot + "/recording-sh";
    // Called as shell -c command, so $2 is the command line. It runs under the real sh with both
    // output streams sent to the log, and > empties the log first, so a check sees one command's
    // output.
    writeFile(shell, "#!/bin/sh\nexec /bin/sh -c \"$2\" > \"$SPY_TEST_OUT\" 2>&1\n");
    ::chmod(shell.c_str(), 0755);
    const std::string editor = myRoot + "/editor";
    writeFile(editor, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SPY_TEST_OUT.editor\"\n");
    ::chmod(editor.c_str(), 0755);
    const std::string log = myRoot + "/out";
    CorvaneSetenv("SPY_TEST_OUT", log.c_str());
    CorvaneSetenv("EDITOR", editor.c_str());
    start();
    myApp->myShellPath = shell;

    onEntry("-i");
    press("ccopy1\r");
    EXPECT_EQ(readAll(myWork + "/copy1"), "payload");
    onEntry("-i");
    press("m-moved\r");
    EXPECT_EQ(readAll(myWork + "/-moved"), "payload");
    EXPECT_FALSE(exists(myWork + "/-i"));

    onEntry("-v");
    myApp->myCommands.run(SPY_Commands::F_LONGLIST);
    EXPECT_NE(readAll(log).find(" -v\n"), std::string::npos) << readAll(log);
    onEntry("-v");
    myApp->myCommands.run(SPY_Commands::F_FILE);
    EXPECT_EQ(readAll(log).rfind("-v: ", 0), 0u) << readAll(log);
    onEntry("-v");
    myApp->myCommands.run(SPY_Commands::F_ENTER);
    // The editor is handed a path with ./ in front, so no leading dash is left to be read as an
    // option.
    EXPECT_EQ(readAll(log + ".editor"), "./-v\n");

    onEntry("-p");
    press("Ry");
    EXPECT_FALSE(exists(myWork + "/-p"));
}

TEST_F(SpyFiles, OverwriteQuestionsAndRefusals)
{
    writeFile(myWork + "/a", "A");
    writeFile(myWork + "/b", "B");
    ::mkdir((myWork + "/dir").c_str(), 0755);
    writeFile(myWork + "/dir/a", "old");
    start();
    onEntry("a");
    press("cb\rn");   // "Replace b ?" answered no
    EXPECT_EQ(readAll(myWork + "/b"), "B");
    onEntry("a");
    press("cb\ry");
    EXPECT_EQ(readAll(myWork + "/b"), "A");
    // several into a directory: only the existing one is asked about
    pick("a");
    pick("b");
    press("cdir\ry");
    EXPECT_EQ(readAll(myWork + "/dir/a"), "A");
    EXPECT_EQ(readAll(myWork + "/dir/b"), "A");
    // a picked directory is not copied, but moved
    myApp->myList.entry(indexOf("a")).flags &= ~SPY_DirEntry::PICKED;
    // With picks left, c would act on a and b instead of the entry under the cursor.
    myApp->myList.entry(indexOf("b")).flags &= ~SPY_DirEntry::PICKED;
    onEntry("dir");
    // output() hands over the text gathered so far and empties it, so the next search sees only
    // what c prints.
    output();
    press("c");
    EXPECT_NE(output().find("Cannot copy directory 'dir'. No files transferred."),
              std::string::npos);
    onEntry("dir");
    press("mdir2\r");
    EXPECT_TRUE(exists(myWork + "/dir2/a"));
}

TEST_F(SpyFiles, RemoveLinkNotTarget)
{
    ::mkdir((myWork + "/real").c_str(), 0755);
    writeFile(myWork + "/real/keep", "");
    ASSERT_EQ(::symlink("real", (myWork + "/link").c_str()), 0);
    ::mkdir((myWork + "/empty").c_str(), 0755);
    start();
    onEntry("link");
    press("Ry");
    EXPECT_FALSE(exists(myWork + "/link"));
    // The kept file proves that the link was not followed, and it also makes the later rmdir of
    // real fail.
    EXPECT_TRUE(exists(myWork + "/real/keep"));
    pick("empty");
    pick("real");
    // A single y covers both picks; empty goes even though real has to stay.
    press("\rRy");
    EXPECT_FALSE(exists(myWork + "/empty"));
    EXPECT_TRUE(exists(myWork + "/real"));   // not empty: rmdir refuses
}

TEST_F(SpyFiles, TakeAndDrop)
{
    // a home whose name would mean something to a shell
    std::string home = myRoot + "/h;touch pwned;$(touch pwned2)";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    CorvaneSetenv("HOME", home.c_str());
    writeFile(myWork + "/t1", "1");
    writeFile(myWork + "/t2", "2");
    ::mkdir((myRoot + "/other").c_str(), 0755);
    start();
    pick("t1");
    pick("t2");
    press("y");
    EXPECT_TRUE(exists(home + "/spy.take/t1"));
    EXPECT_TRUE(exists(home + "/spy.take/t2"));
    struct stat st;
    ASSERT_EQ(::stat((home + "/spy.take").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(exists(myWork + "/pwned"));
    EXPECT_FALSE(exists(myWork + "/pwned2"));
    EXPECT_NE(output().find("2 files taken"), std::string::npos);
    press("i");
    std::string out = output();
    EXPECT_NE(out.find("Contents of take buffer:"), std::string::npos);
    EXPECT_NE(out.find("     t2"), std::string::npos);
    std::string j = "J" + myRoot + "/other\r";
    press("\r" + j + "p");
    EXPECT_TRUE(exists(myRoot + "/other/t1"));
    EXPECT_TRUE(exists(myRoot + "/other/t2"));
    EXPECT_NE(output().find("2 file(s) dropped"), std::string::npos);
    press("i");
    EXPECT_NE(output().find("No file names to list"), std::string::npos);
    // empty answered no removes nothing
    press("y");
    press("zn");
    EXPECT_NE(output().find("No files emptied"), std::string::npos);
    press("zy");
    // One, not two: the drop cleared the buffer, and the y after it took only the entry under the
    // cursor.
    EXPECT_NE(output().find("1 file(s) emptied"), std::string::npos);
}

TEST_F(SpyFiles, LogicalDirectoryAndClimb)
{
    ::mkdir((myRoot + "/target").c_str(), 0755);
    ::mkdir((myRoot + "/target/inner").c_str(), 0755);
    ASSERT_EQ(::symlink((myRoot + "/target").c_str(),
                        (myWork + "/ln").c_str()),
              0);
    writeFile(myRoot + "/target/file.txt", "");
    start();
    onEntry("ln");
    press("d");
    // The path keeps the link's name instead of the directory it resolves to. Climbing therefore
    // cuts off /ln and returns to work, with the cursor on the link just left; a resolved path
    // would have climbed to myRoot.
    EXPECT_EQ(myApp->myList.myPath, myWork + "/ln");
    press("u");
    EXPECT_EQ(myApp->myList.myPath, myWork);
    EXPECT_EQ(current(), "ln");
    // a jump to a file lists its directory with the cursor on it
    press(std::string("J") + myRoot + "/target/file.txt\r");
    EXPECT_EQ(myApp->myList.myPath, myRoot + "/target");
    EXPECT_EQ(current(), "file.txt");
    // the search list
    CorvaneSetenv("CDPATH", (myRoot + ":").c_str());
    myApp->myDir.setCdPaths();
    // The current directory is target, which has no target/inner of its own, so the jump can
    // succeed only through the CDPATH entry.
    press("Jtarget/inner\r");
    EXPECT_EQ(myApp->myList.myPath, myRoot + "/target/inner");
    press("H");
    EXPECT_EQ(myApp->myList.myPath, myHome);
    // the directory left by a jump is remembered
    EXPECT_GE(myApp->myHistory.find(SPY_History::JUMP,
                                    (myRoot + "/target/inner").c_str()),
              0);
}

TEST_F(SpyFiles, PicksComeBackByNameOnlyWhenUnchanged)
{
    for (const char *n : {"b1", "b2", "b3"})
        writeFile(myWork + "/" + n, "");
    ::mkdir((myRoot + "/away").c_str(), 0755);
    start();
    pick("b2");
    pick("b3");
    onEntry("b3");
    std::string away = "J" + myRoot + "/away\r";
    press(away);
    EXPECT_EQ(myApp->myList.myPath, myRoot + "/away");
    press("J" + myWork + "\r");
    ASSERT_EQ(myApp->myList.myPath, myWork);
    EXPECT_TRUE(myApp->myList.entry(indexOf("b2")).picked());
    EXPECT_TRUE(myApp->myList.entry(indexOf("b3")).picked());
    EXPECT_FALSE(myApp->myList.entry(indexOf("b1")).picked());
    EXPECT_EQ(current(), "b3");

    // leave again, then change the directory within the same second
    press(away);
    writeFile(myWork + "/a0", "");   // shifts every index by one
    press("J" + myWork + "\r");
    // b2 and b3 sat at indexes 1 and 2. With a0 in front those indexes belong to b1 and b2, so
    // picks restored by position would mark the wrong files.
    EXPECT_EQ(myApp->myList.pickedCount(), 0);
}

TEST_F(SpyFiles, PatternPickSearchAndMakedirs)
{
    for (const char *n : {"x.c", "y.c", "z.h", "config", "myconf"})
        writeFile(myWork + "/" + n, "");
    start();
    press("T*.c\r");
    EXPECT_EQ(myApp->myList.pickedCount(), 2);
    press("T*.c\r");
    EXPECT_EQ(myApp->myList.pickedCount(), 0);
    // Without relaxsearch the text must stand at the start of the name, so myconf is passed over
    // and n comes round to config again.
    press("/conf\r");
    EXPECT_EQ(current(), "config");
    press("n");
    EXPECT_EQ(current(), "config");
    // A null result means the line was accepted. From here on the text may match anywhere in a
    // name, and ^ ties it to the start again.
    ASSERT_EQ(myApp->myConfig.parseLine("relaxsearch", true, nullptr), nullptr);
    press("/conf\r");
    EXPECT_EQ(current(), "myconf");
    press("/^conf\r");
    EXPECT_EQ(current(), "config");
    press("Nnew1 new2\r");
    EXPECT_TRUE(exists(myWork + "/new1"));
    EXPECT_TRUE(exists(myWork + "/new2"));
    press("\rsSPYVAR=$HOME/x\r");
    EXPECT_EQ(std::string(CorvaneGetenv("SPYVAR")), myHome + "/x");
}

TEST_F(SpyFiles, UnixCommandPromptAndHistory)
{
    writeFile(myWork + "/f", "");
    start();
    // The first \r runs the command and the second answers the Continue: prompt that follows it.
    press("!echo one > o1\r\r");
    press("!true two\r\r");
    // !! with a text runs the newest command that matches it, here the echo and not the later
    // true. Running it again moves it to slot 0, which the STREQ below checks.
    press("!!ech\r\r");
    EXPECT_EQ(readAll(myWork + "/o1"), "one\n");
    EXPECT_STREQ(myApp->myHistory.text(SPY_History::UNIX, 0), "echo one > o1");
    ::unlink((myWork + "/o1").c_str());
    press(".");
    EXPECT_EQ(readAll(myWork + "/o1"), "one\n");
    press("\r!!nomatch\r");
    EXPECT_NE(output().find("!nomatch: Command not matched"),
              std::string::npos);
    // quitting saves the history, private to the user
    myApp->quit(true);
    struct stat st;
    ASSERT_EQ(::stat((myHome + "/.spyHistory").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(readAll(myHome + "/.spyHistory").find("Cecho one > o1\n"),
              std::string::npos);
}

} // namespace

namespace
{

class SpyOpen : public SpyFiles
{
};

TEST_F(SpyOpen, EnterAndDisplayFiles)
{
    std::string tool = myRoot + "/tool.sh";
    // Records the argument count and the first argument, so 1:a b'c shows that a name with a space
    // and a quote arrived whole.
    writeFile(tool, "#!/bin/sh\necho \"$#:$1\" > \"$OUTFILE\"\n");
    ::chmod(tool.c_str(), 0755);
    CorvaneSetenv("OUTFILE", (myRoot + "/args").c_str());
    writeFile(myWork + "/a b'c", "text\n");
    writeFile(myWork + "/bin", std::string("x\xff" "y"));
    writeFile(myWork + "/empty", "");
    start();
    // Set after start(), so both variables must be read when the tool is run, not at startup.
    CorvaneSetenv("EDITOR", tool.c_str());
    CorvaneSetenv("PAGER", tool.c_str());
    onEntry("a b'c");
    press("e");
    EXPECT_EQ(readAll(myRoot + "/args"), "1:a b'c\n");
    press("\r");
    onEntry("bin");
    output();
    press("d");
    EXPECT_NE(output().find("bin is not a directory or a text file"),
              std::string::npos);
    onEntry("empty");
    // An empty file counts as text, so d opens it in the pager instead of refusing as it does for
    // bin.
    press("d");
    EXPECT_EQ(readAll(myRoot + "/args"), "1:empty\n");
}

TEST_F(SpyOpen, ColourRulesPickTheFirstFit)
{
    writeFile(myWork + "/prog", "");
    ::chmod((myWork + "/prog").c_str(), 0755);
    writeFile(myWork + "/main.c", "");
    writeFile(myWork + "/plain", "");
    ::mkdir((myWork + "/d").c_str(), 0755);
    // Must exist before start(). The first rule that fits wins: main.c fits both *.c rules and
    // gets 1 from Red, while plain fits none and gets 4.
    writeFile(myHome + "/.spyrc",
              "color -tagged reverse_red\ncolor -dir blue\ncolor -x green\n"
              "color *.c Red\ncolor *.c cyan\n");
    start();
    SPY_Screen &s = myApp->myScreen;
    EXPECT_EQ(s.entryColour(indexOf("d")), 6);
    EXPECT_EQ(s.entryColour(indexOf("prog")), 5);
    EXPECT_EQ(s.entryColour(indexOf("main.c")), 1);
    EXPECT_EQ(s.entryColour(indexOf("plain")), 4);
    // -tagged stands before -dir, so picking the directory changes its colour from 6 to 11.
    myApp->myList.entry(indexOf("d")).flags |= SPY_DirEntry::PICKED;
    EXPECT_EQ(s.entryColour(indexOf("d")), 11);
}

} // namespace
