/*
 * Walks an argument vector one option letter per call, keeping its place between calls in a word
 * index and a character position. A position of 1 means a fresh word, so only then are the end
 * conditions tested. Errors consume the faulty letter, so the caller can go on calling.
 */
#include "cpp_Getopt.h"

#include <cstring>
#include <unistd.h>

void
cpp_Getopt::complain(const char *prog, const char *what, int letter) const
{
    if (!myErr)
        return;
    char c = (char)letter;
    if (prog && ::write(2, prog, ::strlen(prog)) < 0)
        return;
    if (::write(2, what, ::strlen(what)) < 0 || ::write(2, &c, 1) < 0 ||
        ::write(2, "\n", 1) < 0)
        return;
}

int
cpp_Getopt::next(int argc, char *const *argv, const char *options)
{
    myArg = nullptr;
    if (myPos == 1)
    {
        if (myInd >= argc || !argv[myInd] || argv[myInd][0] != '-' ||
            argv[myInd][1] == '\0')
            return -1;
        if (!::strcmp(argv[myInd], "--"))
        {
            myInd++;
            return -1;
        }
    }
    const char *word = argv[myInd];
    int c = (unsigned char)word[myPos];
    myOpt = c;
    // A colon is refused as an option because it marks letters that take a value.
    const char *entry = (c != ':') ? ::strchr(options, c) : nullptr;
    if (!entry)
    {
        complain(argv[0], ": illegal option -- ", c);
        if (!word[++myPos])
        {
            myInd++;
            myPos = 1;
        }
        return '?';
    }
    if (entry[1] == ':')
    {
        // With "o:", both "-ofile" and "-o file" give "file".
        if (word[myPos + 1])
            myArg = word + myPos + 1;
        else if (myInd + 1 < argc)
            myArg = argv[++myInd];
        else
        {
            complain(argv[0], ": option requires an argument -- ", c);
            myInd++;
            myPos = 1;
            return '?';
        }
        myInd++;
        myPos = 1;
        return c;
    }
    if (!word[++myPos])
    {
        myInd++;
        myPos = 1;
    }
    return c;
}
