// igesout: converts between IGES files and geometry files, either way.

#include "IGES_File.h"

#include "GU_Detail.h"
#include "UT_String.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace
{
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

int
usage(const char *prog)
{
    std::fprintf(stderr, "Usages: \n");
    std::fprintf(stderr, "   %s [-r] [-c] [-v] infile.{igs,iges} outfile.[b]geo\n", prog);
    std::fprintf(stderr, "   %s [-r] [-c] [-v] infile.[b]geo outfile.{igs,iges}\n", prog);
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "Options:\n");
    std::fprintf(stderr, "    -r\t\tReverse direction of trim loops \n");
    std::fprintf(stderr, "    -c\t\tRead/Write colors\n");
    std::fprintf(stderr, "    -v\t\tVerbose output\n");
    return 1;
}
} // namespace

int
main(int argc, char *argv[])
{
    if (argc < 3)
        return usage(argv[0]);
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
        return 1;
    }
    int status = 0;
    if (in_iges)
    {
        IGES_File *file = new IGES_File(in);
        file->setReverseLoops(reverse);
        file->setIgnoreColors(!colors);
        file->setVerbose(verbose);
        if (file->read() != 0)
        {
            std::fprintf(stderr, "Unable to load from %s\n", in);
            delete file;
            return 1;
        }
        GU_Detail *gdp = file->getDetail();
        if (!gdp || gdp->save(out, 0) != 0)
        {
            std::fprintf(stderr, "Unable to save into %s\n", out);
            status = 1;
        }
        delete file;
        return status;
    }
    GU_Detail *gdp = new GU_Detail;
    if (gdp->load(in) != 0)
    {
        std::fprintf(stderr, "Unable to load from %s\n", in);
        delete gdp;
        return 1;
    }
    IGES_File *file = new IGES_File(out);
    file->setReverseLoops(reverse);
    file->setIgnoreColors(!colors);
    file->setVerbose(verbose);
    if (file->write(gdp) != 0)
    {
        std::fprintf(stderr, "Unable to save into %s\n", out);
        status = 1;
    }
    delete file;
    delete gdp;
    return status;
}
