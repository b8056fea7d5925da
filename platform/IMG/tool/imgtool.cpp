// imgtool: shows what the image library sees in image files and converts
// between formats, through the built-in formats and the plug-ins found
// along the image plug-in path.
//
//   imgtool info <file>...
//   imgtool convert [-t type] [-o token=value]... <input> <output>
//   imgtool formats

#include "IMG_File.h"
#include "IMG_FileOption.h"
#include "IMG_FileOptionList.h"
#include "IMG_FileParms.h"
#include "IMG_Format.h"
#include "IMG_Plane.h"
#include "IMG_FileTag.h"
#include "IMG_FileTagList.h"
#include "IMG_Stat.h"
#include "UT_Exit.h"
#include "UT_FileReplacer.h"
#include "UT_IFStream.h"
#include "UT_String.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Prints what the image library knows about files and formats, and copies a picture row by row
// from one file to another. The main function picks the command, and each command returns the exit
// status: 0 for success, 1 for a failure. Listings go to standard output and are checked for write
// errors at the end, while reasons for failure go to standard error. A conversion reads its whole
// command line and checks the options before it opens a file. When the library refuses a file
// without a reason, openFailure and createFailure look at the path again to find one.
int
usage(FILE *to = stderr)
{
    std::fprintf(to,
                 "Usage: imgtool info <file>...\n"
                 "       imgtool convert [-t uchar|ushort|uint|half|float] "
                 "[-o token=value]... <input> <output>\n"
                 "       imgtool formats\n");
    // Printing to standard output means that help was asked for, which is a success; on standard
    // error the usage follows a mistake. Callers return this value as their exit status.
    return to == stderr ? 1 : 0;
}

// Why IMG_File::open refused a file, for the message that names it.
std::string
openFailure(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return std::strerror(errno);
    // On Linux fopen can open a directory for reading, so the test below would not catch this
    // case.
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    // Opening the file finds what stat does not show, such as a missing read permission.
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return std::strerror(errno);
    std::fclose(f);
    UT_IFStream is;
    const IMG_Format *format = nullptr;
    // The content is tried before the name, so a picture with a wrong extension is still reported
    // under its real format. The name helps when the content is not recognised, as with a damaged
    // file.
    if (is.open(path, UT_ISTREAM_BINARY))
        format = IMG_Format::findFormatSeekable(is);
    if (!format)
        format = IMG_Format::findFormat(path);
    if (!format)
        return "not an image file of a known format";
    return std::string("not a readable ") + format->getFormatName() + " file";
}

// Why IMG_File::create refused a file name.
std::string
createFailure(const char *path)
{
    const IMG_Format *format = IMG_Format::findFormat(path);
    if (!format)
    {
        const char *dot = std::strrchr(path, '.');
        const char *slash = std::strrchr(path, '/');
        // A dot before the last slash belongs to a directory: in /tmp/v1.2/out the last dot is in
        // v1.2 and the file has no extension.
        if (!dot || (slash && dot < slash))
            return "no image format for a name without an extension";
        return std::string("no image format for the extension ") + dot;
    }
    // The name has a format, so the cause may be the directory or the disk. The probe opens the
    // same output again just to get the error number; if that works, what remains is that the
    // format refused the image.
    UT_FileReplacer probe;
    if (!probe.open(path))
        return std::strerror(probe.getErrno());
    return std::string("the ") + format->getFormatName() + " format cannot write this image";
}

void
cannotOpen(const char *path)
{
    std::fprintf(stderr, "imgtool: cannot open %s: %s\n", path, openFailure(path).c_str());
}

int
info(int argc, char **argv)
{
    if (argc < 1)
        return usage();
    int status = 0;
    for (int a = 0; a < argc; ++a)
    {
        IMG_File *file = IMG_File::open(argv[a]);
        if (!file)
        {
            // A file that cannot be opened does not stop the listing. The others are still shown,
            // and the final status is 1.
            cannotOpen(argv[a]);
            status = 1;
            continue;
        }
        const IMG_Stat &stat = file->getStat();
        const IMG_Format *fmt = file->getFormat();
        std::printf("%s\n", argv[a]);
        std::printf("  Format:      %s", fmt->getFormatName());
        if (fmt->getFormatLocation())
            std::printf(" (%s)", fmt->getFormatLocation());
        std::printf("\n  Resolution:  %u x %u\n", stat.getXres(), stat.getYres());
        int x1, y1, x2, y2;
        stat.getDataWindow(x1, y1, x2, y2);
        // Files without a data window of their own get no such line, although the call above is
        // made for them too.
        if (stat.hasDataWindow())
            std::printf("  Data window: %d %d %d %d\n", x1, y1, x2, y2);
        std::printf("  Aspect:      %g\n", double(stat.getAspectRatio()));
        std::printf("  Planes:      %d\n", stat.getNumPlanes());
        for (int i = 0; i < stat.getNumPlanes(); ++i)
        {
            const IMG_Plane *p = stat.getPlane(i);
            std::printf("    %-12s %-6s %d", p->getName(),
                        IMGdataTypeName(p->getDataType()), p->getComponentCount());
            // Components without a name are passed over, so a plane of one unnamed component
            // prints just its count, while a colour plane prints 3 r g b.
            for (int c = 0; c < p->getComponentCount(); ++c)
                if (p->getComponentName(c))
                    std::printf(" %s", p->getComponentName(c));
            std::printf("\n");
        }
        UT_String extra;
        file->getAdditionalInfo(extra);
        if (extra.isstring())
            std::printf("  %s\n", extra.buffer());
        // This function owns the file that open returned, so it must be deleted before the next
        // round.
        file->close();
        delete file;
    }
    return status;
}

