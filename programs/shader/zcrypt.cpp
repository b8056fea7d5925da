// zcrypt: copies a shading-language source and scrambles the lines between
// "#pragma crypt" and "#pragma endcrypt".  Scrambled input passes through
// unchanged, so running it twice gives the same output.

#include "ZEL_CryptKey.h"
#include "ZEL_IStream.h"

#include "UT_Args.h"
#include "UT_Exit.h"
#include "UT_FileReplacer.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

namespace
{
[[noreturn]] void
usage(const char *prog, FILE *to = stderr)
{
    std::fprintf(to,
        "Usage: %s [source dest]\n"
        "This program will scan a ZEL source file for the directives\n"
        "#pragma crypt and #pragma endcrypt.  Source lines between these directives\n"
        "will be encrypted for security.  The encrypted output can\n"
        "still be read by the ZEL compiler.\n"
        "Running this program on source which is already crypted will\n"
        "essentially pass the source through unchanged.\n",
        prog);
    UT_Exit::exit(to == stderr ? 1 : UT_Exit::checkStandardOutput("zcrypt", 0));
}

// The source as a stream (standard input when none is named); a source that
// cannot be read ends the program before any output is made.
FILE *
openSource(const char *prog, const char *source)
{
    if (!source)
        return stdin;
    if (!std::strcmp(source, "-"))
        usage(prog);
    FILE *in = std::fopen(source, "rb");
    struct stat st;
    int err = in ? 0 : errno;
    if (in && ::fstat(fileno(in), &st) == 0 && S_ISDIR(st.st_mode))
        err = EISDIR;
    if (err)
    {
        if (in)
            std::fclose(in);
        std::fprintf(stderr, "zcrypt: cannot open %s: %s\n", source, std::strerror(err));
        UT_Exit::exit(1);
    }
    return in;
}

bool
sameFile(const char *a, const char *b)
{
    struct stat sa, sb;
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
} // namespace

int
main(int argc, char *argv[])
{
    const char *prog = argv[0];
    if (argc == 2 && !std::strcmp(argv[1], "--help"))
        usage(prog, stdout);
    UT_Args args;
    args.initialize(argc, argv);
    args.stripOptions("h");
    if (args.optionGiven('h') || args.getArgc() < 0 || args.getArgc() > 3)
        usage(prog);
    // An option letter the program does not know stops the options.
    if (args.getArgc() >= 2 && args(1)[0] == '-' && args(1)[1])
    {
        std::fprintf(stderr, "zcrypt: unknown option %s\n", args(1));
        usage(prog);
    }
    if (ZEL_CryptKey::isSettingInvalid())
    {
        std::fprintf(stderr, "Invalid CORVANE_ZEL_CRYPT_KEY setting "
                             "(expected seed:multiplier:addend)\n");
        return 1;
    }

    const char *source = args.getArgc() >= 2 ? args(1) : nullptr;
    const char *dest = args.getArgc() == 3 ? args(2) : nullptr;

    // Truncating the destination first would destroy a source that is the
    // same file (under any name).
    if (source && dest && sameFile(source, dest))
    {
        std::fprintf(stderr, "Source and destination are the same file: %s\n",
                     dest);
        return 1;
    }

    FILE *in = openSource(prog, source);

    // The destination is written beside itself and replaces the old file
    // only when all of it was written.
    UT_FileReplacer file;
    std::ostream *out = &std::cout;
    if (dest)
    {
        if (!file.open(dest))
        {
            std::fprintf(stderr, "Unable to open %s\n", file.getError().c_str());
            usage(prog);
        }
        out = file.getStream();
    }

    ZEL_IStream reader(1);
    ZEL_IStream writer(1);
    reader.open(in);
    writer.setOutput(out);

    int status = 0;
    bool writeFailed = false;
    UT_WorkBuffer line;
    while (reader.getLine(line))
    {
        line.append('\n');
        if (!writer.writeLine(line.buffer()))
        {
            writeFailed = true;
            status = 1;
            break;
        }
        if (std::feof(in))
            break;
    }
    if (!status && reader.getReadError())
    {
        std::fprintf(stderr, "zcrypt: error reading %s: %s\n",
                     source ? source : "standard input", reader.getReadError());
        status = 1;
    }
    writer.close();
    reader.close();
    if (dest)
    {
        if (status != 0)
            file.abandon();
        if (writeFailed || (status == 0 && !file.commit()))
        {
            std::fprintf(stderr, "Error writing %s\n", file.getError().c_str());
            status = 1;
        }
    }
    else
    {
        std::cout.flush();
        if (writeFailed || out->fail() || std::fflush(stdout) != 0)
        {
            std::fprintf(stderr, "Error writing output\n");
            status = 1;
        }
    }
    return status;
}
