/*
 * Keeps three fixed arrays of recalled lines, each slot owning a text and a mask record, and moves
 * the texts to and from a file. Entering a line goes through replace, which makes room by freeing
 * a slot, shifts newer entries and puts the copy in slot 0, so lower slots are newer. Loading
 * clears everything first, and masks are not written, so they last at most until the next load.
 */
#include "SPY_History.h"

#include "UT_FileReplacer.h"

#include "SPY_Memory.h"
#include "SPY_PickMask.h"

#include <UT_IStream.h>
#include <UT_WorkBuffer.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SPY_History::SPY_History()
{
    for (int l = 0; l < LISTS; l++)
        for (int s = 0; s < SLOTS; s++)
            myLists[l][s] = Entry{nullptr, nullptr};
}

SPY_History::~SPY_History() { clear(); }

void
SPY_History::freeSlot(int list, int slot)
{
    // The indexes are not checked here. Both pointers are nulled after freeing, so a slot can be
    // freed again.
    Entry &e = myLists[list][slot];
    SPY_Memory::release(e.text);
    delete e.mask;
    e.text = nullptr;
    e.mask = nullptr;
}

void
SPY_History::clear()
{
    for (int l = 0; l < LISTS; l++)
        for (int s = 0; s < SLOTS; s++)
            freeSlot(l, s);
}

int
SPY_History::find(int list, const char *text) const
{
    if (list < 0 || list >= LISTS || !text)
        return -1;
    for (int s = 0; s < SLOTS; s++)
        if (myLists[list][s].text && ::strcmp(myLists[list][s].text, text) == 0)
            return s;
    return -1;
}

const char *
SPY_History::text(int list, int slot) const
{
    if (list < 0 || list >= LISTS || slot < 0 || slot >= SLOTS)
        return nullptr;
    return myLists[list][slot].text;
}

void
SPY_History::setText(int list, int slot, const char *text)
{
    if (list < 0 || list >= LISTS || slot < 0 || slot >= SLOTS)
        return;
    Entry &e = myLists[list][slot];
    // Copied before the old text is released, so text may point at this slot's own string.
    char *copy = text ? SPY_Memory::duplicate(text, "history") : nullptr;
    SPY_Memory::release(e.text);
    e.text = copy;
}

SPY_PickMask *
SPY_History::mask(int list, int slot) const
{
    if (list < 0 || list >= LISTS || slot < 0 || slot >= SLOTS)
        return nullptr;
    return myLists[list][slot].mask;
}

void
SPY_History::setMask(int list, int slot, SPY_PickMask *mask)
{
    if (list < 0 || list >= LISTS || slot < 0 || slot >= SLOTS)
    {
        // The record was handed over with the call, so it is freed even when no slot takes it.
        delete mask;
        return;
    }
    Entry &e = myLists[list][slot];
    if (e.mask != mask)
        delete e.mask;
    e.mask = mask;
}

int
SPY_History::used(int list) const
{
    int n = 0;
    for (int s = 0; s < SLOTS; s++)
        if (myLists[list][s].text)
            n++;
    return n;
}

// Frees the first slot holding text and closes the gap from the front,
// which frees slot 0.
bool
SPY_History::removeText(int list, const char *text)
{
    int s = find(list, text);
    if (s < 0)
        return false;
    freeSlot(list, s);
    // With a hit in slot 3, slots 2, 1 and 0 move to 3, 2 and 1. The pointers move with them, so
    // slot 0 is reset without freeing.
    for (int i = s; i > 0; i--)
        myLists[list][i] = myLists[list][i - 1];
    myLists[list][0] = Entry{nullptr, nullptr};
    return true;
}

void
SPY_History::replace(int list, const char *newText, const char *oldText)
{
    if (list < 0 || list >= LISTS || !newText || !*newText)
        return;
    bool freed = false;
    bool differs = false;
    if (oldText && *oldText)
    {
        freed = removeText(list, oldText);
        differs = ::strcmp(newText, oldText) != 0;
    }
    if (!differs && removeText(list, newText))
        freed = true;
    // When nothing was removed, the oldest entry in the last slot gives way and the others move up
    // by one index; otherwise slot 0 is already empty.
    if (!freed)
    {
        freeSlot(list, SLOTS - 1);
        for (int i = SLOTS - 1; i > 0; i--)
            myLists[list][i] = myLists[list][i - 1];
        myLists[list][0] = Entry{nullptr, nullptr};
    }
    // newText must not come from text() of this list: its slot may already have been released
    // above.
    myLists[list][0].text = SPY_Memory::duplicate(newText, "history");
}

void
SPY_History::load(UT_IStream &is)
{
    clear();
    int next[LISTS] = {0, 0, 0};
    UT_WorkBuffer line;
    while (is.getLine(line))
    {
        const char *t = line.buffer();
        int list;
        switch (t[0])
        {
        case 'P': list = JUMP; break;
        case 'C': list = UNIX; break;
        case 'I': list = SPY; break;
        default: continue;
        }
        // Entries fill the slots in file order, newest first as save writes them; lines past the
        // 35th of a list are skipped.
        if (!t[1] || next[list] >= SLOTS)
            continue;
        myLists[list][next[list]++].text = SPY_Memory::duplicate(t + 1, "history");
    }
}

bool
SPY_History::load(const char *path)
{
    clear();
    FILE *fp = ::fopen(path, "r");
    // Any failure to open, not just a missing file, gives empty lists.
    if (!fp)
        return true;
    UT_IStream is(fp, UT_ISTREAM_ASCII);
    load(is);
    ::fclose(fp);
    return true;
}

bool
SPY_History::save(const char *path) const
{
    // Replaced only by a history written whole; a new one is the user's own.
    UT_FileReplacer out;
    out.setNewFileMode(0600);
    if (!out.open(path))
    {
        // Hands the replacer's error number to the caller through errno.
        errno = out.getErrno();
        return false;
    }
    FILE *fp = out.getFile();
    static const char letters[LISTS] = {'P', 'C', 'I'};
    for (int l = 0; fp && l < LISTS; l++)
        for (int s = 0; s < SLOTS && !::ferror(fp); s++)
        {
            const char *t = myLists[l][s].text;
            if (!t)
                continue;
            // a line break inside an entry would split it on reading
            std::string one = t;
            for (char &c : one)
                if (c == '\n' || c == '\r')
                    c = ' ';
            ::fprintf(fp, "%c%s\n", letters[l], one.c_str());
        }
    if (out.commit())
        return true;
    errno = out.getErrno();
    return false;
}
