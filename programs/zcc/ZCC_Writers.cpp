// The writers' entry: output names, the compiled code, the dialog
// scripts and the operator type libraries.
#include "ZCC_Compiler.h"

#include "ZCC_Messages.h"
#include "ZCC_ParmCreator.h"
#include "ZCC_ParmReader.h"
#include "ZCC_SymbolTable.h"

#include <UT_MakeDirectory.h>
#include <UT_WorkBuffer.h>
#include <FS_IndexFile.h>
#include <FS_Writer.h>
#include <OP_OTLDefinition.h>
#include <OP_OTLLibrary.h>
#include <UT_OStream.h>
#include <ZEL_Assemble.h>
#include <ZEL_Context.h>
#include <ZEL_IStream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Writes the text beside the path and renames it over the path; false
// (nothing left behind) when any step fails.
bool
replaceFile(const std::string &path, const std::string &text)
{
    // Staying in the target's directory keeps the rename within one file system, and the process
    // id keeps two compilers running at once from sharing a temporary file.
    std::string tmp = path + ".zcctmp" + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    const char *p = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left && ok)
    {
        ssize_t n = write(fd, p, left);
        // An interrupted write is tried again from the same position; a short write moves p
        // forward and the loop sends the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
        {
            p += n;
            left -= (size_t)n;
        }
    }
    // The data is flushed to disk before the rename, so the new name doesn't replace the old
    // contents ahead of its own bytes.
    ok = ok && fsync(fd) == 0;
    // close stands first in the condition so the descriptor is released even when an earlier step
    // failed.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(tmp.c_str());
    return ok;
}

bool
writeStdout(const std::string &text)
{
    // The flush is part of the result because a full disk or closed pipe may show up only when the
    // buffer is written out.
    return fwrite(text.data(), 1, text.size(), stdout) == text.size()
           && fflush(stdout) == 0;
}
}

// Splits the path at its last slash and cuts the last extension: "out/a.b.zel" gives directory
// "out" and base name "a.b". A null path keeps the current names but still goes through the stdout
// test. Once a call passes a nonzero lock, later calls change nothing.
void
ZCC_Compiler::setOutputName(const char *path, int lock)
{
    if (nameLocked)
        return;
    if (path)
    {
        const char *slash = strrchr(path, '/');
        if (slash)
            outputDirectory.harden(path, (int)(slash - path));
        else
            outputDirectory = ".";
        std::string base(slash ? slash + 1 : path);
        size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.resize(dot);
        outputBaseName = base.c_str();
    }
    // Only the first six characters are compared, so "stdout.zel" and "stdout2" both select
    // standard output, as does an empty name.
    if (!outputBaseName.isstring() || !strncmp(outputBaseName.buffer(), "stdout", 6))
    {
        outputBaseName = "stdout";
        stdoutFlag = 1;
    }
    nameLocked = lock;
}

bool
ZCC_Compiler::ensureOutputDirectory()
{
    if (!outputDirectory.isstring())
        outputDirectory = ".";
    if (stdoutFlag)
        return true;
    struct stat st;
    const char *dir = outputDirectory.buffer();
    // A failed stat is taken to mean the directory is absent, and creating it is tried; if that
    // fails too, message 20 names the directory.
    if (stat(dir, &st) != 0)
    {
        if (!CorvaneMakeDirectory(dir, 0777))
        {
            report(20, -1, -1, 0, dir, "");
            return false;
        }
        return true;
    }
    if (!S_ISDIR(st.st_mode) || access(dir, R_OK | W_OK | X_OK) != 0)
    {
        report(21, -1, -1, 0, dir, "");
        return false;
    }
    return true;
}

