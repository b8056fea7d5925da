#include "SPY_Expander.h"

#include "SPY_App.h"
#include "SPY_Memory.h"

#include <UT_Environment.h>
#include <UT_WorkBuffer.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <pwd.h>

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
SPY_Expander::appendNames(UT_WorkBuffer &out, NameForm form)
{
    auto add = [&](const char *name) {
        if (form == QUOTED)
            quoteName(out, name);
        else if (form == ESCAPED)
            escapeName(out, name);
        else
            out.append(name);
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
    UT_WorkBuffer out;
    char quote = 0;
    if (expanded)
        *expanded = false;
    const char *p = text ? text : "";
    while (*p)
    {
        char c = *p;
        if (c == '%' && quote == '\'')
        {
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
            // Outside quotes each name is one quoted word; inside double
            // quotes it is escaped so the shell reads it as text.
            appendNames(out, !quoteNames ? AS_IS : quote == 0 ? QUOTED : ESCAPED);
            p++;
            if (expanded)
                *expanded = true;
        }
        else if (c == '\\' && quote != '\'')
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
            if (c == '\'' || c == '"')
            {
                if (quote == 0)
                    quote = c;
                else if (quote == c)
                    quote = 0;
            }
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
