/*
 * Turns an error, held as a type name, a numeric code, a string argument and a severity, into the
 * text shown to the user. getErrorMessage answers "System" errors from strerror and sends the
 * others through stdGetErrorMessage, which gets a template from getFileString and fills in the
 * argument with formatMessage. Templates come from a message file per type, parsed on first use
 * and then kept in one cache shared by the whole process. Labels and indents go on before the
 * argument is put in, so line breaks inside the argument get no indent.
 */
#include "UT_Error.h"

#include "UT_AbsolutePath.h"
#include "UT_InstallData.h"
#include "UT_PathSearch.h"
#include "UT_StringArray.h"
#include "UT_SymbolTable.h"
#include "UT_WorkBuffer.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Codes above this are taken as damage and ignored: texts are indexed by
// code.
const int theMaxMessageCode = 65535;

// Must stay as wide as the labels in severityLabel, or continuation lines no longer line up with
// the text after a label.
const char theIndent[] = "             "; // thirteen blanks

// Type name -> UT_StringArray * of texts indexed by code.
UT_SymbolTable &
errorFileCache()
{
    // Allocated once and never deleted, so the table outlives static destruction and can still be
    // used by errors reported at exit.
    static UT_SymbolTable *theCache = new UT_SymbolTable();
    return *theCache;
}

bool
readable(const char *path)
{
    return ::access(path, R_OK) == 0;
}

// The message file "error/<type>" along CORVANE_PATH, then among the
// data installed with the program, then in the data directory the build
// names. A full path is taken as it is.
bool
findMessageFile(const char *type, UT_WorkBuffer &path)
{
    // A full path gets no fallback: if it can't be read, the search fails here.
    if (UTfullPathSpecified(type))
    {
        path.strcpy(type);
        return readable(type);
    }
    UT_WorkBuffer name;
    name.strcpy("error/");
    name.append(type);

    if (const UT_PathSearch *search = UT_PathSearch::getInstance(UT_CORVANE_PATH))
    {
        if (search->corvaneFindFile(name.buffer(), path))
            return true;
    }
    if (UT_InstallData::findFile(name.buffer(), path))
        return true;
#ifdef CORVANE_BUILTIN_DATA_DIR
    // The literals are joined by the compiler, so the macro has to expand to a string literal.
    path.strcpy(CORVANE_BUILTIN_DATA_DIR "/");
    path.append(name.buffer());
    if (readable(path.buffer()))
        return true;
#endif
    // Drops a candidate that failed, so the caller doesn't get a path that was never found.
    path.clear();
    return false;
}

// Appends the text of one message line with its escapes resolved.
void
appendUnescaped(UT_String &dest, const char *text, int len)
{
    // Starts from what dest already holds, so a code repeated on several lines collects their
    // texts in file order. No line break is put between them; the file has to spell it as \n.
    UT_WorkBuffer buf;
    buf.strcpy(dest.nonNullBuffer());
    for (int i = 0; i < len; ++i)
    {
        char c = text[i];
        // Only \n, \t and a doubled backslash are escapes. Any other backslash is kept along with
        // the character after it, as is one that ends the text. A doubled backslash is consumed as
        // a pair, so an n following it stays a plain n.
        if (c == '\\' && i + 1 < len)
        {
            char n = text[i + 1];
            if (n == 'n')
            {
                buf.append('\n');
                ++i;
                continue;
            }
            if (n == 't')
            {
                buf.append('\t');
                ++i;
                continue;
            }
            if (n == '\\')
            {
                buf.append('\\');
                ++i;
                continue;
            }
        }
        buf.append(c);
    }
    buf.copyIntoString(dest);
}

// Parses a message file into texts indexed by code; false when it cannot
// be opened.
bool
parseMessageFile(const char *path, UT_StringArray &texts)
{
    FILE *fp = ::fopen(path, "r");
    if (!fp)
        return false;
    UT_WorkBuffer line;
    while (line.getline(fp))
    {
        const char *p = line.buffer();
        while (*p && ::isspace((unsigned char)*p))
            ++p;
        if (!::isdigit((unsigned char)*p))
            continue; // blank, comment or not a message line
        int code = 0;
        bool toobig = false;
        for (; ::isdigit((unsigned char)*p); ++p)
        {
            // Stops accumulating at the first value over the limit, at most 655359, so a long run
            // of digits can't overflow int. The loop still steps over the remaining digits.
            if (!toobig)
            {
                code = code * 10 + (*p - '0');
                toobig = code > theMaxMessageCode;
            }
        }
        if (toobig)
            continue;
        // Exactly one character is dropped, whatever it is; further blanks belong to the text. "12
        // foo" gives code 12 and the text " foo".
        if (*p)
            ++p; // the separator
        int len = int(line.buffer() + line.length() - p);
        // Line ends go; trailing blanks and tabs stay.
        while (len > 0 && p[len - 1] != ' ' && p[len - 1] != '\t' &&
               ::isspace((unsigned char)p[len - 1]))
            --len;
        // Grows only, so codes may come in any order and gaps are left without text.
        if (code >= texts.entries())
            texts.resize(code + 1);
        appendUnescaped(texts(code), p, len);
    }
    ::fclose(fp);
    return true;
}