// Compares with the library's own type names, so -t takes the same words that info prints. The
// match is exact, including case, and type is left unset when the result is false.
bool
parseType(const char *text, IMG_DataType &type)
{
    static const IMG_DataType types[] = {IMG_UCHAR, IMG_USHORT, IMG_UINT,
                                         IMG_HALF, IMG_FLOAT};
    for (IMG_DataType t : types)
        if (!std::strcmp(text, IMGdataTypeName(t)))
        {
            type = t;
            return true;
        }
    return false;
}

// A refused command line: the reason, then the usage.
int
refuse(const std::string &reason)
{
    std::fprintf(stderr, "imgtool: %s\n", reason.c_str());
    return usage();
}

// Every -o token must be an option of the output's format and its value
// one the option takes.
bool
checkOptions(const char *output, const std::vector<std::pair<std::string, std::string>> &options)
{
    // With no options there is nothing to check. An output name of unknown format is then left for
    // create to refuse, with the reason from createFailure.
    if (options.empty())
        return true;
    const IMG_Format *format = IMG_Format::findFormat(output);
    if (!format)
    {
        std::fprintf(stderr, "imgtool: %s: not a file name of a known image format\n", output);
        return false;
    }
    const IMG_FileOptionList *list = format->getOptions();
    for (const auto &o : options)
    {
        // A format may have no option list at all; each token then counts as unknown.
        const IMG_FileOption *opt = list ? list->findOption(o.first.c_str()) : nullptr;
        if (!opt)
        {
            std::fprintf(stderr, "imgtool: the %s format has no option %s\n",
                         format->getFormatName(), o.first.c_str());
            return false;
        }
        if (!opt->isValid(o.second.c_str()))
        {
            std::string menu;
            // Builds the list of choices for the message: the first gets an opening bracket and
            // the later ones a bar, as in (none|rle|zips). An option without a menu leaves the
            // text empty, and no brackets are printed.
            for (int i = 0; i < opt->getMenu().entries(); ++i)
                menu += std::string(i ? "|" : " (") + opt->getMenu().getTag(i)->getToken();
            if (!menu.empty())
                menu += ")";
            std::fprintf(stderr, "imgtool: bad value %s for option %s of the %s format%s\n",
                         o.second.c_str(), o.first.c_str(), format->getFormatName(),
                         menu.c_str());
            return false;
        }
    }
    return true;
}

