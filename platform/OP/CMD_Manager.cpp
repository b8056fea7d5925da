/*
 * Turns text lines into handler calls. execute splits a line into words, finds the command named
 * by the first, lets parseOptions move its options into a CMD_Args, and calls the handler with the
 * words left. Installed commands are tried before the built-ins, so one named "memory" or "source"
 * takes over. sourceFile feeds a script's lines back into execute, which may source further files,
 * and mySourceDepth counts that nesting across the calls.
 */
#include "CMD_Manager.h"

#include "UT_ArenaInfo.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
// Nested "source" files and the lines of one script are bounded.
const int theMaxSourceDepth = 32;
const long theMaxScriptLines = 1000000;
const size_t theMaxLineBytes = 1 << 20;

// One line of at most max bytes (tooLong set, the rest unread, past it);
// false at the end of the input.
bool
readLine(std::istream &in, std::string &line, size_t max, bool &tooLong)
{
    line.clear();
    tooLong = false;
    char c;
    bool any = false;
    while (in.get(c))
    {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() >= max)
        {
            tooLong = true;
            return true;
        }
        line += c;
    }
    // A last line without a newline still counts; false comes only when nothing at all was read.
    return any;
}
} // namespace

CMD_Manager::CMD_Manager(const char *name, int)
    : myName(name ? name : ""), myErr(stderr)
{
}

void
CMD_Manager::installCommand(const char *name, const char *options, CMD_Callback cb, bool)
{
    if (!name || !*name || !cb)
        return;
    // Replacing in place keeps names unique, so the first match in execute is the only one.
    for (Command &c : myCommands)
    {
        if (c.myName == name)
        {
            c.myOptions = options ? options : "";
            c.myCallback = cb;
            return;
        }
    }
    myCommands.push_back(Command{name, options ? options : "", cb});
}

bool
CMD_Manager::hasCommand(const char *name) const
{
    for (const Command &c : myCommands)
        if (c.myName == name)
            return true;
    return false;
}

bool
CMD_Manager::splitLine(const char *line, std::vector<std::string> &words)
{
    words.clear();
    if (!line)
        return true;
    const char *p = line;
    for (;;)
    {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        if (!*p)
            return true;
        std::string w;
        // Quotes may open in the middle of a word and do not end it: ab"c d"e is the single word
        // abc de, and "" alone is an empty word.
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
        {
            if (*p != '"')
            {
                w += *p++;
                continue;
            }
            ++p;
            while (*p && *p != '"')
            {
                // Only a quote or a backslash can be escaped; before other characters the
                // backslash is kept as text.
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\'))
                    ++p;
                w += *p++;
            }
            if (!*p)
            {
                words.push_back(w);
                return false;
            }
            ++p;
        }
        words.push_back(w);
    }
}

void
CMD_Manager::runMemory(std::ostream *err)
{
    // The report is built as a string first because the fallback myErr is a C FILE, not a stream.
    std::ostringstream os;
    UT_ArenaInfo::outputUsage(os);
    if (err)
    {
        *err << os.str();
        err->flush();
        return;
    }
    std::fputs(os.str().c_str(), myErr);
    std::fflush(myErr);
}

void
CMD_Manager::parseOptions(const std::string &options, std::vector<std::string> &words,
                          CMD_Args &args)
{
    std::vector<std::string> kept;
    for (size_t i = 0; i < words.size(); ++i)
    {
        const std::string &w = words[i];
        // Word 0 is the command name and is never an option group; a lone "-" is an ordinary word
        // too.
        bool group = i > 0 && w.size() > 1 && w[0] == '-' && !options.empty();
        // One letter outside the option string makes the whole word ordinary, so -5 stays a number
        // when no option 5 exists. The colon is refused because it is only a marker there.
        for (size_t k = 1; group && k < w.size(); ++k)
            if (w[k] == ':' || options.find(w[k]) == std::string::npos)
                group = false;
        if (!group)
        {
            kept.push_back(w);
            continue;
        }
        const std::string letters = w;
        for (size_t k = 1; k < letters.size(); ++k)
        {
            const size_t at = options.find(letters[k]);
            int count = 0;
            if (at + 1 < options.size() && options[at + 1] == ':')
                count = (at + 2 < options.size() && options[at + 2] == ':') ? 2 : 1;
            std::vector<std::string> values;
            // Values come from the following words in letter order: with "ab:c::", the words -bc 1
            // 2 3 give b the value 1 and c the values 2 and 3. If the words run out, the option
            // gets fewer values.
            for (int v = 0; v < count && i + 1 < words.size(); ++v)
                values.push_back(words[++i]);
            args.setOption(letters[k], std::move(values));
        }
    }
    words.swap(kept);
}

