/*
 * Checks how image formats are found, by file extension, by format name and by a stream's first
 * bytes, and which plug-in files the loader refuses. The lookups are static and work on a registry
 * the tests share, so the EXR cases need the plug-in to be reachable on the image plug-in path
 * beforehand; nothing here sets that path.
 */
#include "IMG_File.h"
#include "IMG_Format.h"
#include "IMG_PluginLoader.h"
#include "UT_IStream.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "img_TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

TEST(IMG_Format, MatchExtensions)
{
    const char *exts[] = {".tif", ".tiff", nullptr};
    // Only the last extension counts and case does not; a bare ".tif" matches, while "tif" lacks
    // the dot.
    struct { const char *name; bool ok; } cases[] = {
        {"a.tif", true}, {"dir.x/A.TIFF", true}, {"a.tif.gz", false},
        {"tif", false}, {".tif", true}, {"", false}};
    for (auto &c : cases)
        EXPECT_EQ(IMG_Format::matchExtensions(c.name, exts), c.ok) << c.name;
    EXPECT_FALSE(IMG_Format::matchExtensions(nullptr, exts));
}

// The registry holds the built-in formats and the EXR plug-in found along
// the image plug-in path.
TEST(IMG_Format, RegistryLookups)
{
    struct { const char *file; const char *format; } byName[] = {
        {"a.png", "PNG"}, {"b.TIF", "TIFF"}, {"c.jpg", "JPEG"},
        {"d.jpeg", "JPEG"}, {"e.exr", "OpenEXR"}, {"f.Exr", "OpenEXR"}};
    for (auto &c : byName)
    {
        const IMG_Format *f = IMG_Format::findFormat(c.file);
        ASSERT_NE(f, nullptr) << c.file;
        EXPECT_STREQ(f->getFormatName(), c.format) << c.file;
    }
    EXPECT_EQ(IMG_Format::findFormat("g.notanimage"), nullptr);
    EXPECT_EQ(IMG_Format::findFormat(nullptr), nullptr);

    const IMG_Format *exr = IMG_Format::findFormatByName("openexr");
    ASSERT_NE(exr, nullptr);
    ASSERT_NE(exr->getFormatLocation(), nullptr);
    // A format from a plug-in reports the shared object it came from; a built-in one reports null.
    EXPECT_TRUE(UT_String(exr->getFormatLocation()).endsWith("/IMG_EXRio.so"));
    EXPECT_EQ(IMG_Format::findFormatByName("PNG")->getFormatLocation(), nullptr);
    EXPECT_GE(IMG_PluginLoader::getLoadedPlugins().entries(), 1);

    // By the first bytes, in either byte order for EXR.
    struct { const char *bytes; int size; const char *format; } byMagic[] = {
        {"\x76\x2f\x31\x01rest", 8, "OpenEXR"},
        {"\x01\x31\x2f\x76rest", 8, "OpenEXR"},
        {"\x89PNG\r\n\x1a\n", 8, "PNG"},
        {"\xff\xd8\xff\xe0xxxx", 8, "JPEG"},
        {"II*\0xxxx", 8, "TIFF"},
        {"MM\0*xxxx", 8, "TIFF"}};
    for (auto &m : byMagic)
    {
        // The size is passed along because the TIFF marks hold a zero byte, where a string length
        // would stop: at 3 for "II*\0xxxx".
        UT_IStream is(m.bytes, m.size, UT_ISTREAM_BINARY);
        const IMG_Format *f = IMG_Format::findFormatSeekable(is);
        ASSERT_NE(f, nullptr) << m.format;
        EXPECT_STREQ(f->getFormatName(), m.format);
        // The lookup must leave the stream at its start, so that a reader can take the file from
        // the first byte.
        EXPECT_EQ(is.tellg(), 0);
    }
    UT_IStream junk("abcdefgh", 8, UT_ISTREAM_BINARY);
    EXPECT_EQ(IMG_Format::findFormatSeekable(junk), nullptr);
    UT_IStream shortStream("\x76\x2f", 2, UT_ISTREAM_BINARY);
    EXPECT_EQ(IMG_Format::findFormatSeekable(shortStream), nullptr);
}

TEST(IMG_PluginLoader, RefusesWhatIsNoPlugin)
{
    EXPECT_FALSE(IMG_PluginLoader::loadPlugin(imgtest::tempPath("none.so").c_str()));
    // A shared object without the entry points.
    EXPECT_FALSE(IMG_PluginLoader::loadPlugin("libm.so.6"));
    // A file that is no shared object.
    const std::string text = imgtest::tempPath("text.so");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before loadPlugin opens it.
    std::ofstream(text) << "not a library\n";
    EXPECT_FALSE(IMG_PluginLoader::loadPlugin(text.c_str()));
    // Loading along the path happens once.
    IMG_Format::getNFormats();
    EXPECT_EQ(IMG_PluginLoader::loadPlugins(), 0);
}