// Builds all the texts first and then sends each to a file, standard output or an operator
// library, as the modes and library names decide. The list goes to deleteStatements at the end, so
// the caller must not use its statements after a result of 1; a null list gives -1.
int
ZCC_Compiler::writeOutputs(ZCC_StatementList *list)
{
    if (!list)
    {
        fprintf(stderr, "code pointer is null!\n");
        return -1;
    }
    ZEL_Assemble::setName(shaderFileName.isstring() ? shaderFileName.buffer()
                                                    : outputBaseName.nonNullBuffer());
    std::string code, ui, zlop;
    writeCode(list, code);
    writeDialogScript(ui);
    writeZlopDialogScript(list, zlop);
    const bool opFiles = opDefinitionFile.isstring() || opLibraryFile.isstring();
    const bool zlopFiles = zlopDefinitionFile.isstring() || zlopLibraryFile.isstring();
    // Sends one text to its destination and announces it before writing. mode is a reference: a
    // failed file write sets it to 0, which the conditions further down then see. When the .zel
    // file fails, uiMode becomes 0 and the .ds file is not attempted. An unusable output directory
    // ends the process.
    auto emit = [&](const std::string &text, const char *suffix, int message,
                    const char *extra, int &mode) {
        if (!ensureOutputDirectory())
            exit(1);
        if (stdoutFlag || !outputBaseName.isstring())
        {
            if (!writeStdout(text))
                report(31, -1, -1, 0, "stdout", "");
            return;
        }
        std::string path = std::string(outputDirectory.buffer()) + "/"
                           + outputBaseName.buffer() + suffix;
        if (extra)
            report(message, -1, -1, 0, extra, path.c_str());
        else
            report(message, -1, -1, 0, path.c_str(), "");
        if (!replaceFile(path, text))
        {
            report(31, -1, -1, 0, path.c_str(), "");
            mode = 0;
        }
    };
    // Code gets its own file when both modes are below 2 and no library is asked for; forceCode
    // overrides all of that.
    if ((uiMode < 2 && zlopMode < 2 && !opFiles && !zlopFiles) || forceCode)
        emit(code, ".zel", 3005, crypt ? " encrypted" : "", uiMode);
    if (uiMode && !opFiles)
        emit(ui, ".ds", 3006, nullptr, uiMode);
    // With both scripts wanted, base name "a" gives "a.ds" and "azlop.ds"; when the wrapper script
    // is the only one, it takes "a.ds" itself.
    if (zlopMode && !zlopFiles)
        emit(zlop, uiMode ? "zlop.ds" : ".ds", 3010, nullptr, zlopMode);
    if (opFiles)
    {
        // After these two steps the definition name is always set, and a non-empty library name
        // means two different files. writeOperatorLibrary and its helpers choose between the
        // one-file and two-file layout by that rule, so the copy has to come before the
        // comparison.
        if (!opDefinitionFile.isstring())
            opDefinitionFile = opLibraryFile.buffer();
        if (opDefinitionFile == opLibraryFile)
            opLibraryFile = "";
        writeOperatorLibrary(code, ui);
    }
    if (zlopFiles)
    {
        if (!zlopDefinitionFile.isstring())
            zlopDefinitionFile = zlopLibraryFile.buffer();
        if (zlopDefinitionFile == zlopLibraryFile)
            zlopLibraryFile = "";
        writeZlopLibrary(zlop);
    }
    deleteStatements(list);
    return 1;
}

void
ZCC_Compiler::writeCode(ZCC_StatementList *list, std::string &text)
{
    text.clear();
    // Leaves the text empty when only a script is wanted, unless forceCode or an operator library
    // still needs the code.
    if ((uiMode == 2 || zlopMode == 2) && !forceCode && !opDefinitionFile.isstring()
        && !opLibraryFile.isstring())
        return;
    // SOURCE_DATE_EPOCH fixes the clock of the header (reproducible output)
    time_t now = time(nullptr);
    // An empty variable counts as unset; otherwise its value is read as decimal seconds since the
    // epoch.
    if (const char *fixed = getenv("SOURCE_DATE_EPOCH"))
        if (*fixed)
            now = (time_t)strtoll(fixed, nullptr, 10);
    char stamp[64];
    // The text from ctime_r ends in a newline that closes the "created" line of the header, so the
    // fallback has to supply one as well.
    if (!ctime_r(&now, stamp))
        strcpy(stamp, "\n");
    std::ostringstream os;
    ZEL_IStream out(1);
    out.setOutput(&os);
    const std::string header = std::string("#\n#  \"") + outputBaseName.nonNullBuffer()
                               + ".zel\" created " + (crypt ? "and encrypted " : "")
                               + "on " + stamp + "#\twith zcc\n#\n";
    out.writeLine(header.c_str());
    if (crypt)
        out.writeLine("#pragma crypt\n");
    for (unsigned i = 0; list && i < list->entries(); ++i)
        (*list)(i)->writeStatementLine(out, indentation != 0);
    if (crypt)
        out.writeLine("#pragma endcrypt\n");
    // Closed before the string is taken, so that anything the stream may still hold has reached
    // os.
    out.close();
    text = os.str();
}

