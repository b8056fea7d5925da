#include "CMD_Manager.h"

#include "UT_ArenaInfo.h"

#include <sstream>

CMD_Manager::CMD_Manager(const char *name, int)
    : myName(name ? name : ""), myErr(stderr)
{
}

void
CMD_Manager::installCommand(const char *name, const char *options, CMD_Callback cb, bool)
{
    if (!name || !*name || !cb)
        return;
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
CMD_Manager::runMemory()
{
    std::ostringstream os;
    UT_ArenaInfo::outputUsage(os);
    std::fputs(os.str().c_str(), myErr);
    std::fflush(myErr);
}

bool
CMD_Manager::sendInput(const char *line, bool)
{
    std::vector<std::string> words;
    splitLine(line, words);
    if (words.empty() || words[0][0] == '#')
        return true;
    for (const Command &c : myCommands)
    {
        if (c.myName == words[0])
        {
            CMD_Args args(std::move(words));
            c.myCallback(args);
            return true;
        }
    }
    if (words[0] == "memory")
    {
        runMemory();
        return true;
    }
    std::fprintf(myErr, "Unknown command: %s\n", excerpt(words[0]).c_str());
    return false;
}

std::string
CMD_Manager::excerpt(const std::string &text, size_t max)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (i == max)
        {
            out += "...";
            break;
        }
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
