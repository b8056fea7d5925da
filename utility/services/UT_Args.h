#ifndef UT_ARGS_H
#define UT_ARGS_H

// A program's argument list with getopt-style option stripping.
//
//   UT_Args args;
//   args.initialize(argc, argv);
//   args.stripOptions("ab:c::");     // a plain, b one value, c two values
//   if (args.getArgc() < 0) usage(); // an option's value was missing
//   if (args.optionGiven('b')) use(args.optionValue('b', 0));
//
// The words are borrowed from the caller and never copied.  Option letters
// are the character codes 1..127 other than ':'; each takes up to four
// values.

#include "SYS_Types.h"
#include "UT_WorkArgs.h"

class UT_String;
class UT_WorkBuffer;

class UT_Args
{
public:
    enum { MAX_LETTERS = 128, MAX_VALUES = 4 };

    UT_Args();
    virtual ~UT_Args();

    UT_Args(const UT_Args &) = delete;
    UT_Args &operator=(const UT_Args &) = delete;

    void initialize(int argc, const char *const argv[]);
    void appendArg(const char *word);
    void setArg(int index, const char *word);

    // Removes the leading options that the option string names, recording
    // them.  Afterwards index 0 is the program name and the arguments
    // follow; the count is -1 when an option's value was missing.
    void stripOptions(const char *options);

    // The argument count (-1 after a missing option value) and the words.
    int getArgc() const { return myArgc; }
    const char *getArg(int i) const { return myArgv.getArg(i); }
    const char *operator()(int i) const { return myArgv.getArg(i); }
    const char *const *getArgv() const { return myArgv.getArgv(); }

    // Non-zero when the letter was given: the index of the argument where
    // it was found.
    int optionGiven(int letter) const
    {
        return (letter >= 0 && letter < MAX_LETTERS) ? myMarks[letter] : 0;
    }
    // The n-th value (0..3) of a letter, null when absent.
    const char *optionValue(int letter, int n) const
    {
        return (letter >= 0 && letter < MAX_LETTERS && n >= 0 &&
                n < MAX_VALUES)
                   ? myValues[letter][n]
                   : nullptr;
    }

    // Rebuilds a command line with shell-safe quoting, from argument index
    // first on (0: the buffer is emptied and starts with the program name),
    // optionally with the recorded options first.  Returns true.
    bool fillCommandLine(UT_WorkBuffer &out, int first, bool options) const;
    // Always with the options; the line is copied into out.
    bool fillCommandLine(UT_String &out, int first) const;

    // "%c=%s\n" of each given letter and its first value, to standard output.
    void printOptions() const;

private:
    void clearOptions();

    int myArgc;
    UT_WorkArgs myArgv;
    int myMarks[MAX_LETTERS];
    const char *myValues[MAX_LETTERS][MAX_VALUES];
};

#endif
