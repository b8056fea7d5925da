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
// "memory" prints the process's memory use to standard error.

#include "CMD_Args.h"

#include <cstdio>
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
    void runMemory();

    std::string myName;
    std::vector<Command> myCommands;
    FILE *myErr;
};

#endif
