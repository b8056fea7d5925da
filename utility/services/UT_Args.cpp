/*
 * Holds a program's words, strips leading options from them and can write them back as a shell
 * command line. Stripping parses the option string into a value count per letter, walks the words
 * while they are known options, records marks and values by letter, then shifts the remaining
 * words down behind the program name. Marks and values hold indexes and borrowed pointers, so the
 * caller's strings must outlive the object. Rebuilding reads those records, which is why a line
 * made after stripping can still contain the options.
 */
#include "UT_Args.h"

#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cstdio>
#include <cstring>

namespace
{

// Characters a word may hold and still be written bare to a shell.
bool
isShellSafe(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' ||
           c == '/' || c == ':' || c == ',' || c == '+' || c == '@' ||
           c == '%';
}

bool
needsQuoting(const char *word)
{
    // An empty word must be written as '' or the shell would drop it.
    if (!*word)
        return true;
    for (const char *p = word; *p; ++p)
        if (!isShellSafe((unsigned char)*p))
            return true;
    return false;
}

// Appends one word, single-quoted when a shell would change it; a single
// quote inside becomes '\'' (close, escaped quote, reopen).
void
appendWord(UT_WorkBuffer &out, const char *word, bool &any)
{
    // A locked buffer is left untouched, and any is not changed either.
    if (out.isLocked())
        return;
    if (!word)
        word = "";
    if (any)
        out.append(' ');
    any = true;
    if (!needsQuoting(word))
    {
        out.append(word);
        return;
    }
    out.append('\'');
    const char *start = word;
    // Copies the runs between quotes, so it's comes out as 'it'\''s'.
    for (const char *p = word; *p; ++p)
    {
        if (*p != '\'')
            continue;
        out.append(start, (int)(p - start));
        out.append("'\\''", 4);
        start = p + 1;
    }
    out.append(start);
    out.append('\'');
}

} // namespace

UT_Args::UT_Args() : myArgc(0)
{
    clearOptions();
}

UT_Args::~UT_Args()
{
}

void
UT_Args::clearOptions()
{
    ::memset(myMarks, 0, sizeof(myMarks));
    ::memset(myValues, 0, sizeof(myValues));
}

void
UT_Args::initialize(int argc, const char *const argv[])
{
    myArgv.setArg(0, nullptr);
    myArgc = argc > 0 ? argc : 0;
    if (!argv)
        return;
    for (int i = 0; i < myArgc; ++i)
        myArgv.setArg(i, argv[i]);
}

void
UT_Args::appendArg(const char *word)
{
    myArgc++;
    myArgv.setArg(myArgv.entries(), word);
}

void
UT_Args::setArg(int index, const char *word)
{
    if (index < 0)
        return;
    myArgv.setArg(index, word);
    myArgc = myArgv.entries();
}

void
UT_Args::stripOptions(const char *options)
{
    clearOptions();
    if (!options || myArgc <= 1)
        return;

    // Values per letter, -1 for letters the option string does not name.
    // The first mention of a letter counts.
    int8 nvalues[MAX_LETTERS];
    ::memset(nvalues, -1, sizeof(nvalues));
    // "ab:c::" gives a 0, b 1 and c 2 values.
    for (const char *s = options; *s;)
    {
        const unsigned char c = (unsigned char)*s++;
        int n = 0;
        while (*s == ':')
        {
            n++;
            s++;
        }
        // A leading ':' belongs to no letter, and a count already set wins over a later mention.
        if (c == ':' || c >= MAX_LETTERS || nvalues[c] >= 0)
            continue;
        // Capped because each letter has MAX_VALUES slots; "x::::::" asks for 4.
        nvalues[c] = (int8)(n < MAX_VALUES ? n : MAX_VALUES);
    }

    const int argc = myArgv.entries() < myArgc ? myArgv.entries() : myArgc;
    int i = 1;
    while (i < argc)
    {
        const char *arg = myArgv.getArg(i);
        if (!arg || arg[0] != '-' || arg[1] == '\0')
            break; // a lone "-" stays as the first argument
        // "--" is consumed itself and ends the options, so later words starting with '-' stay
        // arguments.
        if (arg[1] == '-' && arg[2] == '\0')
        {
            i++;
            break;
        }

        bool stop = false;
        int next = i + 1;
        for (const char *p = arg + 1; *p; ++p)
        {
            const unsigned char c = (unsigned char)*p;
            if (c >= MAX_LETTERS || nvalues[c] < 0)
            {
                stop = true;
                break;
            }
            // Scanning starts at index 1, so a mark is never 0 and can double as the "given" flag.
            // A repeated letter replaces the earlier mark and values.
            myMarks[c] = i;
            const char **values = myValues[c];
            for (int k = 0; k < MAX_VALUES; ++k)
                values[k] = nullptr;
            const int n = nvalues[c];
            // A letter without values lets the scan go on in the same word, so "-ab" can hold two
            // options.
            if (n == 0)
                continue;
            int k = 0;
            // Text right after the letter is its first value: "-bfile" and "-b file" record the
            // same thing.
            if (p[1])
                values[k++] = p + 1;
            while (k < n)
            {
                // A value is missing: the letter counts as not given, the count becomes -1 and the
                // words are not shifted.
                if (next >= argc)
                {
                    myMarks[c] = 0;
                    for (int v = 0; v < MAX_VALUES; ++v)
                        values[v] = nullptr;
                    myArgc = -1;
                    return;
                }
                values[k++] = myArgv.getArg(next++);
            }
            break;
        }
        // The index has not moved past this word, so it stays as the first argument.
        if (stop)
            break;
        i = next;
    }

    if (i <= 1)
        return;
    int out = 1;
    // The target index is below the source index, so no word is overwritten before it has been
    // moved.
    for (int j = i; j < argc; ++j)
        myArgv.setArg(out++, myArgv.getArg(j));
    myArgv.setArg(out, nullptr);
    myArgc = out;
}

bool
UT_Args::fillCommandLine(UT_WorkBuffer &out, int first, bool options) const
{
    const int argc = myArgv.entries();
    bool any;
    if (first <= 0 && argc > 0)
    {
        out.clear();
        const char *prog = myArgv.getArg(0);
        out.append(prog ? prog : "");
        any = true;
        first = 1;
    }
    else
    {
        any = !out.isEmpty();
        if (first < 0)
            first = 0;
    }

    if (options)
    {
        char flag[3] = {'-', '\0', '\0'};
        // Options come out in character-code order, not in the order given, and each value is its
        // own word: "-bfile" is rebuilt as "-b file".
        for (int c = 1; c < MAX_LETTERS; ++c)
        {
            if (!myMarks[c])
                continue;
            flag[1] = (char)c;
            appendWord(out, flag, any);
            for (int k = 0; k < MAX_VALUES && myValues[c][k]; ++k)
                appendWord(out, myValues[c][k], any);
        }
    }

    for (int i = first; i < argc; ++i)
        appendWord(out, myArgv.getArg(i), any);
    return true;
}

bool
UT_Args::fillCommandLine(UT_String &out, int first) const
{
    UT_WorkBuffer buf;
    fillCommandLine(buf, first, true);
    buf.copyIntoString(out);
    return true;
}

void
UT_Args::printOptions() const
{
    for (int c = 1; c < MAX_LETTERS; ++c)
    {
        if (!myMarks[c])
            continue;
        const char *value = myValues[c][0];
        std::printf("%c=%s\n", c, value ? value : "");
    }
}