const char *
severityLabel(UT_ErrorSeverity severity)
{
    // Every label is thirteen characters wide, matching theIndent. Other severities get no label.
    switch (severity)
    {
    case UT_ERROR_WARNING:
        return "Warning:     ";
    case UT_ERROR_ERROR:
        return "Error:       ";
    case UT_ERROR_FATAL:
        return "Fatal error: ";
    default:
        return "";
    }
}

} // namespace

UT_Error::UT_Error(const char *type, int code, const char *string,
                   UT_ErrorSeverity severity)
    : myErrorType(type), myString(UT_String::ALWAYS_DEEP, string),
      mySeverity(severity), myErrorCode(code)
{
}

UT_Error::~UT_Error()
{
}

void
UT_Error::getErrorMessage(UT_String &out, UT_ErrorSeverity prev,
                          bool labels) const
{
    // Here the code is an errno value, the string is added in parentheses when there is one, and
    // prev and labels have no effect.
    if (myErrorType == "System")
    {
        const char *text = ::strerror(myErrorCode);
        UT_WorkBuffer buf;
        buf.strcpy(text && *text ? text : "Unknown Error");
        if (myString.isstring())
        {
            buf.append(" (");
            buf.append(myString.buffer());
            buf.append(')');
        }
        buf.copyIntoString(out);
        return;
    }
    stdGetErrorMessage(out, myErrorType.buffer(), prev, labels);
}

void
UT_Error::stdGetErrorMessage(UT_String &out, const char *type,
                             UT_ErrorSeverity prev, bool labels) const
{
    UT_String text;
    if (getFileString(text, type, myErrorCode, mySeverity, prev, labels))
    {
        formatMessage(out, text.buffer(), myString.buffer());
        return;
    }
    // Reached when there is no type, no usable message file or a code outside the table; the code
    // is still reported.
    UT_WorkBuffer buf;
    buf.sprintf("%s: unknown error: %d", type ? type : "", myErrorCode);
    buf.copyIntoString(out);
}

bool
UT_Error::getFileString(UT_String &out, const char *type, int code,
                        UT_ErrorSeverity severity, UT_ErrorSeverity prev,
                        bool labels)
{
    if (!type)
        return false;

    UT_SymbolTable &cache = errorFileCache();
    UT_Thing value;
    UT_StringArray *texts = nullptr;
    if (cache.findSymbol(type, &value))
        texts = value.asPointer<UT_StringArray>();
    else
    {
        UT_WorkBuffer path;
        if (!findMessageFile(type, path))
            return false;
        texts = new UT_StringArray();
        if (!parseMessageFile(path.buffer(), *texts))
        {
            delete texts;
            return false;
        }
        // Added only after a successful parse, so a failed lookup is tried again next time. From
        // here on the cache keeps the array for the life of the process, and later edits to the
        // file go unnoticed.
        cache.addSymbol(type, UT_Thing(texts));
    }

    // A code in a gap of the table passes this test and yields an empty message, not a failure.
    if (code < 0 || code >= texts->entries())
        return false;
    const char *text = (*texts)(code).nonNullBuffer();
    if (!labels || !*text)
    {
        out.harden(text);
        return true;
    }

    UT_WorkBuffer buf;
    // An error of the same severity as the previous one is indented instead of labelled, so a run
    // of them reads as one block under a single label.
    const char *first = (severity == prev) ? theIndent : severityLabel(severity);
    const char *p = text;
    bool firstpiece = true;
    // Puts a prefix before each line of the text: "a\nb" as a new error becomes "Error:       a",
    // then "b" behind thirteen blanks. A text ending in a line break gets no stray indent, because
    // the loop stops at the terminator.
    while (*p)
    {
        buf.append(firstpiece ? first : theIndent);
        firstpiece = false;
        const char *nl = ::strchr(p, '\n');
        if (!nl)
        {
            buf.append(p);
            break;
        }
        buf.append(p, int(nl - p) + 1);
        p = nl + 1;
    }
    buf.copyIntoString(out);
    return true;
}

void
UT_Error::formatMessage(UT_String &out, const char *text, const char *arg)
{
    // Expands the template by hand instead of passing it to a printf call, so %s and %% are the
    // only sequences with a meaning. "50%% of %s" with "disk" gives "50% of disk". Each %s
    // receives the same argument, and percent signs inside the argument are not expanded.
    UT_WorkBuffer buf;
    if (text)
    {
        const char *p = text;
        while (*p)
        {
            const char *pct = ::strchr(p, '%');
            if (!pct)
            {
                buf.append(p);
                break;
            }
            buf.append(p, int(pct - p));
            if (pct[1] == 's')
            {
                buf.append(arg);
                p = pct + 2;
            }
            else if (pct[1] == '%')
            {
                buf.append('%');
                p = pct + 2;
            }
            else
            {
                // Keeps a lone percent sign and goes on with the character after it, so "%d" comes
                // out unchanged. If the sign ends the text, p lands on the terminator and the loop
                // ends.
                buf.append('%');
                p = pct + 1;
            }
        }
    }
    buf.copyIntoString(out);
}
