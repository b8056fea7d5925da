// Listing order, hiding, layout and cursor movement.

#include "SpyTestHelpers.h"

#include "SPY_PageLayout.h"

#include <sys/time.h>

namespace
{

using spytest::SpyFixture;
using spytest::writeFile;

class SpyListing : public SpyFixture
{
};

TEST_F(SpyListing, OrderAndHiddenNames)
{
    writeFile(myWork + "/file10", "");
    writeFile(myWork + "/file2", "");
    writeFile(myWork + "/.profile", "");
    writeFile(myWork + "/. blank", "");
    writeFile(myWork + "/.\ttab", "");
    ::mkdir((myWork + "/zdir").c_str(), 0755);
    ASSERT_EQ(::symlink("zdir", (myWork + "/alink").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (myWork + "/dangling").c_str()), 0);
    writeFile(myWork + "/run.sh", "");
    ::chmod((myWork + "/run.sh").c_str(), 0755);

    SPY_DirList l;
    ASSERT_TRUE(l.read("."));
    std::vector<std::string> names;
    for (int i = 0; i < l.count(); i++)
        names.push_back(l.entry(i).name);
    const std::vector<std::string> want = {"alink", "zdir", ".profile",
                                           "dangling", "file2", "file10",
                                           "run.sh"};
    EXPECT_EQ(names, want);
    EXPECT_TRUE(l.entry(0).isDir());
    EXPECT_EQ(l.entry(l.find("dangling")).flags, 0);
    EXPECT_EQ(l.entry(l.find("run.sh")).flags, SPY_DirEntry::EXECUTABLE);
}

TEST_F(SpyListing, IgnoreMasksFollowTheirGroups)
{
    writeFile(myWork + "/a.o", "");
    writeFile(myWork + "/a.c", "");
    SPY_DirList l;
    ASSERT_TRUE(l.addMask("*.o", 3));
    l.read(".");
    EXPECT_EQ(l.find("a.o"), -1);
    l.setGroup(3, false);
    l.read(".");
    EXPECT_GE(l.find("a.o"), 0);
    EXPECT_FALSE(l.addMask("*.x", 64));
}

TEST_F(SpyListing, PoolHoldsManyNames)
{
    for (int i = 0; i < 3000; i++)
        writeFile(myWork + "/name_with_some_length_" + std::to_string(i), "");
    SPY_DirList l;
    ASSERT_TRUE(l.read("."));
    ASSERT_EQ(l.count(), 3000);
    EXPECT_STREQ(l.entry(0).name, "name_with_some_length_0");
    EXPECT_STREQ(l.entry(2999).name, "name_with_some_length_2999");
    EXPECT_GE(l.capacity(), 3000);
}

TEST(SpyPageLayout, ColumnsAndPages)
{
    SPY_PageLayout p;
    p.layout(std::vector<int>(100, 10), 24, 80);
    ASSERT_EQ(p.pages(), 1);
    EXPECT_EQ(p.page(0).columns, 5);
    EXPECT_EQ(p.page(0).width, 13);
    EXPECT_EQ(p.page(0).count, 100);

    // a long name on the second page widens only that page
    std::vector<int> lens(200, 5);
    lens[195] = 60;   // in the tenth and last column
    p.layout(lens, 24, 80);
    ASSERT_EQ(p.pages(), 2);
    EXPECT_EQ(p.page(0).columns, 9);
    EXPECT_EQ(p.page(0).width, 80 / 9);
    EXPECT_EQ(p.page(1).first, 9 * 21);
    EXPECT_EQ(p.page(1).width, 63);

    // three lines: no room for the list, one page
    p.layout(lens, 3, 80);
    EXPECT_EQ(p.pages(), 1);
    EXPECT_EQ(p.page(0).count, SPY_PageLayout::EMPTY);

    // counts and first indexes past 16 bits
    p.layout(std::vector<int>(200000, 1), 24, 80);
    EXPECT_EQ(p.page(p.pages() - 1).first + p.entriesOn(p.pages() - 1, 200000),
              200000);
    EXPECT_EQ(p.pageOf(199999), p.pages() - 1);
    EXPECT_GT(p.page(p.pages() - 1).first, 65535);

    // very wide screens keep their width
    p.layout(std::vector<int>(2, 300), 24, 400);
    EXPECT_EQ(p.page(0).width, 128);
}

TEST_F(SpyListing, CursorWrapsInsideTheLastColumn)
{
    for (int i = 0; i < 25; i++)
        writeFile(myWork + "/f" + std::to_string(i), "");
    start();
    // 21 rows: column 0 holds f0..f20, column 1 f21..f24
    press("llll");   // right from the last column wraps to column 0
    EXPECT_EQ(current(), "f0");
    press("l");
    EXPECT_EQ(current(), "f21");
    press("jjjj");   // down from the last entry of the short column
    EXPECT_EQ(current(), "f21");
    press("\x0b");   // previous: before the first wraps to the last
    EXPECT_EQ(current(), "f20");
    press("\n");     // next file
    EXPECT_EQ(current(), "f21");
    press("kk");     // up above row 2 goes to the column's last row
    EXPECT_EQ(current(), "f23");
}

TEST_F(SpyListing, ScreenShowsPagesPicksAndSafeNames)
{
    for (int i = 0; i < 300; i++)
        writeFile(myWork + "/n" + std::to_string(i), "");
    writeFile(myWork + "/evil\033[2J", "");
    start();
    std::string out;
    press("t");
    out = output();
    EXPECT_NE(out.find("(+1)"), std::string::npos);
    press("\x0c");
    out = output();
    EXPECT_NE(out.find("Page 1/"), std::string::npos);
    EXPECT_EQ(out.find("evil\033"), std::string::npos);
}

TEST_F(SpyListing, ThreeLineScreenStillWorks)
{
    writeFile(myWork + "/one", "");
    start(3, 80);
    press("jjlkt");
    EXPECT_EQ(current(), "one");
    EXPECT_EQ(myApp->myList.pickedCount(), 1);
    EXPECT_EQ(myApp->myScreen.pages().pages(), 1);
}

} // namespace

