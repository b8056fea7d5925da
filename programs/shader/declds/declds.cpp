// declds: turns the shader declarations of scene-description files into
// dialog scripts, or into operator definitions of a type library.

#include "MI_Library.h"
#include "MI_Parse.h"
#include "MI_ParmCreator.h"
#include "MI_ParmReader.h"
#include "MI_Shader.h"

#include <FS_Writer.h>
#include <UT_MakeDirectory.h>
#include <UT_OStrStream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Option state at one point of the command line. main changes it as it meets options and hands it
// to convert for each file, so an option acts on the files after it and leaves earlier ones as
// they were.
struct Settings
{
    bool anyExtension = false;
    bool verbose = false;
    std::string destination;
    bool perTypeDirs = true;
    int pageSize = 0;
    // Not owned: points into theLibraries, and is null while scripts go to plain files.
    MI_Library *library = nullptr;
};

// Held by pointer so that a library keeps its address, and Settings::library stays valid, when a
// later -l makes the vector grow.
std::vector<std::unique_ptr<MI_Library>> theLibraries;
// Once set it stays set: the remaining arguments are still handled, but finish then returns 1.
bool theFailed = false;

void
usage(const char *program)
{
    fprintf(stderr,
            "Usage: %s [options] file1.mi [file2.mi ...]\n"
            "\t-c 3|4      Set color parms without defaults to be RGB or RGBA\n"
            "\t-e          allow files with extensions other than .mi to be used\n"
            "\t-d          destination directory\n"
            "\t-D          destination directory (puts script in this directory rather\n"
            "\t            than a sub-directory as with the -d option).\n"
            "\t-g          specify maximum size per parameter page.  The shader\n"
            "\t            parameters will be split into multiple pages if there are\n"
            "\t            too many parameters in the shader.\n"
            "\t-l file     Specifies an operator type library file that the operator\n"
            "\t            definitions should be added to.\n"
            "\n"
            "\tExample:    declds -g 8 -d $HOME/corvane9.0/shop *.mi\n"
            "\n"
            "\tWARNING:    This program will remove existing .ds files\n",
            program);
    fflush(stderr);
}

void
report(const char *file, const std::string &what)
{
    fprintf(stderr, "declds error %s: %s\n", file, what.c_str());
    theFailed = true;
}

// Paths are compared as text and one path gives one library, so repeating -l with it adds to the
// same object. A library that failed to load is kept too: its error is reported once, and
// writeScript and finish then pass it by.
MI_Library *
libraryFor(const char *path)
{
    for (auto &lib : theLibraries)
        if (lib->getPath() == path)
            return lib.get();
    theLibraries.emplace_back(new MI_Library(path));
    MI_Library *lib = theLibraries.back().get();
    if (!lib->getLoadError().empty())
        report(path, lib->getLoadError() + " (left as it is)");
    return lib;
}

// Names end up as file names: nothing empty, "." or "..", no '/'.
bool
isSafeName(const MI_Shader &shader)
{
    // nameHasZero is tested as well because the char buffer ends at its first zero byte and would
    // show only the part before it.
    const char *name = shader.name.nonNullBuffer();
    return !shader.nameHasZero && *name && strcmp(name, ".") && strcmp(name, "..")
           && !strchr(name, '/');
}

// Writes the script of context k, into the current library if there is one, else to a file of its
// own. There, destination "out", a context named "mat" and a shader named "wood" give
// out/mat/wood.ds.
void
writeScript(const Settings &set, const char *file, MI_Shader &shader, MI_ParmReader &reader,
            int k)
{
    MI_ParmCreator creator(&reader);
    const char *typeName = reader.getContextName(k);
    if (set.library)
    {
        UT_OStrStream os;
        if (os && creator.openOutput(os))
        {
            creator.prepareToWriteOutput();
            creator.writeOutput();
            creator.closeOutput();
        }
        if (!reader.isLibraryContext(k))
        {
            if (set.verbose)
                fprintf(stderr, "Shader %s: Unsupported shader type %s.\n",
                        shader.name.nonNullBuffer(), typeName);
        }
        else if (set.library->getLoadError().empty())
        {
            set.library->addEntry(shader.name.nonNullBuffer(), reader.getOpLabel(), typeName,
                                  os.str(), (int64)os.pcount());
            // str() froze the buffer, which leaves freeing it to the caller. Unfreezing gives it
            // back to the stream's destructor, and has to wait until addEntry has used the text.
            os.freeze(false);
        }
        return;
    }
    std::string path = set.destination.empty() ? "." : set.destination;
    // path holds at least "." here, so back() has a character to read.
    if (path.back() != '/')
        path += "/";
    path += typeName;
    if (!CorvaneMakeDirectory(path.c_str(), 0777))
    {
        report(file, path + ": " + strerror(errno));
        return;
    }
    path += std::string("/") + shader.name.nonNullBuffer() + ".ds";
    FS_Writer writer(path.c_str());
    std::ostream *os = writer.getStream();
    if (!os || !*os || !creator.openOutput(*os))
    {
        report(file, writer.getError().empty() ? path : writer.getError());
        return;
    }
    creator.prepareToWriteOutput();
    const bool written = creator.writeOutput();
    creator.closeOutput();
    // The short circuit skips close after a failed write; a failure of either is reported and ends
    // in abandon.
    if (!written || !writer.close())
    {
        report(file, writer.getError().empty() ? path : writer.getError());
        writer.abandon();
    }
}