void
ZCC_Compiler::writeDialogScript(std::string &text)
{
    text.clear();
    // With uiMode 0 the script is still built for an operator library, where it becomes the
    // DialogScript section.
    if (!uiMode && !opDefinitionFile.isstring() && !opLibraryFile.isstring())
        return;
    std::unique_ptr<ZEL_Assemble> as(new ZEL_Assemble(myContext));
    if (!mySymbols->loadDeclarations(as.get()))
    {
        printError("Failed to print the symbols!\n");
        exit(1);
    }
    ZCC_ParmReader reader(this, as.get(), myContext, false);
    reader.parmsPerGroup = (int16)groupSize;
    ZCC_ParmCreator creator(&reader, getCurrentContextType(), false, nullptr);
    applyPragmas(&reader);
    std::ostringstream os;
    if (!creator.openOutput(os, outputBaseName.nonNullBuffer()))
        return;
    creator.prepareToWriteOutput();
    creator.writeOutput();
    creator.closeOutput();
    text = os.str();
}

// Makes a .ds file beside each named .zel file, starting at args[1]. A file that can't be read or
// converted is counted and the loop goes on, so the result is the number of failures and 0 means
// all succeeded.
int
ZCC_Compiler::createDialogScriptsFromCode(int count, char **args, const char *context)
{
    setContext(context, contextTypeFromName(context));
    int failed = 0;
    for (int i = 1; i < count; ++i)
    {
        std::string in = args[i] ? args[i] : "";
        const size_t dot = in.rfind('.');
        // "a" and "a.zel" both lead to "a.zel" and "a.ds", while "a.b" becomes "a.b.zel". From
        // here on the name surely ends in ".zel", which makes cutting four characters valid.
        if (dot == std::string::npos || in.compare(dot, std::string::npos, ".zel") != 0)
            in += ".zel";
        const std::string out = in.substr(0, in.size() - 4) + ".ds";
        // read through the scrambling stream, so scrambled files convert too
        ZEL_Assemble *as = nullptr;
        {
            ZEL_IStream reader(0);
            if (reader.open(in.c_str()))
            {
                std::string text;
                UT_WorkBuffer line;
                while (reader.getLine(line))
                {
                    text += line.buffer();
                    // Restores the line break where the line came without one, so that
                    // neighbouring lines don't run together.
                    if (text.empty() || text.back() != '\n')
                        text += '\n';
                }
                // After a read error as stays null, and a partly read file is reported instead of
                // converted.
                if (!reader.getReadError() || !*reader.getReadError())
                    as = ZEL_Context::loadSymbolTableFromText(myContext, text);
            }
        }
        if (!as)
        {
            fprintf(stderr, "Unable to open .zel file '%s'\r\n", in.c_str());
            ++failed;
            continue;
        }
        std::string source = in.substr(0, in.size() - 4);
        if (source.rfind('/') != std::string::npos)
            source = source.substr(source.rfind('/') + 1);
        ZEL_Assemble::setName(source.c_str());
        bool ok = false;
        {
            // The reader works on as, so this block has to end, and the reader with it, before as
            // is deleted below.
            ZCC_ParmReader reader(this, as, myContext, false);
            reader.parmsPerGroup = (int16)groupSize;
            ZCC_ParmCreator creator(&reader, getCurrentContextType(), true, nullptr);
            std::ostringstream os;
            if (creator.openOutput(os, source.c_str()))
            {
                creator.prepareToWriteOutput();
                creator.writeOutput();
                // The existing .ds file is replaced only once the creator has closed its output
                // successfully.
                ok = creator.closeOutput() && replaceFile(out, os.str());
            }
        }
        delete as;
        if (!ok)
        {
            fprintf(stderr, "Unable to create dialog script '%s'\r\n", out.c_str());
            ++failed;
        }
    }
    return failed;
}

