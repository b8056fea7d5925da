#include "ZCC_Source.h"

#include "ZCC_Compiler.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Messages.h"

#include <CPP_Manager.h>
#include <UT_String.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

char *sourceFileName = nullptr;
int sourceLine = 1;
int sourceColumn = 0;

namespace
{
std::string theLine;
size_t thePos = 0;
bool theHaveLine = false;
int thePreprocessOnly = 0;
bool theEndedByFF = false;
// The number of the next line the reader delivers. The scanner asks for a
// line before it takes the line break of the one before, so the reader
// numbers the lines and sets the position's line as each one starts.
int theReaderLine = 1;
ZCC_LineSource theProvider = nullptr;
void *theProviderData = nullptr;

// The reader's line number, then the next one (held at the largest int).
int
takeReaderLine()
{
    const int n = theReaderLine;
    if (theReaderLine < INT_MAX)
        ++theReaderLine;
    return n;
}

int
currentFileId(const char *file)
{
    ZCC_Compiler *c = ZCC_Compiler::getInstance();
    return c && file ? c->fileIdForName(file) : -1;
}

// "# <line> "<file>"": sets the line and, when the marker holds one, the
// file name. A marker without a number is printed as an error line.
void
followLineMarker(const std::string &l, char **file, int *line)
{
    size_t p = 2;
    if (p >= l.size() || !isdigit((unsigned char)l[p]))
    {
        printError("%s", p < l.size() ? l.c_str() + p : "\n");
        // the preprocessor's errors (an include that failed) fail the run
        if (!l.compare(p, 5, "error"))
            ZCC_ErrorLog::getInstance()->countError();
        return;
    }
    long n = 0;
    while (p < l.size() && isdigit((unsigned char)l[p]))
    {
        if (n < INT_MAX / 10)
            n = n * 10 + (l[p] - '0');
        else
            n = INT_MAX;
        ++p;
    }
    theReaderLine = (int)n;
    *line = (int)n;
    // The name stands between the blank and quote after the number and the
    // closing quote and line break at the end of the line.
    const size_t start = p + 2;
    if (l.size() < 2 || start > l.size() - 2)
        return;
    const size_t len = l.size() - 2 - start;
    free(*file);
    *file = strndup(l.c_str() + start, len);
}
}

bool
isCryptPragma(const char *line)
{
    UT_String copy(line, 1);
    char *words[8];
    int n = copy.parseInPlace(words, 8);
    if (n == 2 && !strcmp(words[1], "crypt"))
    {
        if (ZCC_Compiler *c = ZCC_Compiler::getInstance())
            c->crypt = 1;
        return true;
    }
    return false;
}

bool
sourceEndedByFF()
{
    return theEndedByFF;
}

void
setPreprocessOnly(int on)
{
    thePreprocessOnly = on;
}

int
isPreprocessOnly()
{
    return thePreprocessOnly;
}

void
resetSourceInput()
{
    theLine.clear();
    thePos = 0;
    theHaveLine = false;
    theEndedByFF = false;
    free(sourceFileName);
    sourceFileName = nullptr;
    sourceLine = 1;
    sourceColumn = 0;
    theReaderLine = 1;
}

void
setSourceLineProvider(ZCC_LineSource source, void *data)
{
    theProvider = source;
    theProviderData = data;
}

void
reportMessage(int code, int fileId, int line, int column, const char *arg)
{
    ZCC_Compiler::reportTo(code, fileId, line, column, arg ? arg : "", "");
}

int
readSourceChar(char **file, int *line, int *column)
{
    while (!theHaveLine || thePos >= theLine.size())
    {
        theHaveLine = false;
        CPP_Manager *cpp = ZCC_Compiler::getPreprocessor();
        UT_String next;
        const bool got = theProvider ? theProvider(next, theProviderData)
                                     : cpp && cpp->getLine(next);
        if (!got)
        {
            if (thePreprocessOnly)
            {
                if (cpp)
                    cpp->close();
                exit(1);
            }
            // The end of the preprocessed input is the end of input for
            // the lexer: a complete shader is then accepted, and an input
            // that stops inside a construct is a syntax error.
            return -1;
        }
        ZCC_Compiler *c = ZCC_Compiler::getInstance();
        if (c && cpp && !theProvider && cpp->hasScrambledInput())
            c->crypt = 1;
        theLine = next.nonNullBuffer();
        if (theLine.empty())
            return -1;
        if (theLine.back() != '\n')
            theLine += '\n';
        thePos = 0;
        if (!theLine.compare(0, 7, "#pragma"))
        {
            if (!isCryptPragma(theLine.c_str()) && c)
                c->addPragma(theLine.c_str(), currentFileId(*file), theReaderLine);
            if (c && *file)
                c->addHelpLine(currentFileId(*file), theReaderLine, theLine.c_str());
            takeReaderLine();
            continue;
        }
        if (!thePreprocessOnly && theLine[0] == '#')
        {
            followLineMarker(theLine, file, line);
            continue;
        }
        *line = takeReaderLine();
        if (!thePreprocessOnly && *file && c)
            c->addHelpLine(currentFileId(*file), *line, theLine.c_str());
        *column = -1;
        theHaveLine = true;
    }
    if (*column < INT_MAX)
        ++*column;
    const signed char ch = (signed char)theLine[thePos++];
    theEndedByFF = ch == -1;
    return ch;
}
