// The start-up file language, key bindings and where the file is read.

#include "SpyTestHelpers.h"

namespace
{

using spytest::SpyFixture;
using spytest::writeFile;

class SpyConfig : public SpyFixture
{
};

// All rows go through the same configuration, so accepted lines take effect: the "relaxsearch
// extra words" row is what the last check of the test sees, and it also shows that extra words are
// ignored there.
TEST_F(SpyConfig, ParseLineErrors)
{
    start();
    SPY_Config &c = myApp->myConfig;
    const struct
    {
        const char *line;
        // Compared as the full message text, so a changed wording in the parser fails here.
        const char *error;   // null: accepted
    } cases[] = {
        {"", nullptr},
        {"  # comment", nullptr},
        {"map J jump=/tmp", "Unknown function"},
        {"map", "Missing key to define"},
        {"map x", "Missing command"},
        {"map ^\\ quit", "Invalid key specification"},
        {"map <nokey> quit", "Invalid key specification"},
        {"map x unix", "Require a command for unix"},
        {"map x unix english(oops ls", "Missing right bracket ')'"},
        {"frob it", "Unknown command frob"},
        {"beep", "Syntax error"},
        {"include", "Syntax error"},
        {"ignoremask", "Invalid ignoremask command"},
        {"ignoremask *.o 64", "Invalid ignoremask command"},
        {"ignoredefault 2", "Invalid ignoredefault command"},
        {"ignoredefault x 1", "Invalid ignoredefault command"},
        {"color -dir mauve", "Invalid setcolor command"},
        {"color -dir", "Invalid setcolor command"},
        {"set anything at all", nullptr},
        {"relaxsearch extra words", nullptr},
    };
    for (const auto &t : cases)
    {
        int inc = 0;
        const char *err = c.parseLine(t.line, true, &inc);
        // The two cases need different checks: a null result is compared as a pointer, and err is
        // printed only when that fails, when it is not null.
        if (t.error)
            EXPECT_STREQ(err, t.error) << t.line;
        else
            EXPECT_EQ(err, nullptr) << t.line << ": " << err;
    }
    // The same word that gives "Syntax error" in the table is not known at all when the flag is
    // false and there is no include counter.
    EXPECT_STREQ(c.parseLine("include x", false, nullptr),
                 "Unknown command include");
    EXPECT_TRUE(c.relaxSearch());
}

TEST_F(SpyConfig, BindingsColoursAndMasks)
{
    start();
    SPY_Config &c = myApp->myConfig;
    SPY_Commands &k = myApp->myCommands;
    // Control keys are the letter's low five bits: "G" is 0x47, so ^G is 7. Text after "=" gets a
    // return added, which answers the prompt at once.
    ASSERT_EQ(c.parseLine("map ^G jump =/tmp", true, nullptr), nullptr);
    EXPECT_EQ(k.function(7), SPY_Commands::F_JUMP);
    EXPECT_EQ(k.text(7), "/tmp\r");
    // Text after ":" gets no return, so the prompt is filled in but stays open for the user. ^E is
    // key 5.
    ASSERT_EQ(c.parseLine("map ^E jump :/tmp", true, nullptr), nullptr);
    EXPECT_EQ(k.text(5), "/tmp");
    ASSERT_EQ(c.parseLine("map ^[ quit", true, nullptr), nullptr);
    EXPECT_EQ(k.function(27), SPY_Commands::F_QUIT);
    // A backslash takes the next character as the key itself, here a plain "q".
    ASSERT_EQ(c.parseLine("map \\q version", true, nullptr), nullptr);
    EXPECT_EQ(k.function('q'), SPY_Commands::F_VERSION);
    ASSERT_EQ(c.parseLine("map <f5> unix english(Show disk use) df -k", true,
                          nullptr),
              nullptr);
    // Key 0x94 is <f5>. A unix binding is held by the configuration and not by the command table,
    // so the table shows no function for the key.
    EXPECT_EQ(k.function(0x94), SPY_Commands::F_NONE);
    EXPECT_TRUE(c.unixBinding(0x94).set);
    EXPECT_EQ(c.unixBinding(0x94).command, "df -k");
    EXPECT_EQ(c.unixBinding(0x94).description, "Show disk use");
    // binding a function removes the unix binding, and back
    ASSERT_EQ(c.parseLine("map <F5> date", true, nullptr), nullptr);
    // The lookup also shows that <f5> and <F5> name the same key.
    EXPECT_FALSE(c.unixBinding(0x94).set);

    ASSERT_EQ(c.parseLine("color -dir blue", true, nullptr), nullptr);
    ASSERT_EQ(c.parseLine("color *.c Red", true, nullptr), nullptr);
    // The rules keep the order in which they were read. "-dir" selects a class and "*.c" a name
    // pattern, and "Red" shows that the case of a colour name does not matter.
    ASSERT_EQ(c.colours().size(), 2u);
    EXPECT_EQ(c.colours()[0].cls, SPY_Config::COLOR_DIR);
    EXPECT_EQ(c.colours()[0].attr, 6);
    EXPECT_EQ(c.colours()[1].pattern, "*.c");
    EXPECT_EQ(c.colours()[1].attr, 1);

    ASSERT_EQ(c.parseLine("ignoremask *.o 2", true, nullptr), nullptr);
    ASSERT_EQ(c.parseLine("ignoredefault 2 0", true, nullptr), nullptr);
    // The mask puts "*.o" in group 2 and the default turns that group off, so "x.o" is listed
    // until the group is toggled.
    EXPECT_FALSE(myApp->myList.hidden("x.o"));
    myApp->myList.toggleGroup(2);
    EXPECT_TRUE(myApp->myList.hidden("x.o"));
}

TEST_F(SpyConfig, KeyTextRunsTheFunctionsPrompt)
{
    ::mkdir((myRoot + "/target").c_str(), 0755);
    start();
    std::string line = "map ^G jump =" + myRoot + "/target";
    ASSERT_EQ(myApp->myConfig.parseLine(line.c_str(), true, nullptr), nullptr);
    // This is ^G. No other key is sent: the return added for "=" is what completes the jump
    // prompt.
    press("\x07");
    EXPECT_EQ(myApp->myList.myPath, myRoot + "/target");
}

TEST_F(SpyConfig, LoadCountsErrorsAndIncludes)
{
    // The include below names this file without a directory; it is found because the fixture
    // starts in the work directory.
    writeFile(myWork + "/inc.rc", "bogus1\nmap x date\n");
    writeFile(myWork + "/main.rc",
              "bad one\ninclude inc.rc\nmap y version\nworse two\n");
    start();
    // The count covers both files: "bad one" and "worse two" here, plus "bogus1" from the included
    // file.
    EXPECT_EQ(myApp->myConfig.loadFile((myWork + "/main.rc").c_str()), 3);
    // A bad line does not stop the load: the bindings that follow one in either file are still
    // made.
    EXPECT_EQ(myApp->myCommands.function('x'), SPY_Commands::F_DATE);
    EXPECT_EQ(myApp->myCommands.function('y'), SPY_Commands::F_VERSION);
    // A file that cannot be read gives -1, which differs from 0 for a file without errors.
    EXPECT_EQ(myApp->myConfig.loadFile((myWork + "/none.rc").c_str()), -1);
    // a file that includes itself stops at the depth limit
    writeFile(myWork + "/loop.rc", "include loop.rc\n");
    // Reaching the limit ends the nesting without adding to the error count.
    EXPECT_EQ(myApp->myConfig.loadFile((myWork + "/loop.rc").c_str()), 0);
    // a top-level load starts again from the defaults
    writeFile(myWork + "/plain.rc", "relaxprompt\n");
    EXPECT_EQ(myApp->myConfig.loadFile((myWork + "/plain.rc").c_str()), 0);
    // The "x" binding came from the earlier load and is gone, while "e" and the unix binding on
    // key 23 (^W) are back as defaults.
    EXPECT_EQ(myApp->myCommands.function('x'), SPY_Commands::F_NONE);
    EXPECT_EQ(myApp->myCommands.function('e'), SPY_Commands::F_ENTER);
    EXPECT_TRUE(myApp->myConfig.unixBinding(23).set);
    EXPECT_TRUE(myApp->myConfig.relaxPrompt());
}

// The file in the start directory goes before the one in the home directory, but only if its mode
// and owner pass. The two files bind "x" differently, so the binding tells which one was read.
TEST_F(SpyConfig, StartDirectoryFileMustBeTrusted)
{
    writeFile(myWork + "/.spyrc", "map x version\n");
    writeFile(myHome + "/.spyrc", "map x date\n");
    ::chmod((myWork + "/.spyrc").c_str(), 0666);
    start();
    // Mode 0666 lets everyone write to the file, so it is passed over and the home file is used.
    EXPECT_EQ(myApp->myCommands.function('x'), SPY_Commands::F_DATE);
    ::chmod((myWork + "/.spyrc").c_str(), 0644);
    press("\x12");   // loadrc
    EXPECT_EQ(myApp->myCommands.function('x'), SPY_Commands::F_VERSION);
    EXPECT_NE(output().find(".spyrc re-loaded"), std::string::npos);
    // a file of another user is passed over as well
    if (::geteuid() == 0 &&
        ::chown((myWork + "/.spyrc").c_str(), 65534, 65534) == 0)
    {
        // Only root can give a file away, so for other users this part does not run. The mode is
        // still 0644 here, which leaves the owner as the only reason for falling back to the home
        // file.
        press("\x12");
        EXPECT_EQ(myApp->myCommands.function('x'), SPY_Commands::F_DATE);
    }
}

TEST_F(SpyConfig, KeysListing)
{
    start();
    ASSERT_EQ(myApp->myConfig.parseLine(
                  "map <f5> unix english(Show disk use) df -k", true, nullptr),
              nullptr);
    // This fills the key pipe before the listing starts; the keys() in the next statement is the
    // listing command itself.
    keys("xx");
    myApp->myCommands.keys();
    std::string out = output();
    size_t enter = out.find("<Enter>      down");
    size_t ctrlB = out.find("'^B'         pageup");
    size_t unbound = out.find("Unbound Commands:");
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(ctrlB, std::string::npos);
    ASSERT_NE(unbound, std::string::npos);
    EXPECT_LT(enter, ctrlB);
    // A unix binding is listed with its english() text and not with the command line.
    EXPECT_NE(out.find("<F5>         unix          Show disk use"),
              std::string::npos);
    // Cut at the heading because "pageup" does appear earlier, among the bound keys; only its
    // absence from the unbound part is meant.
    std::string tail = out.substr(unbound);
    EXPECT_NE(tail.find("invalid"), std::string::npos);
    EXPECT_NE(tail.find("ignoretoggle"), std::string::npos);
    EXPECT_NE(tail.find("colortoggle"), std::string::npos);
    EXPECT_EQ(tail.find("pageup"), std::string::npos);
}

TEST_F(SpyConfig, WaitingScreenRefusesOtherKeys)
{
    spytest::writeFile(myWork + "/f", "");
    start();
    myApp->myShell.run("true", nullptr, SPY_Shell::INTERACTIVE, false);
    // Throws away what the run printed, so that the next search sees only the answer to "V".
    output();
    press("V");
    EXPECT_NE(output().find("** Invalid command (use Enter key first) **"),
              std::string::npos);
    // Enter ends the waiting state, after which the same "V" is carried out.
    press("\r");
    EXPECT_EQ(myApp->myScreen.pending(), SPY_Screen::NONE);
    press("V");
    EXPECT_NE(output().find("Spy Version 9.0.653"), std::string::npos);
    press("\x01");
    EXPECT_NE(output().find("** Key '^A' undefined **"), std::string::npos);
}

} // namespace