int
ZCC_Compiler::applyPragmas(ZCC_ParmReader *reader)
{
    if (!reader)
        return 0;
    int all = 1;
    for (unsigned i = 0; i < myPragmas.entries(); ++i)
    {
        const ZCC_Pragma *p = myPragmas(i);
        if (!reader->parsePragma(p->getText()))
        {
            report(2009, p->getFileId(), p->getLine(), 0, p->getText(), "");
            all = 0;
        }
    }
    return all;
}

// Takes a command of three words, of which argv[1] is the key and argv[2] the value. The first
// setting of a key wins: a later one is ignored but still returns 1, while an unknown key returns
// 0.
int
ZCC_Compiler::setOperatorInfo(int argc, char **argv)
{
    if (argc != 3 || !argv[1] || !argv[2])
        return 0;
    const std::string key = argv[1];
    const char *value = argv[2];
    if (key == "opicon")
    {
        if (!icon.isstring())
            icon.harden(value);
    }
    else if (key == "opname")
    {
        if (!operatorName.isstring())
        {
            operatorName.harden(value);
            operatorName.forceAlphaNumeric();
        }
    }
    else if (key == "opshader")
    {
        if (!shaderFileName.isstring())
            shaderFileName.harden(value);
    }
    else if (key == "oplabel")
    {
        if (!operatorLabel.isstring())
            operatorLabel.harden(value);
    }
    else if (key == "opmininputs")
    {
        // Negative means not set yet. Text that isn't a number reads as 0 and therefore counts as
        // set.
        if (minInputs < 0)
            minInputs = (int)strtol(value, nullptr, 10);
    }
    else if (key == "opmaxinputs")
    {
        if (maxInputs < 0)
            maxInputs = (int)strtol(value, nullptr, 10);
    }
    else
        return 0;
    return 1;
}

namespace
{
const char *
contextNameList(int type)
{
    switch (type)
    {
    case 1: return "surface";
    case 2: return "displace";
    case 4: return "light";
    case 8: return "shadow";
    case 16: return "fog";
    case 32: return "photon";
    case 0x10000: return "image3d";
    case 0x20000: return "cvex";
    case 256: return "chop";
    case 1024: return "pop";
    case 2048: return "sop";
    case 4096: return "cop2gen cop2filter";
    default: return "";
    }
}

// Name, label, icon, context list, table and path of an operator type;
// returns its section name.
std::string
describeOperator(OP_OTLDefinition &def, const std::string &table, const UT_String &name,
                 const UT_String &label, const UT_String &icon, const std::string &shader,
                 int contextType, const UT_String &library, const UT_String &definition)
{
    def.setExtraInfo(contextNameList(contextType));
    // The shader name stands in for a missing operator name, so table "Shop" and shader "foo" give
    // the section "Shop/foo".
    const std::string opName = name.isstring() ? name.buffer() : shader;
    def.setName(opName.c_str());
    def.setLabel(label.isstring() ? label.buffer() : shader.c_str());
    if (icon.isstring())
        def.setIcon(icon.buffer());
    const std::string section = table + "/" + opName;
    // With a separate library the path is the definition file. Otherwise it points into the
    // library itself, as in "oplib:/Shop/foo?Shop/foo", and must name the section that
    // writeLibraryFiles adds.
    def.setPath(library.isstring() ? definition.buffer()
                                   : ("oplib:/" + section + "?" + section).c_str());
    def.setOpTableName(table.c_str());
    return section;
}
}

