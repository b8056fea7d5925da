// Palette files read as thumbgen reads them.

#include "THUMB_Palette.h"

#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <string>

TEST(THUMB_Palette, KeywordsExtraTextAndAnOpenQuote)
{
    const std::string text = "# a palette\nShaderType surface\nVSolvik \"z_plastic diff 1\"\n"
                             "RIB plastic extra\nBeginIfdExtra\nray_extra 1\nEndIfdExtra\n"
                             "MI \"mib_light a\nShopData\nRIB later\n";
    UT_IStream is(text.data(), (int64)text.size(), UT_ISTREAM_ASCII);
    THUMB_Palette pal;
    pal.read(is);
    EXPECT_STREQ(pal.myShaderType.buffer(), "surface");
    EXPECT_STREQ(pal.myEntries[THUMB_Palette::ENTRY_VSOLVIK].buffer(), "z_plastic diff 1");
    // three words: not an entry
    EXPECT_FALSE(pal.myEntries[THUMB_Palette::ENTRY_RIB].isstring());
    EXPECT_STREQ(pal.myExtra.buffer(), "ray_extra 1\n");
    // A quote left open ends with its line (found by fuzz_thumbgen_palette:
    // it used to take the line break into the value).
    EXPECT_STREQ(pal.myEntries[THUMB_Palette::ENTRY_MI].buffer(), "mib_light a");
}
