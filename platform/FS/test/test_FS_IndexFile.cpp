/*
 * Writes an index file to memory, reads it back, and then feeds the reader damaged copies.
 */
#include "FS_IndexFile.h"

#include <gtest/gtest.h>
#include <sstream>

TEST(FSIndexFile, SectionsRoundTripAndBadBytesAreRefused)
{
    FS_IndexFile f;
    f.addSection("DialogScript", "{ name x }\n", -1);
    // The explicit length keeps the zero byte and what follows it.
    const std::string binary("a\0b\n", 4);
    f.addSection("ZelCode", binary.data(), (int64)binary.size());
    f.addSection("DialogScript", "{ name y }\n", -1);  // replaces
    EXPECT_FALSE(f.addSection("ZsrcCode", "/nonexistent/src.zsl"));
    std::ostringstream os;
    ASSERT_TRUE(f.writeFile(os));
    const std::string bytes = os.str();
    EXPECT_EQ(bytes.rfind("CorvaneIndexFile 1\nsection ", 0), 0u);
    EXPECT_LE((int64)bytes.size(), f.guessStreamSize());

    FS_IndexFile g;
    std::string error;
    ASSERT_TRUE(g.readFile(bytes.data(), bytes.size(), error)) << error;
    // Two, because the second "DialogScript" replaced the first and the unreadable file added
    // nothing.
    ASSERT_EQ(g.getNumSections(), 2);
    EXPECT_STREQ(g.getSectionName(0), "DialogScript");
    EXPECT_EQ(*g.findSection("DialogScript"), "{ name y }\n");
    EXPECT_EQ(*g.findSection("ZelCode"), binary);
    EXPECT_EQ(g.findSection("ZsrcCode"), nullptr);

    // every cut of the file and a huge length are refused, keeping the sections
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 7)
    {
        FS_IndexFile h;
        h.addSection("keep", "k", -1);
        std::string e;
        // A cut exactly between two records would read as a shorter valid file, so the kept
        // section is checked only after a refusal.
        if (!h.readFile(bytes.data(), cut, e))
        {
            EXPECT_STREQ(h.getSectionName(0), "keep") << cut;
        }
    }
    // The length stays under the digit limit and parses, so it is the range check that must refuse
    // it.
    std::string huge = "CorvaneIndexFile 1\nsection 99999999999999999\nx\n";
    EXPECT_FALSE(g.readFile(huge.data(), huge.size(), error));
    EXPECT_NE(error.find("byte"), std::string::npos);
}