void
ZCC_Compiler::writeOperatorLibrary(const std::string &code, const std::string &ui)
{
    const UT_String &path = opLibraryFile.isstring() ? opLibraryFile : opDefinitionFile;
    OP_OTLLibrary lib(path.nonNullBuffer(), nullptr);
    FS_IndexFile index;
    OP_OTLDefinition def;
    std::string table = "Shop";
    // Sops need at least one input, Pops take exactly one, Chops and Cop2s keep the limits already
    // set, and the other contexts have none. The limits are members, so values changed here are
    // also seen by writeZlopLibrary, which writeOutputs calls afterwards.
    switch (getCurrentContextType())
    {
    case 2048:
        table = "Sop";
        if (minInputs < 1)
            minInputs = 1;
        break;
    case 1024:
        table = "Pop";
        minInputs = maxInputs = 1;
        break;
    case 256: table = "Chop"; break;
    case 4096: table = "Cop2"; break;
    default: minInputs = maxInputs = 0; break;
    }
    const std::string section =
        describeOperator(def, table, operatorName, operatorLabel, icon, myShaderName,
                         getCurrentContextType(), opLibraryFile, opDefinitionFile);
    if (minInputs >= 0)
    {
        def.setMinInputs(minInputs);
        // The maximum starts equal to the minimum and is raised only by a set, larger value: 1 and
        // -1 give 1 to 1, 2 and 4 give 2 to 4.
        def.setMaxInputs(minInputs);
        if (maxInputs >= 0 && maxInputs >= minInputs)
            def.setMaxInputs(maxInputs);
    }
    lib.addDefinition(def, -1);
    index.addSection("DialogScript", ui.c_str(), -1);
    // Mode 2 asks for the script alone, so the code sections are left out.
    if (uiMode < 2)
    {
        index.addSection("ZelCode", code.c_str(), -1);
        if (sourceFileName.isstring())
            index.addSection("ZsrcCode", sourceFileName.buffer());
    }
    writeLibraryFiles(opLibraryFile, opDefinitionFile, section, lib, index);
}

void
ZCC_Compiler::writeZlopLibrary(const std::string &zlop)
{
    const UT_String &path = zlopLibraryFile.isstring() ? zlopLibraryFile : zlopDefinitionFile;
    OP_OTLLibrary lib(path.nonNullBuffer(), nullptr);
    FS_IndexFile index;
    OP_OTLDefinition def;
    const std::string section =
        describeOperator(def, "Zlop", operatorName, operatorLabel, icon, myShaderName,
                         getCurrentContextType(), zlopLibraryFile, zlopDefinitionFile);
    if (minInputs >= 0)
    {
        def.setMaxInputs(minInputs);
        if (maxInputs >= 0 && maxInputs >= minInputs)
            def.setMaxInputs(maxInputs);
    }
    lib.addDefinition(def, -1);
    index.addSection("DialogScript", zlop.c_str(), -1);
    writeLibraryFiles(zlopLibraryFile, zlopDefinitionFile, section, lib, index);
}

// Writes either two files, with the sections in the definition file and the library referring to
// it, or one file in which the index is embedded as a section of the library.
void
ZCC_Compiler::writeLibraryFiles(const UT_String &library, const UT_String &definition,
                                const std::string &section, OP_OTLLibrary &lib,
                                FS_IndexFile &index)
{
    UTcreateDirectoryForFile(library.nonNullBuffer());
    UTcreateDirectoryForFile(definition.nonNullBuffer());
    if (library.isstring())
    {
        // If the backup fails, the function returns before either file is written.
        if (backup && !OP_OTLLibrary::createBackupFile(definition.buffer()))
        {
            report(34, -1, -1, 0, definition.buffer(), "");
            return;
        }
        FS_Writer w(definition.buffer());
        std::ostream *os = w.getStream();
        if (!os || !*os || !index.writeFile(*os) || !w.close())
        {
            w.abandon();
            report(33, -1, -1, 0, definition.buffer(), "");
        }
    }
    else
    {
        std::ostringstream os;
        index.writeFile(os);
        const std::string bytes = os.str();
        lib.addSection(section.c_str(), bytes.data(), (int64)bytes.size());
    }
    std::string buffer;
    // A negative guess is raised to 0, since as a size_t it would ask for an enormous reserve.
    buffer.reserve((size_t)std::max<int64>(0, lib.guessStreamSize()));
    std::ostringstream os(std::move(buffer));
    lib.writeToStream(os);
    const UT_String &target = library.isstring() ? library : definition;
    if (backup && !OP_OTLLibrary::createBackupFile(target.nonNullBuffer()))
    {
        report(34, -1, -1, 0, target.nonNullBuffer(), "");
        return;
    }
    FS_Writer w(target.nonNullBuffer());
    std::ostream *out = w.getStream();
    const std::string bytes = os.str();
    if (!out || !*out || !out->write(bytes.data(), (std::streamsize)bytes.size()) || !w.close())
    {
        w.abandon();
        report(33, -1, -1, 0, target.nonNullBuffer(), "");
    }
}
