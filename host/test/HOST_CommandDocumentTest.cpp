/*
 * Feeds command text straight to HOST_CommandPort::runCommand, with no socket opened, and compares
 * the replies. Commands arrive either as plain lines or wrapped in a small XML document, which
 * document() builds and Port::answer() sends. Errors come back as reply text too, so good and bad
 * input are checked the same way. The last test first writes a library to disk and then has
 * otcontentsave extract a section from it.
 */
#include "HOST_CommandPort.h"

#include <FS_IndexFile.h>
#include <OP_OTLDefinition.h>
#include <OP_OTLLibrary.h>
#include <ProgramRun.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
struct Port : HOST_CommandPort
{
    // Copies by length, so the reply need not end at a NUL; an empty reply may have a null buffer,
    // which std::string must not be given.
    std::string answer(const std::string &command)
    {
        UT_WorkBuffer reply;
        runCommand(command.c_str(), reply);
        return std::string(reply.buffer() ? reply.buffer() : "", (size_t)reply.length());
    }
};

// The content goes in unescaped, so callers write the CDATA marks themselves and can split a text
// over several sections.
std::string
document(const char *tag, const std::string &cdata)
{
    return std::string("<?xml version=\"1.0\"?>\n<") + tag + ">" + cdata + "</" + tag + ">\n";
}
}

TEST(HOSTCommandDocument, ElementsAndSplitCData)
{
    Port port;
    // The characters <, & and the quotes reach echo as they stand, since CDATA needs no escaping.
    EXPECT_EQ(port.answer(document("corscript", "<![CDATA[echo a < b & \"c\"]]>")),
              "a < b & \"c\"\n");
    // a text holding "]]>" arrives in two sections and is joined back
    EXPECT_EQ(port.answer(document("python_expression", "<![CDATA[a]]]]><![CDATA[>b]]>")),
              "a]]>b");
    EXPECT_EQ(port.answer(document("python_expression", "<![CDATA[]]>")), "");
    EXPECT_EQ(port.answer(document("python_statements", "<![CDATA[x = 1]]>")), "");
    EXPECT_EQ(port.answer(document("corscript", "<![CDATA[echo 1\necho 2]]>")), "1\n2\n");
    // a quoted line break does not start another command
    EXPECT_EQ(port.answer(document("corscript", "<![CDATA[otcontentsave -o x \"a\nb\" c]]>")),
              "otcontentsave: no section c of a\nb\n");
    EXPECT_EQ(port.answer(document("corscript", "<![CDATA[nosuch]]>")),
              "Unknown command: nosuch\n");

    // Each text breaks off or goes wrong at a different point, and the reply names that point.
    struct
    {
        const char *text, *error;
    } bad[] = {
        {"<?xml version=\"1.0\"?>\n<shell><![CDATA[x]]></shell>\n", "unknown element <shell>"},
        {"<?xml version=\"1.0\"?>\n<corscript><![CDATA[x", "unterminated CDATA section"},
        {"<?xml version=\"1.0\"?>\n<corscript><![CDATA[x]]>", "no closing </corscript>"},
        {"<?xml version=\"1.0\"?>\n<corscript></corscript><b/>", "text after the element"},
        {"<?xml", "unterminated XML declaration"},
    };
    for (const auto &b : bad)
        EXPECT_EQ(port.answer(b.text), std::string("Bad command document: ") + b.error + "\n")
            << b.text;
}

TEST(HOSTCommandDocument, WordsSplitAtBlanksWithQuotes)
{
    // Quotes group words without ending them: f"g h" gives the single word "fg h". Inside quotes a
    // backslash keeps the next quote or backslash as a plain character.
    EXPECT_EQ(HOST_CommandPort::splitWords("a  \"b c\" \"d\\\"e\\\\\" f\"g h\""),
              std::vector<std::string>({"a", "b c", "d\"e\\", "fg h"}));
    EXPECT_TRUE(HOST_CommandPort::splitWords("   ").empty());
}

TEST(HOSTCommandDocument, OtContentSaveWritesASectionOfALibrary)
{
    progtest::ScratchDir dir;
    const std::string libPath = dir.file("lib.otl");
    {
        OP_OTLLibrary lib(libPath.c_str(), "");
        OP_OTLDefinition def;
        def.setOpTableName("Shop");
        def.setName("plastic");
        lib.addDefinition(def, -1);
        FS_IndexFile contents;
        // The library's section holds a whole index file of its own, so DialogScript lies two
        // levels down: first Shop/plastic, then the section inside it.
        contents.addSection("DialogScript", "{ name \"plastic\" }\n", -1);
        std::ostringstream os;
        contents.writeFile(os);
        const std::string bytes = os.str();
        lib.addSection("Shop/plastic", bytes.data(), (int64)bytes.size());
        // The stream closes at the end of this block, which puts the bytes on disk before the port
        // reads the library.
        std::ofstream out(libPath, std::ios::binary);
        ASSERT_TRUE(lib.writeToStream(out));
    }
    Port port;
    // A library that does not exist comes first, so the lookup must get past it to the real one.
    port.addLibrary(dir.file("missing.otl").c_str());
    port.addLibrary(libPath.c_str());
    const std::string out = dir.file("out file.ds");
    // The output path has a blank in it and needs the quotes to stay one word.
    EXPECT_EQ(port.answer("otcontentsave -o \"" + out + "\" \"Shop/plastic\" DialogScript"), "");
    EXPECT_EQ(progtest::readFile(out), "{ name \"plastic\" }\n");
    EXPECT_EQ(port.answer("otcontentsave -o x Shop/plastic Help"),
              "otcontentsave: no section Help of Shop/plastic\n");
    EXPECT_EQ(port.answer("otcontentsave Shop/plastic"),
              "Usage: otcontentsave -o file optype section\n");
    // rfind from position 0 returns 0 only if the reply starts with the prefix; the rest of the
    // message is left open.
    EXPECT_EQ(port.answer("otcontentsave -o \"" + dir.file("no/dir/x") + "\" Shop/plastic "
                          "DialogScript")
                  .rfind("otcontentsave: ", 0),
              0u);
}