bool
CMD_Manager::sendInput(const char *line, bool echo)
{
    return execute(line, echo, nullptr, nullptr);
}

bool
CMD_Manager::execute(const char *line, bool, std::ostream *out, std::ostream *err)
{
    std::vector<std::string> words;
    splitLine(line, words);
    // An empty quoted first word passes this test, as index 0 of an empty string reads a null
    // character, and ends up as an unknown command.
    if (words.empty() || words[0][0] == '#')
        return true;
    for (const Command &c : myCommands)
    {
        if (c.myName == words[0])
        {
            // A handler may install commands: copy what it needs first.
            const CMD_Callback cb = c.myCallback;
            // c refers into myCommands, which a handler may make reallocate, so c must not be used
            // after the call below.
            CMD_Args args;
            parseOptions(c.myOptions, words, args);
            args.setWords(std::move(words));
            args.setStreams(out, err);
            cb(args);
            return true;
        }
    }
    if (words[0] == "memory")
    {
        runMemory(err);
        return true;
    }
    if (words[0] == "source")
    {
        if (words.size() != 2)
        {
            const char *msg = "source: one script file is needed\n";
            if (err)
                *err << msg;
            else
                std::fputs(msg, myErr);
            return false;
        }
        return sourceFile(words[1].c_str(), out, err);
    }
    const std::string msg = "Unknown command: " + excerpt(words[0]) + "\n";
    if (err)
        *err << msg;
    else
        std::fputs(msg.c_str(), myErr);
    return false;
}

bool
CMD_Manager::sourceFile(const char *path, std::ostream *out, std::ostream *err)
{
    auto report = [&](const std::string &msg) {
        if (err)
            *err << msg;
        else
            std::fputs(msg.c_str(), myErr);
    };
    const std::string name = path ? path : "";
    // The limit stops a script that sources itself; the check comes before the count is raised, so
    // this return needs no matching decrement.
    if (mySourceDepth >= theMaxSourceDepth)
    {
        report("source: " + excerpt(name, 256) + ": scripts nested too deeply\n");
        return false;
    }
    std::ifstream in(name);
    if (!in)
    {
        report("source: cannot read " + excerpt(name, 256) + ": " + std::strerror(errno) + "\n");
        return false;
    }
    ++mySourceDepth;
    std::string line;
    long lines = 0;
    bool ok = true;
    bool tooLong = false;
    while (readLine(in, line, theMaxLineBytes, tooLong))
    {
        // The loop is left with break, not return, so that mySourceDepth is lowered again below.
        if (++lines > theMaxScriptLines || tooLong)
        {
            report("source: " + excerpt(name, 256) + ": line " + std::to_string(lines) +
                   (lines > theMaxScriptLines ? ": too many lines\n" : ": line too long\n"));
            ok = false;
            break;
        }
        // The result is ignored: a line that fails prints its own message and the script goes on
        // with the next one.
        execute(line.c_str(), false, out, err);
    }
    // The read loop ends the same way at the end of the file and on a read error; only bad() tells
    // the error apart.
    if (ok && in.bad())
    {
        report("source: cannot read " + excerpt(name, 256) + "\n");
        ok = false;
    }
    --mySourceDepth;
    return ok;
}

std::string
CMD_Manager::excerpt(const std::string &text, size_t max)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // max counts input bytes, not output: each byte may become four characters, so 64 bytes
        // can yield 256 plus the dots. Text of exactly max bytes never reaches this test and gets
        // no dots.
        if (i == max)
        {
            out += "...";
            break;
        }
        // Unsigned, so that bytes from 0x80 up print as two hex digits rather than as a
        // sign-extended number.
        const unsigned char c = (unsigned char)text[i];
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += char(c);
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
