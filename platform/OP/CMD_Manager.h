#ifndef CMD_MANAGER_H
#define CMD_MANAGER_H

// A small command interpreter: commands are installed by name with a
// handler; sendInput splits one line into words and runs the command named
// by the first word.
//
// Lines: words are separated by blanks and tabs; a group in double quotes
// is one word (\" and \\ stand for a quote and a backslash inside it); a
// line whose first word starts with '#' is a comment.  An unknown command
// prints "Unknown command: <name>" to standard error, the name as an
// excerpt.  The built-in
// "memory" prints the process's memory use to standard error; the
// built-in "source <file>" runs the file's lines, one command a line (a
// file that cannot be read is reported on the error stream).
//
// Options: a word "-xy" whose letters are all in the command's option
// string is a group of options; a letter followed by ':' takes the next
// word as its value, by "::" the next two.  Other words (a negative
// number for a command without such a letter) stay words.

#include "CMD_Args.h"

#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

typedef void (*CMD_Callback)(CMD_Args &args);

class CMD_Manager
{
public:
    CMD_Manager(const char *name, int flags);
    ~CMD_Manager() = default;
    CMD_Manager(const CMD_Manager &) = delete;
    CMD_Manager &operator=(const CMD_Manager &) = delete;

    const char *getName() const { return myName.c_str(); }

    // Registers (or replaces) a command.  The option string is kept for
    // callers; words are handed over unparsed.
    void installCommand(const char *name, const char *options, CMD_Callback cb,
                        bool is_safe = true);
    bool hasCommand(const char *name) const;

    // Runs one line; false for an unknown command (comments and blank lines
    // answer true).  echo is accepted for callers.
    bool sendInput(const char *line, bool echo = false);
    // Runs one line, printing to out and err (standard output and
    // standard error when null).
    bool execute(const char *line, bool addToHistory = false, std::ostream *out = nullptr,
                 std::ostream *err = nullptr);
    // The lines of a script file; false (reported) when it cannot be read.
    bool sourceFile(const char *path, std::ostream *out = nullptr, std::ostream *err = nullptr);
    // The words of a line with the options of an option string taken out.
    static void parseOptions(const std::string &options, std::vector<std::string> &words,
                             CMD_Args &args);

    // Where the built-in commands and the unknown-command message go
    // (standard error by default).
    void setErrorStream(FILE *fp) { myErr = fp; }

    // The words of a line; false when a quote is left open (the words up to
    // it are still returned).
    static bool splitLine(const char *line, std::vector<std::string> &words);

    // At most max bytes of text for a message, bytes outside printable
    // ASCII and the backslash as \xNN, "..." when cut.
    static std::string excerpt(const std::string &text, size_t max = 64);

private:
    struct Command
    {
        std::string myName;
        std::string myOptions;
        CMD_Callback myCallback;
    };
    void runMemory(std::ostream *err);
    int mySourceDepth = 0;

    std::string myName;
    std::vector<Command> myCommands;
    FILE *myErr;
};

#endif
