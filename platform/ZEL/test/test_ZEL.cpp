/*
 * Checks the shading runtime from catalogue parsing through contexts and op codes to declaration
 * loading, parameter hints and the plug-in registry. Contexts come from ZEL_ContextManager and so
 * depend on the process-wide catalogue, while the malformed-line cases parse into local ones. The
 * installers, the error handler and the plug-in registry are process-wide too, so the tests that
 * change them put them back to empty before they end.
 */
#include "GDPinstallZelFunctions.h"
#include "ZEL_Assemble.h"
#include "ZEL_Context.h"
#include "ZEL_ContextManager.h"
#include "ZEL_Error.h"
#include "ZEL_I3DContext.h"
#include "ZEL_OpCode.h"
#include "ZEL_OpVariadicRW.h"
#include "ZEL_ZelOp.h"
#include "ZMAT_Context.h"
#include "zel_Catalogue.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

TEST(ZELCatalogue, LoadsWithoutErrorAndNamesContexts)
{
    // Parsing into a local catalogue makes the error text available; the name lookups below go to
    // the process-wide one instead.
    zel_Catalogue c;
    std::string error;
    extern const char *zelCatalogueText();
    ASSERT_TRUE(c.parse(zelCatalogueText(), error)) << error;
    // The light and gather contexts the compiler relies on.
    const struct { const char *name; int type; } table[] = {
        {"surface", 1}, {"displace", 2}, {"light", 4}, {"shadow", 8},
        {"fog", 16}, {"chop", 256}, {"pop", 1024}, {"sop", 2048},
        {"cop2", 4096}, {"cop", 4096}, {"image3d", 65536}, {"cvex", 131072}, {"photon", 32}};
    // Both cop and cop2 must give 4096, which covers a second name for one type.
    for (const auto &row : table)
        EXPECT_EQ(ZEL_ContextManager::getContextTypeFromName(row.name), row.type)
            << row.name;
    EXPECT_EQ(ZEL_ContextManager::getContextTypeFromName("nosuch"), 0);
    EXPECT_EQ(ZEL_ContextManager::getContextTypeFromName(nullptr), 0);
}

TEST(ZELCatalogue, MalformedLinesAreRefusedWithTheirLine)
{
    const struct { const char *text; const char *where; } table[] = {
        {"context a 3\n", "line 1"},                   // two bits
        {"context a 1\nop a f@F rr\n", "line 2"},      // modes vs letters
        {"context a 1\nop b f@F r\n", "line 2"},       // unknown context
        {"context a 1\nglobal a P 2 3\n", "line 2"},   // missing storage
        {"bogus\n", "line 1"},
        {"context a 1\nop a f@F x\n", "line 2"},
    };
    for (const auto &row : table)
    {
        // A fresh catalogue for each row keeps a context declared by one text from making the next
        // one valid.
        zel_Catalogue c;
        std::string error;
        EXPECT_FALSE(c.parse(row.text, error)) << row.text;
        EXPECT_NE(error.find(row.where), std::string::npos) << error;
    }
}

TEST(ZELContext, SurfaceHoldsGlobalsAndOpsOfItsType)
{
    std::unique_ptr<ZEL_Context> ctx(ZEL_ContextManager::createContext(1));
    ASSERT_TRUE(ctx);
    EXPECT_STREQ(ctx->getName(), "surface");
    EXPECT_NE(dynamic_cast<ZMAT_Context *>(ctx.get()), nullptr);
    bool sawCf = false;
    for (int i = 0; i < ctx->getNumGlobals(); ++i)
        if (!strcmp(ctx->getGlobalName(i), "Cf"))
        {
            sawCf = true;
            EXPECT_EQ(ctx->getGlobalType(i), 2);
            EXPECT_EQ(ctx->getGlobalAccess(i), 3);
        }
    EXPECT_TRUE(sawCf);
    EXPECT_NE(ctx->getOpCode("length@FV"), nullptr);
    EXPECT_NE(ctx->getOpCode("nlight@LVVFI"), nullptr);
    EXPECT_EQ(ctx->getOpCode("pointloop@LVF"), nullptr); // image3d only
    // The count itself is the first index out of range.
    EXPECT_EQ(ctx->getGlobalName(ctx->getNumGlobals()), nullptr);
    EXPECT_EQ(ctx->getOpCode(-1), nullptr);

    std::unique_ptr<ZEL_Context> i3d(ZEL_ContextManager::createContext(65536));
    EXPECT_NE(dynamic_cast<ZEL_I3DContext *>(i3d.get()), nullptr);
    EXPECT_NE(i3d->getOpCode("pointloop@LVF"), nullptr);
    EXPECT_STREQ(i3d->getName(), "Image3d");
    // 3 joins the bits of surface (1) and displace (2), and a mix of bits is not a context type.
    EXPECT_EQ(ZEL_ContextManager::createContext(3), nullptr);
}

