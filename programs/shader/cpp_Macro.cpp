/*
 * Turns macro bodies into a form with numbered parameter places and later fills those places with
 * arguments. Compiling happens once, against the parameter names; substitution then needs only
 * numbers. Both append to the caller's buffer and never clear it.
 */
#include "cpp_Macro.h"
#include "cpp_Ident.h"

#include "UT_StringArray.h"
#include "UT_WorkBuffer.h"

#include <cctype>

cpp_Macro::cpp_Macro(const char *name, const char *body, int parms, int kind)
    : myParmCount(parms), myKind(kind)
{
    if (name)
        myName.harden(name);
    if (body)
        myBody.harden(body);
}

bool
cpp_Macro::sameAs(const cpp_Macro &other) const
{
    // Bodies are compared in compiled form, so renaming a parameter makes no difference: a+1 over
    // a and b+1 over b are both "#0#+1".
    if (myKind != ORDINARY || other.myKind != ORDINARY)
        return false;
    return myParmCount == other.myParmCount &&
           ::strcmp(myBody.nonNullBuffer(), other.myBody.nonNullBuffer()) == 0;
}

void
cpp_Macro::compileBody(const char *text, const UT_StringArray &parms,
                       UT_WorkBuffer &out)
{
    const char *p = text;
    while (*p && *p != '\n')
    {
        // Quoted text is copied whole, so a parameter name inside a string stays as it is.
        if (*p == '"')
        {
            const char *q = p + 1;
            while (*q && *q != '\n' && !(*q == '"' && q[-1] != '\\'))
                q++;
            if (*q != '"')
                return; // an unclosed string ends the body
            out.append(p, (int)(q - p + 1));
            p = q + 1;
            continue;
        }
        const char *hashes = p;
        while (*p == '#')
            p++;
        int nhash = (int)(p - hashes);
        const char *word = p;
        // Digits may start a word too, so the x in "2x" is not taken for a parameter x.
        while (CPPisIdentChar(*p))
            p++;
        int wlen = (int)(p - word);
        if (!nhash && !wlen)
        {
            out.append(*p++);
            continue;
        }
        int parm = -1;
        for (int i = 0; wlen && i < (int)parms.entries(); i++)
        {
            const char *name = parms(i).buffer();
            if ((int)::strlen(name) == wlen && !::strncmp(name, word, wlen))
            {
                parm = i;
                break;
            }
        }
        if (parm < 0)
        {
            out.append(hashes, (int)(p - hashes));
            continue;
        }
        // One leading '#' puts the place in quotes; a leading "##" is dropped. With parameters a
        // and b, "a##b" becomes "#0##1#", which joins the two arguments.
        if (nhash == 1)
            out.appendSprintf("\"#%d#\"", parm);
        else
            out.appendSprintf("#%d#", parm);
        if (p[0] == '#' && p[1] == '#')
            p += 2;
        else if (p[0] == '#')
        {
            out.append(' ');
            p++;
        }
    }
}

void
cpp_Macro::substitute(const UT_StringArray &args, UT_WorkBuffer &out) const
{
    const char *p = myBody.nonNullBuffer();
    if (!isFunction())
    {
        out.append(p);
        return;
    }
    while (*p)
    {
        if (*p == '#' && std::isdigit((unsigned char)p[1]))
        {
            const char *q = p + 1;
            long n = 0;
            // Stopping once n exceeds the parameter count keeps a long digit run from overflowing.
            while (std::isdigit((unsigned char)*q) && n <= myParmCount)
                n = n * 10 + (*q++ - '0');
            while (std::isdigit((unsigned char)*q))
                q++;
            // A number without a parameter or argument is no place, and its text is copied
            // literally.
            if (*q == '#' && n < myParmCount && n < (long)args.entries())
            {
                out.append(args((int)n).buffer());
                p = q + 1;
                continue;
            }
        }
        out.append(*p++);
    }
}
