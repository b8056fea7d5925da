// igesout: converts between IGES files and geometry files, either way.

#include "IGES_File.h"

#include "GU_Detail.h"
#include "UT_Error.h"
#include "UT_ErrorManager.h"
#include "UT_Exit.h"
#include "UT_String.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace
{
// Looks at the text from the last dot on, and only if that dot belongs to the file name: in
// "a.igs/box" the dot comes before the last slash, so the name does not count as IGES.
bool
isIGES(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    const char *slash = std::strrchr(name, '/');
    if (!dot || (slash && dot < slash))
        return false;
    UT_String ext(dot);
    return ext.match(".igs", false) || ext.match(".iges", false);
}

// The stream decides the exit status: help that was asked for goes to stdout and gives 0, a wrong
// call goes to stderr and gives 1.
int
usage(const char *prog, FILE *to = stderr)
{
    std::fprintf(to, "Usages: \n");
    std::fprintf(to, "   %s [-r] [-c] [-v] infile.{igs,iges} outfile.[b]geo\n", prog);
    std::fprintf(to, "   %s [-r] [-c] [-v] infile.[b]geo outfile.{igs,iges}\n", prog);
    std::fprintf(to, "\n");
    std::fprintf(to, "Options:\n");
    std::fprintf(to, "    -r\t\tReverse direction of trim loops \n");
    std::fprintf(to, "    -c\t\tRead/Write colors\n");
    std::fprintf(to, "    -v\t\tVerbose output\n");
    return to == stderr ? 1 : 0;
}

// The reason of the last error record, or the empty string.
std::string
lastError()
{
    UT_ErrorManager *m = UTgetErrorManager();
    const UT_Error *e = m ? m->getError(m->getNumErrors() - 1) : nullptr;
    if (!e)
        return "";
    UT_String text;
    e->getErrorMessage(text, UT_ERROR_NONE, false);
    return text.isstring() ? text.buffer() : "";
}

// Why a geometry file could not be loaded.
std::string
loadFailure(const char *path)
{
    // The file system is asked first, because its reason is more exact than the loader's.
    // lastError is used only for a path that exists, is no directory and can be opened.
    struct stat st;
    if (::stat(path, &st) != 0)
        return std::strerror(errno);
    // Opening a directory for reading can succeed, so it needs its own test before fopen.
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    if (FILE *f = std::fopen(path, "rb"))
        std::fclose(f);
    else
        return std::strerror(errno);
    return lastError();
}

// ": <reason>" for a message, empty when there is none.
std::string
because(const std::string &reason)
{
    return reason.empty() ? std::string() : ": " + reason;
}

// Names that look like options stand where a file name is expected.
void
hintOptionOrder(const char *in, const char *out)
{
    if (in[0] == '-' || out[0] == '-')
        std::fprintf(stderr, "(options go before the two file names: "
                             "igesout [-r] [-c] [-v] infile outfile)\n");
}
} // namespace

int
main(int argc, char *argv[])
{
    // Help must be handled before the count check below, which would take a single argument for a
    // wrong call.
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))
        return UT_Exit::checkStandardOutput("igesout", usage(argv[0], stdout));
    if (argc < 3)
        return usage(argv[0]);
    // The last two arguments are the file names whatever they look like. getopt is given argc - 2
    // so that it does not see them, which is why an option placed after the names ends up as the
    // output name.
    const char *in = argv[argc - 2];
    const char *out = argv[argc - 1];
    bool reverse = false, colors = false, verbose = false;
    int c;
    while ((c = getopt(argc - 2, argv, "rcv")) != -1)
    {
        if (c == 'r')
            reverse = true;
        else if (c == 'c')
            colors = true;
        else if (c == 'v')
            verbose = true;
    }
    const bool in_iges = isIGES(in), out_iges = isIGES(out);
    if (in_iges && out_iges)
    {
        std::fprintf(stderr, "Only one of the specified files can be IGES.\n");
        return 1;
    }
    if (!in_iges && !out_iges)
    {
        std::fprintf(stderr, "One of the specified files must must be IGES.\n");
        hintOptionOrder(in, out);
        return 1;
    }
    int status = 0;
    if (in_iges)
    {
        IGES_File *file = new IGES_File(in);
        file->setReverseLoops(reverse);
        // Colors are off unless -c is given, hence the negation.
        file->setIgnoreColors(!colors);
        file->setVerbose(verbose);
        // A file read with errors is refused whole: no output is written.
        if (file->read() != 0 || !file->getError().empty())
        {
            std::string why = file->getError();
            if (why.compare(0, std::strlen(in), in) == 0)
                why.erase(0, std::strlen(in));
            std::fprintf(stderr, "Unable to load from %s%s\n", in, why.c_str());
            hintOptionOrder(in, out);
            delete file;
            return 1;
        }
        if (file->getSkippedEntities() > 0)
            std::fprintf(stderr,
                         "igesout: warning: %d entities of %s skipped (types that build no "
                         "geometry, or records naming no entity)\n",
                         file->getSkippedEntities(), in);
        GU_Detail *gdp = file->getDetail();
        // Cleared so that an errno left by an earlier call is not reported as the reason. If it is
        // still 0 after a failed save, no reason is printed.
        errno = 0;
        if (!gdp || gdp->save(out, 0) != 0)
        {
            std::fprintf(stderr, "Unable to save into %s%s\n", out,
                         because(errno ? std::strerror(errno) : "").c_str());
            // The status is kept rather than returned at once, so that file is still deleted.
            status = 1;
        }
        delete file;
        return status;
    }
    // In this direction main makes the detail itself, so each way out from here on has to delete
    // it.
    GU_Detail *gdp = new GU_Detail;
    if (gdp->load(in) != 0)
    {
        std::fprintf(stderr, "Unable to load from %s%s\n", in, because(loadFailure(in)).c_str());
        hintOptionOrder(in, out);
        delete gdp;
        return 1;
    }
    IGES_File *file = new IGES_File(out);
    file->setReverseLoops(reverse);
    file->setIgnoreColors(!colors);
    file->setVerbose(verbose);
    // The result is only stored here, so that the warnings about skipped primitives come out
    // before a failure message.
    const int written = file->write(gdp);
    for (const auto &kind : file->getSkippedPrimitives())
    {
        // 13 is the length of "inconsistent " with its blank. Such kinds get a fixed reason; the
        // others get the "no entity" text, ended by "it" or "them" to suit the count.
        const bool bad = kind.first.compare(0, 13, "inconsistent ") == 0;
        const char *it = kind.second == 1 ? "it" : "them";
        std::fprintf(stderr, "igesout: warning: %d %s primitive%s of %s skipped: %s%s\n",
                     kind.second, kind.first.c_str(), kind.second == 1 ? "" : "s", in,
                     bad ? "counts and orders that do not agree" : "IGES output has no entity for ",
                     bad ? "" : it);
    }
    if (written != 0)
    {
        // Three cases: a message that starts with the output name loses it, another message gets
        // ": " in front, and an empty one adds nothing.
        std::string why = file->getError();
        if (why.compare(0, std::strlen(out), out) == 0)
            why.erase(0, std::strlen(out));
        else if (!why.empty())
            why = ": " + why;
        std::fprintf(stderr, "Unable to save into %s%s\n", out, why.c_str());
        status = 1;
    }
    delete file;
    delete gdp;
    return status;
}
