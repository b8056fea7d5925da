// "Tivromenu" files: the lines of a menu file read into entries (label,
// script taken from the file's directory, hotkey symbol), and each
// entry's key given to the hotkey manager and pressed.

#include "TIVRO_Commands.h"
#include "UI_HotkeyManager.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string theFile;
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (theFile.empty())
    {
        char dir[] = "/tmp/fuzz-tivromenu-XXXXXX";
        if (!::mkdtemp(dir))
            ::abort();
        theFile = std::string(dir) + "/Tivromenu";
    }
    FILE *f = std::fopen(theFile.c_str(), "wb");
    if (!f)
        ::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        ::abort();
    std::fclose(f);
    std::vector<TIVRO_Commands::MenuEntry> entries;
    TIVRO_Commands::readMenuFile(theFile.c_str(), entries);
    UI_HotkeyManager &keys = UI_HotkeyManager::getInstance();
    for (const TIVRO_Commands::MenuEntry &e : entries)
    {
        // Every entry's symbol is its key's; its script is absolute.
        if (e.myHotkey != "tivro.menu." + e.myKey)
            ::abort();
        if (!e.myScript.empty() && e.myScript[0] != '/')
            ::abort();
        // An empty key (a quoted empty word) gets no hotkey.
        if (keys.addCustomMenuHotkey(e.myHotkey.c_str(), e.myKey.c_str()) == e.myKey.empty())
            ::abort();
        if (e.myKey.empty())
            continue;
        const std::string key = UI_HotkeyManager::normalizeKey(e.myKey);
        if (UI_HotkeyManager::normalizeKey(key) != key || keys.findCustomSymbol(e.myKey) != e.myHotkey)
            ::abort();
        // No item is bound to fuzzed symbols: pressing runs nothing.
        if (keys.handleKey(e.myKey))
            ::abort();
    }
    return 0;
}
