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
#include "IMG_Stat.h"
#include "UT_Exit.h"
#include "UT_FileReplacer.h"
#include "UT_String.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
int
usage()
{
    std::fprintf(stderr,
                 "Usage: imgtool info <file>...\n"
                 "       imgtool convert [-t uchar|ushort|uint|half|float] "
                 "[-o token=value]... <input> <output>\n"
                 "       imgtool formats\n");
    return 1;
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
            std::fprintf(stderr, "imgtool: cannot open %s\n", argv[a]);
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
        if (stat.hasDataWindow())
            std::printf("  Data window: %d %d %d %d\n", x1, y1, x2, y2);
        std::printf("  Aspect:      %g\n", double(stat.getAspectRatio()));
        std::printf("  Planes:      %d\n", stat.getNumPlanes());
        for (int i = 0; i < stat.getNumPlanes(); ++i)
        {
            const IMG_Plane *p = stat.getPlane(i);
            std::printf("    %-12s %-6s %d", p->getName(),
                        IMGdataTypeName(p->getDataType()), p->getComponentCount());
            for (int c = 0; c < p->getComponentCount(); ++c)
                if (p->getComponentName(c))
                    std::printf(" %s", p->getComponentName(c));
            std::printf("\n");
        }
        UT_String extra;
        file->getAdditionalInfo(extra);
        if (extra.isstring())
            std::printf("  %s\n", extra.buffer());
        file->close();
        delete file;
    }
    return status;
}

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

int
convert(int argc, char **argv)
{
    IMG_FileParms readParms, writeParms;
    std::vector<const char *> names;
    for (int a = 0; a < argc; ++a)
    {
        if (!std::strcmp(argv[a], "-t") && a + 1 < argc)
        {
            IMG_DataType type;
            if (!parseType(argv[++a], type))
                return usage();
            readParms.setDataType(type);
        }
        else if (!std::strcmp(argv[a], "-o") && a + 1 < argc)
        {
            UT_String pair(argv[++a], 1);
            char *eq = std::strchr(pair.hardBuffer(), '=');
            if (!eq || eq == pair.buffer())
                return usage();
            *eq = '\0';
            writeParms.setOption(pair.buffer(), eq + 1);
        }
        else if (argv[a][0] == '-' && argv[a][1])
            return usage();
        else
            names.push_back(argv[a]);
    }
    if (names.size() != 2)
        return usage();
    IMG_File *in = IMG_File::open(names[0], &readParms);
    if (!in)
    {
        std::fprintf(stderr, "imgtool: cannot open %s\n", names[0]);
        return 1;
    }
    if (in->getOption("comment") && !writeParms.getOption("comment"))
        writeParms.setOption("comment", in->getOption("comment"));
    const IMG_Stat &stat = in->getStat();
    // The image is written beside the output (same extension, so the same
    // format) and replaces it only when complete.
    UT_FileReplacer target;
    IMG_File *out = target.open(names[1])
                        ? IMG_File::create(target.getTempPath(), stat, &writeParms)
                        : nullptr;
    if (!out)
    {
        if (target.getErrno() != 0)
            std::fprintf(stderr, "imgtool: cannot create %s\n", target.getError().c_str());
        else
            std::fprintf(stderr, "imgtool: cannot create %s\n", names[1]);
        delete in;
        return 1;
    }
    bool ok = true;
    size_t rowBytes = size_t(stat.bytesPerScanline());
    unsigned char *row = static_cast<unsigned char *>(std::calloc(rowBytes ? rowBytes : 1, 1));
    if (!row)
        ok = false;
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
    if (!out->close())
    {
        if (ok)
            std::fprintf(stderr, "imgtool: cannot finish %s\n", names[1]);
        ok = false;
    }
    in->close();
    delete out;
    delete in;
    if (ok && !target.commit())
    {
        std::fprintf(stderr, "imgtool: cannot write %s\n", target.getError().c_str());
        ok = false;
    }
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
        for (int o = 0; options && o < options->entries(); ++o)
        {
            const IMG_FileOption *opt = options->getOption(o);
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
    if (!std::strcmp(argv[1], "info"))
        return UT_Exit::checkStandardOutput("imgtool", info(argc - 2, argv + 2));
    if (!std::strcmp(argv[1], "convert"))
        return convert(argc - 2, argv + 2);
    if (!std::strcmp(argv[1], "formats") && argc == 2)
        return UT_Exit::checkStandardOutput("imgtool", formats());
    return usage();
}
