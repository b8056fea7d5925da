#include "SPY_Expander.h"

#include "SPY_App.h"
#include "SPY_Memory.h"

#include <UT_Environment.h>
#include <UT_WorkBuffer.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <vector>

SPY_Expander::SPY_Expander(SPY_App &app)
    : myApp(app), myMode(PLAIN), myResult(nullptr)
{
}

SPY_Expander::~SPY_Expander() { SPY_Memory::release(myResult); }

void
SPY_Expander::escapeName(UT_WorkBuffer &out, const char *name)
{
    for (const char *p = name; *p; p++)
    {
        if (*p == '\\' || *p == '"' || *p == '$' || *p == '`')
            out.append('\\');
        out.append(*p);
    }
}

void
SPY_Expander::quoteName(UT_WorkBuffer &out, const char *name)
{
    out.append('"');
    escapeName(out, name);
    out.append('"');
}

void
SPY_Expander::quoteOperand(UT_WorkBuffer &out, const char *name)
{
    out.append('"');
    if (name[0] == '-')
        out.append("./");
    escapeName(out, name);
    out.append('"');
}

void
SPY_Expander::singleQuote(UT_WorkBuffer &out, const char *name)
{
    out.append('\'');
    for (const char *p = name; *p; p++)
    {
        if (*p == '\'')
            out.append("'\\''");
        else
            out.append(*p);
    }
    out.append('\'');
}

void
SPY_Expander::appendNames(UT_WorkBuffer &out, NameForm form, int backquotes)
{
    auto add = [&](const char *name) {
        if (form == AS_IS)
        {
            out.append(name);
            return;
        }
        UT_WorkBuffer word;
        if (form == QUOTED)
            singleQuote(word, name);
        else
            escapeName(word, name);
        // Each backquote level the word stands in takes off one level of
        // backslashes before \, ` and $.
        std::string text = word.buffer();
        for (int level = 0; level < backquotes; level++)
        {
            std::string more;
            for (char c : text)
            {
                if (c == '\\' || c == '`' || c == '$')
                    more += '\\';
                more += c;
            }
            text.swap(more);
        }
        out.append(text.c_str());
    };
    SPY_DirList &l = myApp.myList;
    bool any = false;
    for (int i = 0; i < l.count(); i++)
    {
        if (!l.entry(i).picked())
            continue;
        if (any)
            out.append(' ');
        add(l.entry(i).name);
        any = true;
    }
    if (any)
        return;
    int cur = myApp.myScreen.cursorIndex();
    if (cur >= 0 && cur < l.count())
        add(l.entry(cur).name);
}