TEST(ZELContext, InstallerAddsGeometryFunctionsToNewContexts)
{
    // Built while no installer is set, this context shows that the import op does not come from
    // the catalogue.
    std::unique_ptr<ZEL_Context> before(ZEL_ContextManager::createContext(1));
    EXPECT_EQ(before->getOpCode("import@ISSII"), nullptr);
    ZMAT_Context::setFunctionInstaller(GDPinstallZelFunctions);
    ZEL_I3DContext::setFunctionInstaller(GDPinstallZelFunctions);
    // The installer runs in the constructor, so these contexts must be created after it is set.
    std::unique_ptr<ZEL_Context> after(ZEL_ContextManager::createContext(1));
    std::unique_ptr<ZEL_Context> i3d(ZEL_ContextManager::createContext(65536));
    std::unique_ptr<ZEL_Context> chop(ZEL_ContextManager::createContext(256));
    EXPECT_NE(after->getOpCode("import@ISSII"), nullptr);
    EXPECT_NE(i3d->getOpCode("pcopen@ISSVFI"), nullptr);
    // A chop context is a plain ZEL_Context, which runs no installer.
    EXPECT_EQ(chop->getOpCode("import@ISSII"), nullptr);
    // Left in place, the installers would add their ops to contexts that later tests create.
    ZMAT_Context::setFunctionInstaller(nullptr);
    ZEL_I3DContext::setFunctionInstaller(nullptr);
}

TEST(ZELOpCode, ModesCountsAndVariadicReadWrite)
{
    // The four mode letters set the argument count; the type letters in the name are not consulted
    // for it.
    ZEL_OpCode op("pcimport@IISF", "wrrw", false, 0, 1);
    EXPECT_EQ(op.getArgCount(), 4);
    bool r, w;
    op.getArgReadWrite(0, r, w);
    EXPECT_TRUE(!r && w);
    op.getArgReadWrite(1, r, w);
    EXPECT_TRUE(r && !w);
    ZEL_OpCode sw("swap@FF", "bb", false, 0, 1);
    sw.getArgReadWrite(1, r, w);
    EXPECT_TRUE(r && w);

    ZEL_OpCode pf("printf@S", "r", true, 0, 1);
    // One fixed argument gives ~1, which is -2; the negative sign marks the op as variadic.
    EXPECT_EQ(pf.getArgCount(), ~1);
    ZEL_OpVariadicRW rw;
    rw.setOpCode(&op);
    EXPECT_FALSE(rw.isVariadic());
    rw.setOpCode(&pf);
    ASSERT_TRUE(rw.isVariadic());
    // The count is set after the switch to pf because setOpCode clears the arguments.
    rw.setArgCount(4);
    rw.setArg(0, 5, "%g\n");
    rw.setArg(1, 5, "export");
    rw.setArg(2, 3, nullptr);
    rw.setArg(3, 3, nullptr);
    rw.computeRW();
    EXPECT_EQ(rw.getArgRW(0), 1);
    // The "export" string itself is read; only the argument after it is written.
    EXPECT_EQ(rw.getArgRW(1), 1);
    EXPECT_EQ(rw.getArgRW(2), 2);
    EXPECT_EQ(rw.getArgRW(3), 1);
    // Index 4 lies past the four arguments, and 0 sets it apart from a read one.
    EXPECT_EQ(rw.getArgRW(4), 0);
}

namespace
{
std::string theLastError;
void
keepError(const char *text)
{
    // The text is copied because the message buffer does not outlive the handler call.
    theLastError = text;
}
}

TEST(ZELAssemble, DeclarationsAreCheckedAndReportedThroughTheHook)
{
    ZELsetErrorHandler(keepError);
    ZEL_Assemble as(nullptr);
    // The words are writable arrays because ld_decl takes char pointers that are not const.
    char l0[] = "_decl", l1[] = "x", l2[] = "float", l3[] = "parm", l4[] = "1";
    char *good[] = {l0, l1, l2, l3, l4};
    EXPECT_EQ(ZEL_Assemble::ld_decl(&as, 5, good), 1);
    // The same line is refused the second time because x is now declared.
    EXPECT_EQ(ZEL_Assemble::ld_decl(&as, 5, good), 0);
    EXPECT_EQ(theLastError, "x declared twice");
    char bad[] = "colour";
    char *badType[] = {l0, l1, bad, l3};
    EXPECT_EQ(ZEL_Assemble::ld_decl(&as, 4, badType), 0);
    // Two words leave out the type and the kind.
    EXPECT_EQ(ZEL_Assemble::ld_decl(&as, 2, good), 0);
    // The refused lines must leave no entry behind, so only the first x remains.
    ASSERT_EQ(as.declarations().size(), 1u);
    EXPECT_EQ(as.declarations()[0].value, "1");
    ZELsetErrorHandler(nullptr);
    ZEL_Assemble::setName("foo");
    EXPECT_STREQ(ZEL_Assemble::getName(), "foo");
}

