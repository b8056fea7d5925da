/*
 * Fills a palette from its text in a single forward pass, with one flag that tells keyword lines
 * from verbatim extra text. A repeated keyword replaces the earlier value, while extra blocks add
 * up.
 */
#include "THUMB_Palette.h"

#include "UT_IStream.h"
#include "UT_WorkArgs.h"

#include <cstring>

void
THUMB_Palette::read(UT_IStream &is)
{
    UT_WorkBuffer line;
    bool inExtra = false;
    while (is.getLine(line, '\n'))
    {
        // Words are taken from the line without its end: a quote left open
        // does not reach into the next line.
        UT_String text(line.buffer(), 1);
        // Extra text keeps its line ends, so the newline that getLine removed is put back.
        line.append('\n');
        if (inExtra)
        {
            if (!::strncmp(line.buffer(), "EndIfdExtra", 11))
                inExtra = false;
            else
                myExtra.append(line.buffer());
            continue;
        }
        // Comes after the extra-text branch, so # lines inside a block are kept.
        if (line(0) == '#')
            continue;
        UT_WorkArgs words;
        int n = text.parseInPlace(words);
        if (n < 1)
            continue;
        const char *key = words[0];
        if (!::strcmp(key, "ShopData"))
            break;
        if (!::strcmp(key, "BeginIfdExtra"))
        {
            inExtra = true;
            continue;
        }
        // A keyword with no value or with several is passed over.
        if (n != 2)
            continue;
        if (!::strcmp(key, "ShaderType"))
            myShaderType.harden(words[1]);
        else if (!::strcmp(key, "VSolvik"))
            myEntries[ENTRY_VSOLVIK].harden(words[1]);
        else if (!::strcmp(key, "RIB"))
            myEntries[ENTRY_RIB].harden(words[1]);
        else if (!::strcmp(key, "MI"))
            myEntries[ENTRY_MI].harden(words[1]);
    }
}
