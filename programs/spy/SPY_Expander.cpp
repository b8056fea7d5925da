/*
 * Builds command lines and path texts by filling in file names, answers, variables and home
 * directories. expandInput is the entry for commands: expandCommand walks the text while following
 * the shell's quoting, so that appendNames can write names in the form that suits the spot, and
 * calls itself for text in backquotes. expand is a separate path for "$" and "~". Both entries
 * keep their result in the object, so the returned pointer is good only until the next call of the
 * same method.
 */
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

// These four characters keep a special meaning inside double quotes, so a$b becomes a\$b. The
// caller supplies the quotes.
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

// A leading "-" would read as an option, so -x is written as "./-x".
void
SPY_Expander::quoteOperand(UT_WorkBuffer &out, const char *name)
{
    out.append('"');
    if (name[0] == '-')
        out.append("./");
    escapeName(out, name);
    out.append('"');
}

// A single quote cannot be escaped between single quotes, so it closes them, adds an escaped one
// and opens them again: it's becomes 'it'\''s'.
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

// Writes the picked names with blanks between them, or the name under the cursor when nothing is
// picked. With no picks and the cursor outside the list, nothing is added.
void
SPY_Expander::appendNames(UT_WorkBuffer &out, NameForm form)
{
    auto add = [&](const char *name) {
        if (form == QUOTED)
            singleQuote(out, name);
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

std::string
SPY_Expander::expandCommand(const std::string &text, bool *expanded, bool quoteNames)
{
    // The quoting contexts of one command: single and double quotes and
    // $( ) with its open parentheses.  Backquotes hold a command of their
    // own, expanded with its backslashes taken off and put back.
    enum Context { SINGLE, DOUBLE, SUBST };
    struct Level
    {
        Context context;
        int parens;
    };
    // The innermost context is on top; an empty stack means plain command text, for which top
    // gives -1.
    std::vector<Level> stack;
    auto top = [&]() { return stack.empty() ? -1 : (int)stack.back().context; };
    UT_WorkBuffer out;
    const char *start = text.c_str();
    const char *p = start;
    while (*p)
    {
        char c = *p;
        // Between single quotes the shell takes text literally, so "%" and backslashes pass
        // through unchanged until the closing quote.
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
                // The text before "%s" serves as the prompt. Modes other than PROMPT and PLAIN
                // skip the question and use the answer already stored.
                std::string prompt(start, (size_t)(p - start));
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
            // A "$" right before the names would make them a substitution
            // or variable ("$(", "${", "$name", "$'...'"): it stays a "$".
            const int at = out.length() - 1;
            if (quoteNames && at >= 0 && out(at) == '$')
            {
                // An odd number of backslashes means the "$" is already escaped. With an even
                // number, as in "$%" or "\\$%", the "$" is overwritten by a backslash and added
                // again after it.
                int slashes = 0;
                for (int k = at; k > 0 && out(k - 1) == '\\'; --k)
                    ++slashes;
                if (slashes % 2 == 0)
                {
                    out.write(at, '\\');
                    out.append('$');
                }
            }
            // Each name is one word where it lands: single-quoted where a
            // command's words are read, escaped inside double quotes.
            appendNames(out, !quoteNames ? AS_IS : top() == DOUBLE ? ESCAPED : QUOTED);
            p++;
            if (expanded)
                *expanded = true;
        }
        else if (c == '\\')
        {
            // \% stands for a plain "%". Other pairs are copied whole, so an escaped quote does
            // not open or close a context.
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
        else if (c == '`')
        {
            // The shell reads the text up to the closing backquote with
            // \\, \` and \$ (inside double quotes also \") taken for the
            // character itself.
            const bool inDouble = top() == DOUBLE;
            auto special = [&](char d) {
                return d == '\\' || d == '`' || d == '$' || (inDouble && d == '"');
            };
            std::string inner;
            const char *q = p + 1;
            while (*q && *q != '`')
            {
                if (*q == '\\' && q[1])
                {
                    if (!special(q[1]))
                        inner += *q;
                    inner += q[1];
                    q += 2;
                }
                else
                    inner += *q++;
            }
            // The call starts with an empty stack, since the inner command has its own quoting.
            // For example, \$x goes in as $x and is written back as \$x.
            const std::string done = expandCommand(inner, expanded, quoteNames);
            out.append('`');
            for (char d : done)
            {
                if (special(d))
                    out.append('\\');
                out.append(d);
            }
            if (*q)
                out.append('`');
            p = *q ? q + 1 : q;
        }
        else
        {
            if (c == '$' && p[1] == '(')
            {
                // Words inside "$(" are read afresh even between double quotes, so in "$(ls %)"
                // the names are single-quoted. The count starts at 1 for this parenthesis: $(a
                // (b)) goes 1, 2, 1, 0 and the context ends at 0.
                stack.push_back({SUBST, 1});
                out.append(p, 2);
                p += 2;
                continue;
            }
            if (c == '"')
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
    return out.buffer();
}

const char *
SPY_Expander::expandInput(const char *text, bool *expanded, bool quoteNames)
{
    if (expanded)
        *expanded = false;
    // The new text is complete before the old result is released, so text may point to the
    // previous result.
    const std::string out = expandCommand(text ? text : "", expanded, quoteNames);
    SPY_Memory::release(myResult);
    myResult = SPY_Memory::duplicate(out.c_str(), "hiexpandinput");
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
                // p already stands on the character after the "$", so the next round handles it as
                // ordinary text.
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
            // Taken only while the output is still empty. "~/x" gives the home directory and then
            // "/x", because the loop stops at the slash and leaves it to the next round.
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
    // The length is tested only between steps, so a long variable value can overshoot MAX_TEXT and
    // is cut here.
    if (out.size() > (size_t)MAX_TEXT)
        out.resize(MAX_TEXT);
    myExpanded = out;
    return myExpanded.c_str();
}