const char *
SPY_Expander::expandInput(const char *text, bool *expanded, bool quoteNames)
{
    // The shell's quoting contexts around the scan: single and double
    // quotes, $( ) with its open parentheses, backquotes.
    enum Context { SINGLE, DOUBLE, SUBST, BACKQUOTE };
    struct Level
    {
        Context context;
        int parens;
    };
    std::vector<Level> stack;
    auto top = [&]() { return stack.empty() ? -1 : (int)stack.back().context; };
    // The backslashes before the delimiter of the innermost backquote
    // level (kept in its parens), -1 outside backquotes.
    auto innerDelimiter = [&]() {
        for (size_t i = stack.size(); i-- > 0;)
            if (stack[i].context == BACKQUOTE)
                return stack[i].parens;
        return -1;
    };
    // Whether the backslashes at q and the backquote after them close the
    // innermost backquote or open one inside it.
    auto backquoteRun = [](const char *q, int delimiter, int context) {
        const int k = (int)std::strspn(q, "\\");
        if (delimiter < 0 || q[k] != '`')
            return false;
        return (context == BACKQUOTE && k == delimiter && k > 0) || k == 2 * delimiter + 1;
    };
    UT_WorkBuffer out;
    if (expanded)
        *expanded = false;
    const char *p = text ? text : "";
    while (*p)
    {
        char c = *p;
        if (top() == SINGLE)
        {
            if (c == '\'')
                stack.pop_back();
            out.append(c);
            p++;
        }
        else if (c == '%' && p[1] == 's' && myMode != PLAIN)
        {
            if (myMode == PROMPT)
            {
                std::string prompt(text, (size_t)(p - text));
                SPY_EditLine line;
                const char *ans = myApp.myEditor.readLine(
                    prompt.c_str(), nullptr, -1, line, true);
                myAnswer = ans ? ans : "";
            }
            out.append(myAnswer.c_str());
            p += 2;
            if (expanded)
                *expanded = true;
        }
        else if (c == '%')
        {
            // Each name is one word where it lands: single-quoted where a
            // command word starts, escaped inside double quotes.
            int backquotes = 0;
            for (const Level &l : stack)
                backquotes += l.context == BACKQUOTE;
            appendNames(out, !quoteNames ? AS_IS : top() == DOUBLE ? ESCAPED : QUOTED,
                        backquotes);
            p++;
            if (expanded)
                *expanded = true;
        }
        else if (c == '\\' && backquoteRun(p, stack.empty() ? -1 : innerDelimiter(), top()))
        {
            // A backquote written with backslashes opens or closes a
            // backquote nested in another.
            const int k = (int)std::strspn(p, "\\");
            if (top() == BACKQUOTE && k == stack.back().parens)
                stack.pop_back();
            else
                stack.push_back({BACKQUOTE, k});
            out.append(p, (size_t)k + 1);
            p += k + 1;
        }
        else if (c == '\\')
        {
            if (p[1] == '%')
            {
                out.append('%');
                p += 2;
            }
            else if (p[1])
            {
                out.append(p, 2);
                p += 2;
            }
            else
            {
                out.append(c);
                p++;
            }
        }
        else
        {
            if (c == '$' && p[1] == '(')
            {
                stack.push_back({SUBST, 1});
                out.append(p, 2);
                p += 2;
                continue;
            }
            if (c == '`')
            {
                if (top() == BACKQUOTE)
                    stack.pop_back();
                else
                    stack.push_back({BACKQUOTE, 0});
            }
            else if (c == '"')
            {
                if (top() == DOUBLE)
                    stack.pop_back();
                else
                    stack.push_back({DOUBLE, 0});
            }
            else if (c == '\'' && top() != DOUBLE)
                stack.push_back({SINGLE, 0});
            else if (top() == SUBST && c == '(')
                stack.back().parens++;
            else if (top() == SUBST && c == ')' && --stack.back().parens == 0)
                stack.pop_back();
            out.append(c);
            p++;
        }
    }
    SPY_Memory::release(myResult);
    myResult = SPY_Memory::duplicate(out.buffer(), "hiexpandinput");
    return myResult;
}

const char *
SPY_Expander::expand(const char *text)
{
    std::string out;
    const char *p = text ? text : "";
    auto room = [&]() { return out.size() < (size_t)MAX_TEXT; };
    while (*p && room())
    {
        char c = *p;
        if (c == '$')
        {
            p++;
            std::string name;
            if (*p == '{')
            {
                p++;
                while (*p && *p != '}')
                    name += *p++;
                if (*p == '}')
                    p++;
            }
            else if (*p && (std::isalpha((unsigned char)*p) || *p == '_'))
            {
                while (*p && (std::isalnum((unsigned char)*p) || *p == '_'))
                    name += *p++;
            }
            else if (!*p)
                break;   // a "$" at the very end is dropped
            else
            {
                out += '$';
                continue;
            }
            const char *v = CorvaneGetenv(name.c_str());
            if (v)
                out += v;
            else
                out += '$';
        }
        else if (c == '\\')
        {
            if (p[1] == '$')
            {
                out += '$';
                p += 2;
            }
            else if (p[1])
            {
                out.append(p, 2);
                p += 2;
            }
            else
            {
                out += c;
                p++;
            }
        }
        else if (c == '~' && out.empty())
        {
            p++;
            std::string user;
            while (*p && *p != '/')
                user += *p++;
            if (user.empty())
                out += myApp.myHome;
            else
            {
                struct passwd *pw = ::getpwnam(user.c_str());
                if (pw && pw->pw_dir)
                    out += pw->pw_dir;
                else
                    out += '~';
            }
        }
        else
        {
            out += c;
            p++;
        }
    }
    if (out.size() > (size_t)MAX_TEXT)
        out.resize(MAX_TEXT);
    myExpanded = out;
    return myExpanded.c_str();
}
