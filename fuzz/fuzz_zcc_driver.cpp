// Whole zcc runs through the driver, as the command line makes them: the
// input is a source file, optionally followed by "\n@@include\n" and the
// text of an include file "inc.h" beside it; the first byte chooses the
// options (-u, -p, -x, -i, -c, -W and a -w list taken from the source's
// first line). Outputs go to a scratch folder.

#include "ZCC_Driver.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Messages.h"
#include "ZCC_ParseValue.h"
#include "ZCC_Source.h"
#include "ZCC_Statement.h"
#include "ZCC_SymbolTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

void zccLexerReset();
void zccParserReset();

namespace
{
void
writeFile(const std::string &path, const std::string &text)
{
    if (FILE *fp = fopen(path.c_str(), "wb"))
    {
        fwrite(text.data(), 1, text.size(), fp);
        fclose(fp);
    }
}

void
resetState(FILE *sink)
{
    ZCC_ErrorLog::resetInstance();
    setMessageStream(sink);
    resetMessagePrinters();
    ZCC_SymbolTable::resetInstance();
    ZCC_Statement::clearRegistry();
    resetSourceInput();
    setPreprocessOnly(0);
    setSourceLineProvider(nullptr, nullptr);
    zccLexerReset();
    zccParserReset();
    optind = 0;
}
}

// Inputs of up to 1 MiB unless the command line says otherwise.
extern "C" int
LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static std::vector<char *> args;
    static char maxLen[] = "-max_len=1048576";
    bool given = false;
    for (int i = 0; i < *argc; ++i)
    {
        args.push_back((*argv)[i]);
        given = given || !strncmp((*argv)[i], "-max_len=", 9);
    }
    if (!given)
        args.insert(args.begin() + (args.empty() ? 0 : 1), maxLen);
    args.push_back(nullptr);
    *argc = (int)args.size() - 1;
    *argv = args.data();
    return 0;
}

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *sink = fopen("/dev/null", "w");
    // in memory where there is a memory file system: the outputs are synced
    static const std::string dir =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")
        + "/fuzz_zcc_driver." + std::to_string(getpid());
    // the scratch folder goes when the process ends
    static const struct Scratch
    {
        const std::string &path;
        explicit Scratch(const std::string &p) : path(p) { mkdir(path.c_str(), 0700); }
        ~Scratch()
        {
            for (const char *f : {"/in.zsl", "/inc.h", "/out.zel", "/out.ds", "/outzlop.ds"})
                unlink((path + f).c_str());
            rmdir(path.c_str());
        }
    } scratch(dir);
    (void)scratch;
    if (size < 1)
        return 0;
    const unsigned flags = data[0];
    std::string text((const char *)data + 1, size - 1);
    std::string include;
    const size_t cut = text.find("\n@@include\n");
    if (cut != std::string::npos)
    {
        include = text.substr(cut + 11);
        text.resize(cut + 1);
    }
    writeFile(dir + "/in.zsl", text);
    writeFile(dir + "/inc.h", include);

    std::vector<std::string> args = {"zcc", "-o", dir + "/out"};
    const char *const letters[] = {"-u", "-p", "-x", "-i", "-c", "-W"};
    for (int i = 0; i < 6; ++i)
        if (flags & (1u << i))
            args.push_back(letters[i]);
    // "--help" anywhere prints the help and exits, which ends the run
    const std::string list = text.substr(0, std::min(text.find('\n'), (size_t)64));
    if ((flags & 0x40) && list != "--help")
    {
        args.push_back("-w");
        args.push_back(list);
    }
    args.push_back(dir + "/in.zsl");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    resetState(sink);
    zccMain((int)args.size(), argv.data());
    freeParseAllocations();
    resetState(nullptr);
    // no statement outlives the compile: its names go with it
    ZCC_Statement::releaseNames();
    for (const char *out : {"/out.zel", "/out.ds", "/outzlop.ds"})
        unlink((dir + out).c_str());
    return 0;
}