void
convert(const Settings &set, const char *file)
{
    if (!set.anyExtension)
    {
        // "a.txt" is refused unless -e is on, while a path without any dot goes through.
        const char *dot = strrchr(file, '.');
        if (dot && strcmp(dot, ".mi"))
        {
            fprintf(stderr, "Invalid file extension for %s. ", file);
            fprintf(stderr, "Extension must be .mi.\n");
            theFailed = true;
            return;
        }
    }
    std::unique_ptr<MI_Parse> parse(new MI_Parse);
    // A parse error drops the whole file: shaders recorded before it are not written.
    if (!parse->parse(file))
    {
        std::string what = parse->errorText.nonNullBuffer();
        if (parse->errorNumber)
            what += std::string(" (") + strerror(parse->errorNumber) + ")";
        if (!what.empty())
            fprintf(stderr, "declds error %s: %s\n", file, what.c_str());
        theFailed = true;
        return;
    }
    for (unsigned i = 0; i < parse->shaders.entries(); ++i)
    {
        MI_Shader &shader = *parse->shaders(i);
        if (!isSafeName(shader))
        {
            report(file, std::string("unsafe shader name ") + shader.name.nonNullBuffer());
            continue;
        }
        MI_ParmReader reader(&shader, set.pageSize > 0, 0, set.perTypeDirs);
        // Clamped before the cast, since parmsPerGroup is 16 bits wide: 40000 becomes 32767
        // instead of wrapping to a negative number.
        reader.parmsPerGroup = (int16)std::min(set.pageSize, 32767);
        if (!reader.readCode(file))
            continue;
        // One reader serves all contexts of the shader, so its code is cleared after each script
        // to keep it out of the next.
        for (int k = 0; k < reader.getNumContexts(); ++k)
        {
            writeScript(set, file, shader, reader, k);
            reader.clearCode();
        }
    }
}

// Gives 0, which convert takes as no paging, for zero, negative or non-numeric text: "8" gives 8,
// "-3" and "abc" give 0.
int
pageSize(const char *text)
{
    const int n = atoi(text);
    return n < 1 ? 0 : n;
}

// Library files are written once, when the arguments are done.
int
finish(int status)
{
    // The exits for a missing option value come through here too, so entries added before the bad
    // option are still written.
    for (auto &lib : theLibraries)
    {
        // Nothing to add, or a file that could not be loaded: the file on disk is left alone.
        if (!lib->getLoadError().empty() || lib->getNumAdded() == 0)
            continue;
        std::string error;
        if (!lib->write(error))
        {
            fprintf(stderr, "Couldn't write file: %s\n", lib->getPath().c_str());
            report(lib->getPath().c_str(), error);
        }
    }
    // Settings::library dangles from here on, so main returns straight after this call.
    theLibraries.clear();
    return theFailed ? 1 : status;
}
}

int
main(int argc, char *argv[])
{
    const char *program = argc > 0 ? argv[0] : "declds";
    // The whole line is searched before any conversion, so a --help at the end still prevents all
    // output.
    bool dash = argc < 2;
    // a request for help is no file name: the usage, as for a lone "-"
    for (int i = 1; i < argc; ++i)
        dash = dash || !strcmp(argv[i], "-") || !strcmp(argv[i], "-h")
               || !strcmp(argv[i], "--help");
    if (dash)
    {
        usage(program);
        return 1;
    }
    Settings set;
    for (int i = 1; i < argc; ++i)
    {
        const char *arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!strcmp(arg, "-e"))
            set.anyExtension = !set.anyExtension;
        else if (!strcmp(arg, "-v"))
            set.verbose = !set.verbose;
        else if (!strcmp(arg, "-d") || !strcmp(arg, "-D"))
        {
            if (!hasValue)
            {
                fprintf(stderr, "Expected path for %s\n", arg);
                return finish(1);
            }
            set.destination = argv[++i];
            set.perTypeDirs = arg[1] == 'd';
        }
        else if (!strcmp(arg, "-c"))
        {
            if (!hasValue)
            {
                fprintf(stderr, "Expected path for -c\n");
                return finish(1);
            }
            // Kept as static reader state rather than in Settings; 4 selects RGBA and every other
            // value RGB.
            MI_ParmReader::setDefaultColorSize(atoi(argv[++i]) == 4 ? 4 : 3);
        }
        else if (!strcmp(arg, "-g"))
            set.pageSize = hasValue ? pageSize(argv[++i]) : (set.pageSize < 1 ? 0 : set.pageSize);
        else if (!strcmp(arg, "-l"))
        {
            if (!hasValue)
            {
                fprintf(stderr, "Expected OTL file for -l option\n");
                return finish(1);
            }
            set.library = libraryFor(argv[++i]);
        }
        else
            convert(set, arg);
    }
    return finish(0);
}
