/*
 * Reads script text in one forward pass, with an index and a line counter that the whole of
 * parse() shares. Its main loop takes a name, ':=', a value and ';' per round, with skip() passing
 * over space and comments between them. A break in that order goes through fail(), which empties
 * the list, so a caller gets either the full list or none of it plus a line and a reason.
 */
#include "AP_UIScript.h"

#include <cctype>
#include <cstdlib>

namespace
{
bool
nameStart(char c)
{
    return std::isalpha((unsigned char)c) || c == '_';
}
bool
nameChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '_' || c == '.';
}
} // namespace

bool
AP_UIScript::fail(int line, const char *why)
{
    myAssignments.clear();
    myErrorLine = line;
    myError = "line " + std::to_string(line) + ": " + why;
    return false;
}

bool
AP_UIScript::parse(const char *text, size_t len)
{
    myAssignments.clear();
    myError.clear();
    myErrorLine = 0;
    if (len > MAX_SCRIPT_SIZE)
        return fail(0, "the script is too large");
    size_t i = 0;
    int line = 1;
    // A comment stops at its newline without taking it, so the next round of the loop counts that
    // line once.
    auto skip = [&] {
        while (i < len)
        {
            if (text[i] == '\n')
            {
                ++line;
                ++i;
            }
            else if (std::isspace((unsigned char)text[i]))
                ++i;
            else if (text[i] == '#')
                while (i < len && text[i] != '\n')
                    ++i;
            else
                break;
        }
    };
    for (;;)
    {
        skip();
        if (i >= len)
            break;
        if (!nameStart(text[i]))
            return fail(line, "a name was expected");
        Assignment a;
        a.line = line;
        a.isText = false;
        while (i < len && nameChar(text[i]))
            a.name += text[i++];
        skip();
        if (i + 1 >= len || text[i] != ':' || text[i + 1] != '=')
            return fail(line, "':=' was expected");
        i += 2;
        skip();
        if (i >= len)
            return fail(line, "a value was expected");
        if (text[i] == '"')
        {
            ++i;
            a.isText = true;
            for (;;)
            {
                if (i >= len)
                    return fail(a.line, "the text is not closed");
                char c = text[i++];
                if (c == '"')
                    break;
                // A text may run over several lines; the newline stays in the value and must still
                // be counted for later errors.
                if (c == '\n')
                    ++line;
                if (c == '\\')
                {
                    if (i >= len)
                        return fail(a.line, "the text is not closed");
                    c = text[i++];
                    if (c != '"' && c != '\\')
                        return fail(line, "only \\\" and \\\\ are escapes");
                }
                a.value += c;
            }
        }
        else
        {
            while (i < len && !std::isspace((unsigned char)text[i]) && text[i] != ';' &&
                   text[i] != '#')
                a.value += text[i++];
            // Reached by a statement such as "x := ;", where the word ends before its first
            // character.
            if (a.value.empty())
                return fail(line, "a value was expected");
            char *end = nullptr;
            // The word is a number only if strtod() uses it up: "4.5" leaves nothing and is a
            // number, "4.5cm" stops at 'c' and is a text.
            std::strtod(a.value.c_str(), &end);
            a.isText = !(end && *end == '\0');
        }
        skip();
        if (i >= len || text[i] != ';')
            return fail(line, "';' was expected");
        ++i;
        myAssignments.push_back(a);
    }
    return true;
}