int
convert(int argc, char **argv)
{
    IMG_FileParms readParms, writeParms;
    std::vector<const char *> names;
    std::vector<std::pair<std::string, std::string>> options;
    for (int a = 0; a < argc; ++a)
    {
        // True when another argument follows. A last -t or -o fails the first two tests below and
        // reaches the one that reports the missing value.
        const bool value = a + 1 < argc;
        if (!std::strcmp(argv[a], "-t") && value)
        {
            IMG_DataType type;
            // The increment steps over the value, so that the loop does not take it for a file
            // name. The message then names argv[a], which is already the value.
            if (!parseType(argv[++a], type))
                return refuse(std::string("unknown data type ") + argv[a]);
            readParms.setDataType(type);
        }
        else if (!std::strcmp(argv[a], "-o") && value)
        {
            const char *pair = argv[++a];
            // The split is at the first equals sign, so comment=a=b gives the token comment and
            // the value a=b. An empty token, as in =x, is refused, while an empty value is passed
            // on to checkOptions.
            const char *eq = std::strchr(pair, '=');
            if (!eq || eq == pair)
                return refuse(std::string("option ") + pair + " is not token=value");
            options.emplace_back(std::string(pair, size_t(eq - pair)), eq + 1);
        }
        else if (!std::strcmp(argv[a], "-t") || !std::strcmp(argv[a], "-o"))
            return refuse(std::string("missing value after ") + argv[a]);
        else if (argv[a][0] == '-' && argv[a][1])
            return refuse(std::string("unknown option ") + argv[a]);
        else
            names.push_back(argv[a]);
    }
    if (names.size() != 2)
        return usage();
    // This must come before the files are opened, so that a mistyped option cannot touch an
    // existing output.
    if (!checkOptions(names[1], options))
        return 1;
    for (const auto &o : options)
        writeParms.setOption(o.first.c_str(), o.second.c_str());
    // The type from -t goes to the reader, and the output is created from the reader's
    // description. Both sides then share one row layout, and the loop below can pass the bytes on
    // unchanged.
    IMG_File *in = IMG_File::open(names[0], &readParms);
    if (!in)
    {
        cannotOpen(names[0]);
        return 1;
    }
    // The input's comment is carried over unless -o comment=... was given. It is added after
    // checkOptions has run, so it does not make the conversion fail for a format without such an
    // option.
    if (in->getOption("comment") && !writeParms.getOption("comment"))
        writeParms.setOption("comment", in->getOption("comment"));
    const IMG_Stat &stat = in->getStat();
    // The library writes the image beside the output and replaces it only
    // when complete.
    IMG_File *out = IMG_File::create(names[1], stat, &writeParms);
    if (!out)
    {
        std::fprintf(stderr, "imgtool: cannot create %s: %s\n", names[1],
                     createFailure(names[1]).c_str());
        // The input is already open at this point and has to be released on this way out too.
        delete in;
        return 1;
    }
    bool ok = true;
    size_t rowBytes = size_t(stat.bytesPerScanline());
    // calloc may return null for a size of 0, which would look like a lack of memory, so at least
    // one byte is asked for.
    unsigned char *row = static_cast<unsigned char *>(std::calloc(rowBytes ? rowBytes : 1, 1));
    if (!row)
        ok = false;
    // Rows are counted from 0 within the data window, not within the full picture: a window from 5
    // to 12 is copied as rows 0 to 7. The first failure ends the loop.
    for (unsigned y = 0; ok && y < stat.getDataHeight(); ++y)
    {
        if (!in->readIntoBuffer(int(y), row))
        {
            std::fprintf(stderr, "imgtool: cannot read scanline %u of %s\n", y, names[0]);
            ok = false;
        }
        else if (!out->write(int(y), row))
        {
            std::fprintf(stderr, "imgtool: cannot write scanline %u of %s\n", y, names[1]);
            ok = false;
        }
    }
    std::free(row);
    // An output that could not be filled is given up, not padded out.
    if (!ok)
        out->abortWrite();
    else if (!out->close())
    {
        // Closing is where the finished image takes the output's place, so it can fail even after
        // every row was written. The message is fetched while out still exists.
        std::fprintf(stderr, "imgtool: cannot finish %s: %s\n", names[1],
                     out->getErrorMessage());
        ok = false;
    }
    // Success and failure in the loop both come through here, so the two files are released once
    // in either case.
    in->close();
    delete out;
    delete in;
    return ok ? 0 : 1;
}

int
formats()
{
    for (int i = 0; i < IMG_Format::getNFormats(); ++i)
    {
        const IMG_Format *f = IMG_Format::getFormat(i);
        std::printf("%-10s %s", f->getFormatName(), f->getFormatDescription());
        if (f->getFormatLocation())
            std::printf(" (%s)", f->getFormatLocation());
        std::printf("\n");
        const IMG_FileOptionList *options = f->getOptions();
        // The test of options covers formats that have no option list; they print their own line
        // and nothing below it.
        for (int o = 0; options && o < options->entries(); ++o)
        {
            const IMG_FileOption *opt = options->getOption(o);
            // A missing default is printed as an empty string, because passing null for %s is
            // undefined.
            std::printf("    -o %s=...  %s (default \"%s\")\n", opt->getToken(),
                        opt->getLabel(), opt->getDefault() ? opt->getDefault() : "");
        }
    }
    return 0;
}
} // namespace

int
main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    // Help is recognised only as the sole argument; with more after it, -h is reported as an
    // unknown command.
    if (argc == 2 && (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")))
        return UT_Exit::checkStandardOutput("imgtool", usage(stdout));
    // Printed text may wait in a buffer, so a full disk can show up as late as the last flush. The
    // check therefore runs after the command and takes its status. The command gets the arguments
    // that follow its own name.
    if (!std::strcmp(argv[1], "info"))
        return UT_Exit::checkStandardOutput("imgtool", info(argc - 2, argv + 2));
    // A conversion prints nothing to standard output, so its status is returned without that
    // check.
    if (!std::strcmp(argv[1], "convert"))
        return convert(argc - 2, argv + 2);
    // The operand count is tested first, so a refused call prints no listing.
    if (!std::strcmp(argv[1], "formats"))
        return argc == 2 ? UT_Exit::checkStandardOutput("imgtool", formats())
                         : refuse(std::string("formats takes no operands"));
    return refuse(std::string("unknown command ") + argv[1]);
}