TEST(ZELZelOp, RegistryKeepsSignaturesAndLocations)
{
    // Clearing first makes the counts below independent of ops registered earlier in the process.
    ZEL_ZelOp::clearZelOps();
    EXPECT_EQ(ZEL_ZelOp::getNumZelOps(), 0);
    ZEL_ZelOp::addZelOp("mix@&FFF", 1, 1, "/x/plug.so");
    ASSERT_EQ(ZEL_ZelOp::getNumZelOps(), 1);
    EXPECT_STREQ(ZEL_ZelOp::getZelOp(0)->getSignature(), "mix@&FFF");
    EXPECT_STREQ(ZEL_ZelOp::getZelOpLocation(0), "/x/plug.so");
    // With one op registered, index 1 is already out of range.
    EXPECT_EQ(ZEL_ZelOp::getZelOp(1), nullptr);
    ZEL_ZelOp::clearZelOps();
}

TEST(ZELAssemble, HintsOfParametersAndDeclarationsFromText)
{
    // Only the three _decl lines are taken; the name line, the set@FF instruction and the end mark
    // are skipped.
    ZEL_Assemble *as = ZEL_Context::loadSymbolTableFromText(
        nullptr, "#\n_name   s\n    _decl\tKd\tfloat\tparm\t0.5\n"
                 "    _decl\tmap\tstring\tparm\t\"a b.pic\"\n    _decl\tx\tfloat\tlocal\n"
                 "    set@FF\tx\tKd\n_code_end\n");
    ASSERT_TRUE(as);
    ASSERT_EQ(as->declarations().size(), 3u);
    // The value stays one word in spite of its blank, and its quotes are kept.
    EXPECT_EQ(as->declarations()[1].value, "\"a b.pic\"");
    // The returned pointers reach into the static keep, so each call ends the words of the call
    // before it.
    auto words = [](std::vector<std::string> w) {
        static std::vector<std::string> keep;
        keep = std::move(w);
        static std::vector<char *> argv;
        argv.clear();
        for (std::string &s : keep)
            argv.push_back(&s[0]);
        return argv;
    };
    std::vector<char *> a = words({"#pragma", "label", "Kd", "Diffuse"});
    EXPECT_EQ(ZEL_Assemble::ld_ui(as, (int)a.size(), a.data()), 1);
    a = words({"#pragma", "range", "Kd", "0", "1!"});
    EXPECT_EQ(ZEL_Assemble::ld_ui(as, (int)a.size(), a.data()), 1);
    a = words({"#pragma", "hint", "Kd", "hidden"});
    EXPECT_EQ(ZEL_Assemble::ld_ui(as, (int)a.size(), a.data()), 1);
    // hints name parameters only
    a = words({"#pragma", "label", "x", "X"});
    EXPECT_EQ(ZEL_Assemble::ld_ui(as, (int)a.size(), a.data()), 0);
    a = words({"#pragma", "range", "Kd", "low", "1"});
    // The word "low" is not a number, so the range is refused.
    EXPECT_EQ(ZEL_Assemble::ld_ui(as, (int)a.size(), a.data()), 0);
    const ZEL_Assemble::UIRecord *ui = as->getUI("Kd");
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->label, "Diffuse");
    // The sum is 67: bit 0 from "hidden", bit 1 from the range, and bit 6 from the "!" that makes
    // the upper end hard.
    EXPECT_EQ(ui->flags, 1 | 2 | 64);
    EXPECT_EQ(ui->range[1], 1.0);
    // The parameter map is declared but has no hints, so there is no record for it.
    EXPECT_EQ(as->getUI("map"), nullptr);
    a = words({"#pragma", "inputlabel", "2", "Second"});
    EXPECT_EQ(ZEL_Assemble::ld_inputlabel(as, (int)a.size(), a.data()), 1);
    // Input numbers start at 1, so label 2 lands at index 1 and the list grows to two entries.
    EXPECT_EQ(as->inputLabels.size(), 2u);
    EXPECT_EQ(as->inputLabels[1], "Second");
    a = words({"#pragma", "inputlabel", "65", "Far"});
    EXPECT_EQ(ZEL_Assemble::ld_inputlabel(as, (int)a.size(), a.data()), 0);
    // A null word list is refused even though the count claims four words.
    EXPECT_EQ(ZEL_Assemble::ld_inputlabel(as, 4, nullptr), 0);
    delete as;
    // a bad declaration refuses the whole text
    EXPECT_EQ(ZEL_Context::loadSymbolTableFromText(nullptr, "_decl\tk\tnosuch\tparm\t1\n"),
              nullptr);
}
