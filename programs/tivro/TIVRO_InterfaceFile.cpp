/*
 * Locates an interface file by name and runs it through an AP_Interface. load calls read, which
 * calls find, and the path that was tried is handed back up so that the error message can name it.
 * The general path is searched first, so a copy there wins over the one beside the program.
 */
#include "TIVRO_InterfaceFile.h"

#include "AP_Interface.h"
#include "UI_Manager.h"
#include "UT_PathSearch.h"
#include "UT_String.h"

#include <unistd.h>

#include <cstdio>

bool
TIVRO_InterfaceFile::find(const char *name, std::string &path)
{
    UT_String found;
    if (UT_PathSearch::getInstance(UT_CORVANE_PATH)->corvaneFindFile(name, found) &&
        found.buffer())
    {
        path = found.buffer();
        return true;
    }
    // Installed beside the program (and so in the build tree).
    char self[4096];
    // readlink writes no terminating null, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0)
    {
        std::string dir(self, size_t(n));
        // A program at /opt/bin/tivro looks in /opt/bin/corvane/.
        dir = dir.substr(0, dir.rfind('/') + 1) + "corvane/" + name;
        if (::access(dir.c_str(), R_OK) == 0)
        {
            path = dir;
            return true;
        }
    }
    path = name;
    return false;
}

TIVRO_InterfaceFile::Read
TIVRO_InterfaceFile::read(AP_Interface &iface, const char *name, std::string &path)
{
    // The result is not needed: when nothing is found path is the bare name, and fopen tries that
    // relative to the working directory.
    find(name, path);
    FILE *ui = std::fopen(path.c_str(), "r");
    if (!ui)
        return UNOPENED;
    const bool parsed = iface.parseUI(path.c_str(), ui, false);
    std::fclose(ui);
    return parsed ? READ : UNPARSED;
}

bool
TIVRO_InterfaceFile::load(AP_Interface &iface, const char *name, UI_Manager *uims)
{
    std::string path;
    if (read(iface, name, path) == READ)
        return true;
    if (uims)
        uims->errorMessage(UI_Manager::ERROR, "tivro: cannot read the interface file %s",
                           path.c_str());
    return false;
}
