/*
 * Finds image plug-in libraries, checks each one's version and entry points, and lets it register
 * its formats. loadPlugins gathers files from the search path, then the install folder and, when
 * compiled in, the build folder, and hands the first file of each name to loadPlugin. While a
 * plug-in's newIMGFormat runs, theLoading holds its path for the IMG_Format constructor to record.
 * A file that fails leaves a warning and the loop goes on.
 */
#include "IMG_PluginLoader.h"

#include "IMG_Format.h"
#include "UT_DSO.h"
#include "UT_EnvControl.h"
#include "UT_InstallData.h"
#include "UT_ErrorManager.h"
#include "UT_PathSearch.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_WorkBuffer.h"

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char *theLoading = nullptr;
bool theLoaded = false;

UT_StringArray &
loadedList()
{
    static UT_StringArray *theList = new UT_StringArray;
    return *theList;
}

const char *
baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The .so files of one folder, in name order.
void
folderPlugins(const char *dir, UT_StringArray &out)
{
    DIR *d = ::opendir(dir);
    if (!d)
        return;
    std::vector<std::string> names;
    while (const struct dirent *e = ::readdir(d))
    {
        const size_t n = std::strlen(e->d_name);
        // The length test comes first so that n - 3 cannot wrap below zero; it also drops a file
        // named just ".so".
        if (n > 3 && !std::strcmp(e->d_name + n - 3, ".so"))
            names.push_back(e->d_name);
    }
    ::closedir(d);
    // readdir promises no order. Sorting fixes the load order, and with it which format registers
    // last and wins by default.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names)
        out.append((std::string(dir) + "/" + n).c_str());
}

void
warn(const char *path, const char *why)
{
    UT_WorkBuffer msg;
    msg.sprintf("Image plug-in %s: %s", path, why);
    UTaddCommonWarning(UT_CE_MESSAGE, msg.buffer());
}
} // namespace

const char *
IMG_PluginLoader::getLoadingFile()
{
    return theLoading;
}

const UT_StringArray &
IMG_PluginLoader::getLoadedPlugins()
{
    return loadedList();
}

bool
IMG_PluginLoader::loadPlugin(const char *path)
{
    void *handle = UT_DSO::loadLibrary(path);
    if (!handle)
    {
        warn(path, UT_DSO::getLastError());
        return false;
    }
    typedef void (*VersionFunc)(const char **);
    typedef void (*NewFormatFunc)();
    VersionFunc version = reinterpret_cast<VersionFunc>(
        UT_DSO::findSymbol(handle, "CorvaneDSOVersion"));
    NewFormatFunc create = reinterpret_cast<NewFormatFunc>(
        UT_DSO::findSymbol(handle, "newIMGFormat"));
    if (!version || !create)
    {
        warn(path, "no CorvaneDSOVersion or newIMGFormat");
        UT_DSO::closeLibrary(handle);
        return false;
    }
    const char *text = nullptr;
    version(&text);
    // The text must match exactly, and before newIMGFormat runs, since that call builds objects
    // that depend on this program's class layout.
    if (!text || std::strcmp(text, getVersion()))
    {
        warn(path, "built for another version");
        UT_DSO::closeLibrary(handle);
        return false;
    }
    // Saved and restored rather than cleared, so a load nested inside another puts the outer path
    // back.
    const char *previous = theLoading;
    theLoading = path;
    create();
    theLoading = previous;
    // The library stays open from here on, because the registered formats run code that lives in
    // it.
    loadedList().append(path);
    return true;
}

int
IMG_PluginLoader::loadPlugins()
{
    if (theLoaded)
        return 0;
    theLoaded = true;
    if (UT_EnvControl::getInt(ENV_CORVANE_DISABLE_IMAGE_DSO))
        return 0;
    const UT_PathSearch *path = UT_PathSearch::getInstance(UT_IMAGE_DSO_PATH);
    // This count also registers the built-ins if nothing has yet, so they are not counted as
    // added. The nested loadPlugins call returns at once because theLoaded is already set.
    int before = IMG_Format::getNFormats();
    UT_StringArray files;
    if (path)
        path->matchAllFiles(".so", true, files);
    // After the path, the plug-ins installed with the program.
    UT_WorkBuffer installed;
    if (UT_InstallData::findDir("lib/corvane/dso/fb", installed))
        folderPlugins(installed.buffer(), files);
#ifdef IMG_BUILTIN_PLUGIN_DIR
    // Then the folder the build put its own plug-ins in: a
    // fresh build finds them without any setting.
    folderPlugins(IMG_BUILTIN_PLUGIN_DIR, files);
#endif
    UT_StringArray names;
    for (int i = 0; i < files.entries(); ++i)
    {
        const char *name = baseName(files(i).buffer());
        if (names.find(name) >= 0)
            continue;
        // The name is taken before the load, so a later file of the same name is not tried even
        // when this one fails.
        names.append(name);
        loadPlugin(files(i).buffer());
    }
    return IMG_Format::getNFormats() - before;
}