namespace
{

class SpyInfoRow : public spytest::SpyFixture
{
};

TEST_F(SpyInfoRow, MailNoticeAndWindowTitle)
{
    std::string mail = myRoot + "/mailbox";
    spytest::writeFile(mail, "From someone\n");
    struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimes(mail.c_str(), old);
    CorvaneSetenv("MAIL", mail.c_str());
    start();
    myApp->myScreen.infoRow();
    std::string out = output();
    EXPECT_NE(out.find("Mail waiting"), std::string::npos);
    EXPECT_EQ(out.find("Mail has arrived"), std::string::npos);
    struct timeval later[2] = {{1000000100, 0}, {1000000100, 0}};
    ::utimes(mail.c_str(), later);
    myApp->myScreen.infoRow();
    EXPECT_NE(output().find("\033[7mMail has arrived"), std::string::npos);
    myApp->myScreen.infoRow();
    EXPECT_NE(output().find("Mail waiting"), std::string::npos);

    // the title: shown only with wintitle, cut to the width, made safe
    myApp->myTerm.windowTitle("u", "h", "/dir\033x");
    EXPECT_EQ(output(), "");
    myApp->myTerm.setWinTitle(true);
    myApp->myTerm.windowTitle("u", "h", "/dir\033x");
    EXPECT_EQ(output(), "\033]0;u@h: /dir?x\007");
    std::string longDir(200, 'd');
    myApp->myTerm.windowTitle("u", "h", longDir.c_str());
    EXPECT_EQ(output().size(), 79u);
}

} // namespace

namespace
{

class SpyPages : public spytest::SpyFixture
{
};

TEST_F(SpyPages, PageMovesKeepTheCursorOnThePage)
{
    // 21 rows of 5 columns of 16 per page: three pages of 100 names
    for (int i = 0; i < 230; i++)
    {
        char n[32];
        std::snprintf(n, sizeof(n), "name%03d_xxxx", i);
        spytest::writeFile(myWork + "/" + n, "");
    }
    start();
    int perPage = myApp->myScreen.pages().page(0).count;
    ASSERT_GT(myApp->myScreen.pages().pages(), 1);
    press("llljjj");   // column 3, row 5
    int before = myApp->myScreen.cursorIndex();
    press("\x06");     // page down: same place on the next page
    EXPECT_EQ(myApp->myScreen.cursorIndex(), before + perPage);
    EXPECT_NE(output().find("Page 2/"), std::string::npos);
    press("\x06\x06\x06");   // the last page is short: its first entry
    int last = myApp->myScreen.pages().pages() - 1;
    EXPECT_EQ(myApp->myScreen.page(), last);
    EXPECT_GE(myApp->myScreen.cursorIndex(),
              myApp->myScreen.pages().page(last).first);
    press("\x02");
    EXPECT_EQ(myApp->myScreen.page(), last - 1);
}

} // namespace

namespace
{

class SpyPicks : public spytest::SpyFixture
{
};

TEST_F(SpyPicks, PickAndUnpickToggle)
{
    for (const char *n : {"p1", "p2", "p3"})
        spytest::writeFile(myWork + "/" + n, "");
    start();
    press("t");
    EXPECT_EQ(myApp->myList.pickedCount(), 1);
    press("\x14");   // ^T clears the picks ...
    EXPECT_EQ(myApp->myList.pickedCount(), 0);
    press("\x14");   // ... and with none picked, picks every entry
    EXPECT_EQ(myApp->myList.pickedCount(), 3);
    EXPECT_STREQ(CorvaneGetenv("PICKED"), "p1 p2 p3 ");
}

} // namespace
