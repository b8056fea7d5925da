/*
 * Drives the preprocessor: it keeps a stack of open files, a table of macros and an include path,
 * and hands out finished lines one at a time. getLine delivers owed newlines first, then takes a
 * raw line from the innermost file and passes source lines through processLine, which strips
 * comments and then either runs a directive or expands macros. Includes push a file and its end
 * pops it, while text that must go out later waits in myPending or is counted in
 * myPendingNewlines. That bookkeeping keeps the output lines matched to the source lines. A fatal
 * error sets a flag that stops all further reading.
 */
#include "CPP_Manager.h"
#include "cpp_Ident.h"

#include "CPP_File.h"
#include "CPP_Stream.h"
#include "cpp_DefStream.h"
#include "cpp_Expression.h"
#include "cpp_Getopt.h"
#include "cpp_Macro.h"

#include "UT_Date.h"
#include "UT_Environment.h"
#include "UT_PathSearch.h"
#include "UT_StringArray.h"
#include "UT_SymbolTable.h"
#include "UT_WorkArgs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace
{
const char *const theVersion = "9.0.653";

// Numbers the invalid definitions of the process.
int theIllegalCount = 0;

inline bool
isSpace(char c)
{
    return CPPisSpace(c);
}

const char *
skipSpace(const char *p)
{
    while (isSpace(*p))
        p++;
    return p;
}

// Callback for the variable scan of include names. __CVERSION__ is answered from theVersion before
// the environment is consulted, so an environment variable of that name has no effect.
const char *
includeLookup(const char *name, void *)
{
    if (!::strcmp(name, "__CVERSION__"))
        return theVersion;
    return CorvaneGetenv(name);
}

// Callback for the destructor's walk over the table. The entry is cleared after the delete so that
// it does not keep a dangling pointer.
int
deleteMacro(UT_Thing &value, const char *, void *)
{
    delete value.asPointer<cpp_Macro>();
    value = UT_Thing();
    return 1;
}

// Trailing white space of a body becomes one blank.
void
squeezeTrailingSpace(UT_WorkBuffer &body)
{
    // "1" followed by three blanks becomes "1" and one blank, while a body without trailing white
    // space is left untouched.
    int len = body.length();
    int end = len;
    while (end > 0 && std::isspace((unsigned char)body(end - 1)))
        end--;
    if (end < len)
    {
        body.write(end, '\0');
        body.append(' ');
    }
}
} // namespace

CPP_Manager::CPP_Manager(int knownPath, const char *subdirectory)
    : myIncludePath(nullptr), myMacros(new UT_SymbolTable), myFlags(0x23),
      myExpansionLimit(128), myPendingIsSource(0), myPendingNewlines(0),
      myScrambledSeen(0), myIncludeCount(0),
      myMaxOutput(DEFAULT_EXPANSION_OUTPUT),
      myMaxCalls(DEFAULT_EXPANSION_CALLS), myCalls(0), myLevel(0)
{
    if (knownPath < 0)
        knownPath = 0;
    // The destructor deletes this path, so the manager must own it whichever branch supplied it.
    // The empty fallback guarantees that the later calls have an object to work on.
    myIncludePath = UT_PathSearch::getHardPath((UT_KnownPath)knownPath);
    if (!myIncludePath)
        myIncludePath = new UT_PathSearch("", -1, "");
    if (subdirectory)
    {
        // A subdirectory replaces the known path's entries; it is not added to them.
        myIncludePath->clearPath();
        myIncludePath->extendPath(nullptr, -1, subdirectory, -1);
    }

    std::memset(myMacroStart, 0, sizeof(myMacroStart));
    // The built-in macros go straight into the table and bypass defineFromText, which normally
    // marks the first character. Without this line expand would pass over __FILE__ and the others
    // without looking them up.
    myMacroStart[(unsigned char)'_'] = true;
    myMacros->addSymbol("__FILE__",
                        new cpp_Macro(nullptr, nullptr, -1, cpp_Macro::FILE_NAME));
    myMacros->addSymbol("__LINE__",
                        new cpp_Macro(nullptr, nullptr, -1, cpp_Macro::LINE_NUMBER));
    myMacros->addSymbol("__DATE__",
                        new cpp_Macro(nullptr, nullptr, -1, cpp_Macro::DATE));
    myMacros->addSymbol("__TIME__",
                        new cpp_Macro(nullptr, nullptr, -1, cpp_Macro::TIME));

    UT_String msg;
    defineFromText("__zel", false, msg);
    // "9.0.653" scans as major 9 and minor 0, so the definitions below read __zel_major=9 and
    // __zel_minor=0.
    int major = 0, minor = 0;
    ::sscanf(theVersion, "%d.%d", &major, &minor);
    UT_WorkBuffer text;
    text.sprintf("__zel_major=%d", major);
    defineFromText(text.buffer(), true, msg);
    text.sprintf("__zel_minor=%d", minor);
    defineFromText(text.buffer(), true, msg);
    defineFromText("LINUX", true, msg);
}

CPP_Manager::~CPP_Manager()
{
    close();
    // The table holds bare pointers, so the macros have to be deleted by this walk before the
    // table itself goes.
    myMacros->traverseConst(deleteMacro, nullptr);
    delete myMacros;
    delete myIncludePath;
    // expand appends to mySubs and myArgs in pairs, so one index covers both.
    for (unsigned i = 0; i < mySubs.entries(); ++i)
    {
        delete mySubs(i);
        delete myArgs(i);
    }
}

CPP_Stream *
CPP_Manager::newStream()
{
    return new cpp_DefStream;
}

// A cap of zero or less selects the default, so expansion cannot be left without a limit through
// this call.
void
CPP_Manager::setExpansionCaps(int maxOutput, int maxCalls)
{
    myMaxOutput = maxOutput > 0 ? maxOutput : DEFAULT_EXPANSION_OUTPUT;
    myMaxCalls = maxCalls > 0 ? maxCalls : DEFAULT_EXPANSION_CALLS;
}

// ---- options ----------------------------------------------------------------

int
CPP_Manager::setOptions(int argc, char **argv)
{
    cpp_Getopt opts;
    bool bad = false;
    // Redefinition warnings of -D are not delivered.
    int pendingNewlines = myPendingNewlines;
    int c;
    UT_String msg;
    while (!bad && (c = opts.next(argc, argv, "PCU:D:I:r:nhHcx")) != -1)
    {
        // Options act as they are met, so a -U removes only what is defined up to that point, and
        // a later -D can define the name again.
        switch (c)
        {
        case 'C': myFlags &= ~(unsigned)FLAG_STRIP_COMMENTS; break;
        case 'P': myFlags &= ~(unsigned)FLAG_LINE_MARKERS; break;
        case 'D': defineFromText(opts.myArg, true, msg); break;
        case 'U': undefineMacro(opts.myArg); break;
        case 'I': addIncludePath(opts.myArg); break;
        case 'r': myExpansionLimit = ::atoi(opts.myArg); break;
        case 'n': break;
        case 'h': myFlags |= FLAG_HASH_COMMENTS; break;
        case 'H': myFlags |= FLAG_OLD_INCLUDES; break;
        case 'c': myFlags |= FLAG_KEEP_COMMENTS; break;
        case 'x': myFlags |= FLAG_EXPAND_INCLUDE_VARS; break;
        default: bad = true; break;
        }
    }
    // A limit of 0 is left alone because expandLine reads it as the maximum depth; only negative
    // values are replaced.
    if (myExpansionLimit < 0)
        myExpansionLimit = 1;
    myPendingNewlines = pendingNewlines;
    // Returns 0 for an option that is not recognised, though the options before it have already
    // taken effect.
    return bad ? 0 : opts.myInd;
}

void
CPP_Manager::addIncludePath(const char *dir)
{
    if (dir)
        myIncludePath->appendPath(dir);
}

void
CPP_Manager::addIncludePaths(const char *path)
{
    if (!path)
        return;
    // A temporary search path does the splitting, and its entries are then appended one by one
    // after the existing ones.
    UT_PathSearch split(path, -1, "");
    for (int i = 0; i < split.getEntries(); i++)
        myIncludePath->appendPath(split.getPathName(i));
}

// ---- files ------------------------------------------------------------------

bool
CPP_Manager::pushFile(CPP_File *file)
{
    // The stack takes over the one reference the file was created with; popFile gives it back.
    myFiles.append(file);
    if (myFlags & FLAG_LINE_MARKERS)
    {
        UT_WorkBuffer marker;
        makeMarker(marker, file, 1);
        // The marker waits in myPending, so it is delivered before the first line of the new file
        // is read. It is flagged as not being source, which keeps processLine from treating it as
        // a directive.
        myPending.harden(marker.buffer());
        myPendingIsSource = 0;
    }
    return true;
}

void
CPP_Manager::popFile()
{
    CPP_File *file = myFiles.last();
    // The entry leaves the stack before the reference is dropped. The file may outlive this call,
    // because processLine holds a reference of its own while it works on a line.
    myFiles.removeAt(myFiles.entries() - 1);
    file->release();
}

bool
CPP_Manager::open(const char *name, int search)
{
    // Standard input is not a path, so it skips the name parsing and the directory search that
    // includeFile applies to other names.
    if (CPP_Stream::isStdinName(name))
    {
        CPP_File *file = new CPP_File;
        if (!file->open(name, newStream()))
        {
            file->release();
            return false;
        }
        return pushFile(file);
    }
    return name && includeFile(name, search) != nullptr;
}

bool
CPP_Manager::open(FILE *fp, const char *label)
{
    CPP_File *file = new CPP_File;
    if (!file->open(fp, label, newStream()))
    {
        file->release();
        return false;
    }
    return pushFile(file);
}

bool
CPP_Manager::open(UT_IStream *is, const char *label)
{
    CPP_File *file = new CPP_File;
    if (!file->open(is, label, newStream()))
    {
        file->release();
        return false;
    }
    return pushFile(file);
}

// Ends the current input and drops whatever was still waiting to be delivered. Macros, include
// path and flags are left as they are, so definitions carry over to the next source opened.
void
CPP_Manager::close()
{
    for (int i = (int)myFiles.entries() - 1; i >= 0; i--)
        delete myFiles(i);
    myFiles.entries(0);
    myPending = (const char *)nullptr;
    myPendingIsSource = 0;
    myPendingNewlines = 0;
    myIncludeCount = 0;
}

const char *
CPP_Manager::getFileName() const
{
    CPP_File *file = innerFile();
    return file ? file->getName() : "<unknown>";
}

// Finds and pushes a file named by the text of an include or by open. The result is the file now
// on top of the stack, or null when nothing could be opened, in which case the stack is unchanged.
CPP_File *
CPP_Manager::includeFile(const char *text, int search)
{
    const char *p = skipSpace(text);
    UT_WorkBuffer name;
    bool tryDir = true;
    if (*p == '"' || *p == '<')
    {
        // The quoted form looks beside the including file first, while the angle form goes to the
        // search path. When the closing mark is absent, the rest of the text is taken as the name.
        char close = *p == '"' ? '"' : '>';
        tryDir = *p == '"';
        p++;
        const char *end = ::strchr(p, close);
        name.strcpy(p, end ? (int)(end - p) : (int)::strlen(p));
    }
    else if (myFlags & FLAG_OLD_INCLUDES)
    {
        const char *end = p;
        while (*end && !std::isspace((unsigned char)*end))
            end++;
        name.strcpy(p, (int)(end - p));
    }
    else
        name.strcpy(p);

    UT_String chosen;
    // Without a search the name is used exactly as given, even when it is empty.
    if (!search)
        chosen.harden(name.buffer());
    else
    {
        const char *n = name.buffer();
        if (!*n)
            return nullptr;
        // A name starting with "/", "./" or "../" is first tried as it stands, against the working
        // directory. If it cannot be read that way, it still goes through the steps for ordinary
        // names.
        bool rooted = n[0] == '/' || !::strncmp(n, "./", 2) ||
                      !::strncmp(n, "../", 3);
        if (rooted && ::access(n, R_OK) == 0)
            chosen.harden(n);
        else
        {
            CPP_File *inner = innerFile();
            if (inner && tryDir)
            {
                const char *dir = inner->getDirectory();
                UT_WorkBuffer cand;
                // From "inc/a.h", the name "b.h" is tried as "inc/b.h". A file whose name has no
                // slash has a null directory, so the plain name is tried.
                if (!dir || !::strcmp(dir, "."))
                    cand.strcpy(n);
                else
                    cand.sprintf("%s/%s", dir, n);
                if (::access(cand.buffer(), R_OK) == 0)
                    chosen.harden(cand.buffer());
            }
            if (!chosen.isstring())
            {
                UT_String found;
                myIncludePath->findFile(found, n);
                // When the search finds nothing, the plain name is kept and the open below decides
                // whether the include fails.
                chosen.harden(found.isstring() ? found.buffer() : n);
            }
        }
    }

    CPP_File *file = new CPP_File;
    if (!file->open(chosen.nonNullBuffer(), newStream()))
    {
        // The count falls from 1 to 0 here, which destroys the file along with the stream it took
        // over.
        file->release();
        return nullptr;
    }
    pushFile(file);
    return file;
}

// ---- lines ------------------------------------------------------------------

void
CPP_Manager::makeMarker(UT_WorkBuffer &out, CPP_File *file, int line) const
{
    out.sprintf("# %d \"%s\"\n", line, file->getName());
}

// Builds a message such as: # error cpp error: "a.h":12 followed by the text. The fallback
// supplies name and line when the stack has already been emptied, as can happen while macro
// arguments are being read.
void
CPP_Manager::makeMessage(UT_WorkBuffer &out, const char *kind,
                         const char *text, CPP_File *fallback) const
{
    CPP_File *file = innerFile() ? innerFile() : fallback;
    if (file)
        out.sprintf("# %s cpp %s: \"%s\":%d ", kind, kind, file->getName(),
                    file->getLineNumber());
    else
        out.sprintf("# %s cpp %s: ", kind, kind);
    out.append(text);
}

void
CPP_Manager::directiveMessage(UT_WorkBuffer &out, const char *kind,
                              const char *text)
{
    makeMessage(out, kind, text);
    // Queues a newline that getLine delivers right after the message. With no file open, nothing
    // is queued.
    if (innerFile())
        myPendingNewlines = 1;
}

// Fetches the next line and says what to do with it: RAW_PROCESS for source that still needs
// processLine, RAW_DELIVER for a marker or message that goes out unchanged, RAW_NONE when input
// has ended or a fatal error was met.
int
CPP_Manager::readRawLine(UT_WorkBuffer &line)
{
    if (myFlags & FLAG_FATAL)
        return RAW_NONE;
    // myPendingIsSource still describes the text just copied, so it is read after myPending has
    // been cleared.
    if (myPending.isstring())
    {
        line.strcpy(myPending.buffer());
        myPending = (const char *)nullptr;
        return myPendingIsSource ? RAW_PROCESS : RAW_DELIVER;
    }
    bool popped = false;
    for (;;)
    {
        CPP_File *file = innerFile();
        if (!file)
            return RAW_NONE;
        if (file->getLine(line))
        {
            if (file->isScrambled())
                myScrambledSeen = 1;
            if (!popped || !(myFlags & FLAG_LINE_MARKERS))
                return RAW_PROCESS;
            myPending.harden(line.buffer());
            myPendingIsSource = 1;
            makeMarker(line, file, file->getLineNumber());
            return RAW_DELIVER;
        }
        bool message = false;
        // A read error is tested before open conditionals, since a source cut short may well lack
        // its #endif and that message would hide the real cause.
        const char *damage =
            file->getStream() ? file->getStream()->getReadError() : nullptr;
        if (damage)
        {
            // A damaged source is not compiled half-read: say why, then stop.
            UT_WorkBuffer text;
            text.sprintf("Unable to read the rest of the file: %s", damage);
            makeMessage(line, "error", text.buffer());
            myFlags |= FLAG_FATAL;
            message = true;
        }
        else if (file->hasConditions())
        {
            makeMessage(line, "error", "Missing #endif");
            message = true;
        }
        // The message has to be built before this pop, because makeMessage takes the name and line
        // from the innermost file.
        popFile();
        popped = true;
        if (message)
            return RAW_DELIVER;
    }
}

// Supplies further text for a macro call whose arguments run past the end of a line. The line
// comes straight from the file and does not pass through processLine. A file that ends is popped
// and reading goes on in the one below it, so a call may start in an included file and finish in
// its includer.
bool
CPP_Manager::readContinuation(UT_WorkBuffer &line)
{
    if (myFlags & FLAG_FATAL)
        return false;
    if (myPending.isstring() && myPendingIsSource)
    {
        line.strcpy(myPending.buffer());
        myPending = (const char *)nullptr;
        return true;
    }
    for (;;)
    {
        CPP_File *file = innerFile();
        if (!file)
            return false;
        if (file->getLine(line))
        {
            if (file->isScrambled())
                myScrambledSeen = 1;
            return true;
        }
        popFile();
    }
}

// Owed newlines come before new input; they stand for source lines already consumed by a macro
// call, or follow a message. When processLine hits a fatal error, the line holding its message is
// still returned, and reading stops at a later call.
bool
CPP_Manager::getLine(UT_String &line)
{
    if (myPendingNewlines > 0)
    {
        myPendingNewlines--;
        line.harden("\n");
        return true;
    }
    int kind = readRawLine(myWork);
    if (kind == RAW_NONE)
        return false;
    if (kind == RAW_PROCESS)
        processLine(myWork);
    line.harden(myWork.buffer());
    return true;
}

// ---- line processing ----------------------------------------------------------

void
CPP_Manager::stripComments(UT_WorkBuffer &line)
{
    char *s = line.lock();
    int len = line.length();
    // A line that begins with '#' may be a directive, so '#' does not start a comment anywhere in
    // it.
    char hash = ((myFlags & FLAG_HASH_COMMENTS) &&
                 (myFlags & FLAG_STRIP_COMMENTS) && s[0] != '#')
                    ? '#'
                    : '\0';
    bool strip = (myFlags & FLAG_STRIP_COMMENTS) &&
                 !(myFlags & FLAG_KEEP_COMMENTS);
    // The characters that start a string or a comment.
    const char *const special = hash ? "\"/#" : "\"/";
    // Offset at which the rest of the line is dropped, or -1 to keep it whole. The cut is made
    // only after the buffer has been unlocked.
    int cut = -1;
    int pos = 0;
    bool inComment = (myFlags & FLAG_IN_COMMENT) != 0;
    while (pos < len)
    {
        if (inComment)
        {
            // Without an end mark the rest of the line belongs to the comment; inComment stays set
            // and is carried to the next line through FLAG_IN_COMMENT.
            const char *end = ::strstr(s + pos, "*/");
            if (!end)
            {
                cut = pos;
                break;
            }
            int stop = (int)(end - s) + 2;
            for (int i = pos; i < stop; i++)
                s[i] = ' ';
            inComment = false;
            pos = stop;
            continue;
        }
        char c = s[pos];
        if (c != '"' && c != '/' && (!hash || c != hash))
        {
            // strcspn stops at a NUL inside the line too: it is passed by
            // one like any other ordinary character.
            pos += int(std::strcspn(s + pos, special));
            if (pos < len && !s[pos])
                pos++;
            continue;
        }
        if (hash && c == hash && pos > 0)
        {
            cut = pos;
            break;
        }
        if (c == '"')
        {
            int q = pos + 1;
            while (q < len && !(s[q] == '"' && s[q - 1] != '\\'))
                q++;
            // A string is stepped over whole, so "a//b" in quotes keeps its slashes. A quote
            // without a partner does not hide the rest of the line: the scan resumes two
            // characters on and can still find a comment.
            pos = q < len ? q + 1 : pos + 2;
            continue;
        }
        if (c == '/' && strip)
        {
            if (s[pos + 1] == '/')
            {
                cut = pos;
                break;
            }
            if (s[pos + 1] == '*')
            {
                s[pos] = s[pos + 1] = ' ';
                inComment = true;
                pos += 2;
                continue;
            }
        }
        pos++;
    }
    if (inComment)
        myFlags |= FLAG_IN_COMMENT;
    else
        myFlags &= ~(unsigned)FLAG_IN_COMMENT;
    line.release();
    if (cut >= 0)
    {
        line.write(cut, '\0');
        line.append('\n');
    }
}

// Turns one source line into its output in place. Blank lines, directives without a message and
// skipped text all come out as a lone newline, so line numbers in the output still agree with the
// source.
void
CPP_Manager::processLine(UT_WorkBuffer &line)
{
    {
        char *s = line.lock();
        char *const end = s + line.length();
        // Done before anything else looks at the line, so text with "\r\n" endings reaches the
        // later steps as a blank and a newline.
        for (char *r = s; (r = (char *)std::memchr(r, '\r', size_t(end - r))) != nullptr;)
            *r++ = ' ';
        line.release();
    }
    stripComments(line);

    const char *start = line.buffer();
    const char *p = skipSpace(start);
    if (!*p)
    {
        line.strcpy("\n");
        return;
    }

    CPP_File *file = innerFile();
    // Expansion may read past the end of this file and pop it while its name and line number are
    // still needed. The extra reference keeps it alive until the release at the end.
    if (file)
        file->reference();

    UT_WorkBuffer out;
    out.strcpy("\n");
    bool oldInclude = false;
    if (myFlags & FLAG_OLD_INCLUDES)
    {
        int n = !::strncmp(p, "include", 7) ? 7
                : !::strncmp(p, "sinclude", 8) ? 8 : 0;
        // The word must be followed by white space, so a line starting with "includes" is ordinary
        // text. A skipped block is no exception, as processDirective does its own check.
        if (n && isSpace(p[n]))
        {
            ::fprintf(stderr, "CPP Warning:  old style include detected %s:%d\n",
                      getFileName(),
                      innerFile() ? innerFile()->getLineNumber() : 0);
            processDirective(p, out);
            oldInclude = true;
        }
    }
    if (oldInclude)
        ;
    else if (*p == '#')
    {
        // With '#' comments enabled, a directive must have its '#' in the first column; an
        // indented one yields a blank line.
        if (!(myFlags & FLAG_HASH_COMMENTS) || p == start)
            processDirective(p + 1, out);
    }
    else if (!file || file->isActive())
    {
        UT_WorkBuffer error;
        // Expansion starts from the beginning of the line, not from p, so indentation survives. On
        // failure the message replaces whatever was already expanded.
        if (!expandLine(file, start, out, error))
        {
            makeMessage(out, "error", error.buffer(), file);
            myFlags |= FLAG_FATAL;
        }
    }
    line.strcpy(out.buffer());
    if (file)
        file->release();
}

// Runs one directive, given the text after '#'. The output starts as a newline and is changed only
// by directives that have something to say. Conditionals are handled first because they must be
// tracked inside skipped blocks too; the others run only in active text.
void
CPP_Manager::processDirective(const char *text, UT_WorkBuffer &out)
{
    out.strcpy("\n");
    // In this mode "# some text" is a comment, while "#define" with no gap is a directive.
    if ((myFlags & FLAG_HASH_COMMENTS) && isSpace(*text))
        return;
    const char *from = skipSpace(text);
    const char *p = from;
    while (*p && !std::isspace((unsigned char)*p))
        p++;
    UT_WorkBuffer name;
    name.strcpy(from, (int)(p - from));
    const char *args = skipSpace(p);
    const char *n = name.buffer();

    CPP_File *file = innerFile();
    bool active = !file || file->isActive();

    if (!::strcmp(n, "ifdef") || !::strcmp(n, "ifndef"))
    {
        UT_WorkBuffer word;
        const char *e = args;
        while (*e && !std::isspace((unsigned char)*e))
            e++;
        word.strcpy(args, (int)(e - args));
        bool defined = isDefined(word.buffer());
        // The third letter tells the two apart: 'd' in ifdef, 'n' in ifndef. For #ifndef of an
        // unknown name both sides are false, hence equal, and the block becomes active with 1.
        if (file)
            file->pushCondition((n[2] == 'd') == defined ? 1 : 0);
        return;
    }
    if (!::strcmp(n, "if"))
    {
        if (!active)
        {
            // The expression is not evaluated in a skipped block, but an entry is still pushed so
            // that the matching #endif has one to pop.
            file->pushCondition(2);
            return;
        }
        int r = cpp_Expression::evaluate(*this, args);
        if (r < 0)
            directiveMessage(out, "error", "#if syntax error");
        else if (file)
            file->pushCondition(r);
        return;
    }
    if (!::strcmp(n, "elif"))
    {
        int r = cpp_Expression::evaluate(*this, args);
        if (r < 0)
            directiveMessage(out, "error", "#elif syntax error");
        else if (file)
            file->elifCondition(r != 0);
        return;
    }
    if (!::strcmp(n, "else"))
    {
        if (file)
            file->elseCondition();
        return;
    }
    if (!::strcmp(n, "endif"))
    {
        if (file)
            file->popCondition();
        return;
    }
    if (!active)
        return;

    if (!::strcmp(n, "define"))
    {
        UT_String msg;
        defineFromText(args, false, msg);
        // This is the plain newline, or the warning about a changed definition.
        out.strcpy(msg.nonNullBuffer());
        return;
    }
    if (!::strcmp(n, "undef"))
    {
        undefineMacro(args);
        return;
    }
    if (!::strcmp(n, "include") || !::strcmp(n, "sinclude"))
    {
        UT_WorkBuffer target;
        if (myFlags & FLAG_EXPAND_INCLUDE_VARS)
            UTVariableScan(target, args, includeLookup, nullptr, true, true);
        else
            target.strcpy(args);
        // The limits are tested first, so no file is opened once one is reached. The depth limit
        // concerns files open at the same time, whereas myIncludeCount adds up every successful
        // include until close.
        bool ok = (int)myFiles.entries() < MAX_INCLUDE_DEPTH &&
                  myIncludeCount < MAX_INCLUDES &&
                  includeFile(target.buffer(), 1) != nullptr;
        if (ok)
            myIncludeCount++;
        else if (n[0] == 'i')
        {
            UT_WorkBuffer msg;
            msg.sprintf("Unable to include %s", target.buffer());
            directiveMessage(out, "error", msg.buffer());
        }
        return;
    }
    if (!::strcmp(n, "line"))
    {
        if (!file)
            return;
        UT_String words(args, 1);
        UT_WorkArgs argv;
        int count = words.parseInPlace(argv);
        if (count < 1)
            return;
        int line = ::atoi(argv[0]);
        // The next line read carries the number given.
        file->setLineNumber(line - 1);
        if (count > 1)
            file->setName(argv[1]);
        // The marker passes the new position on to whoever reads the output. It uses the number
        // given, not the one less that was stored in the file.
        if (myFlags & FLAG_LINE_MARKERS)
            makeMarker(out, file, line);
        return;
    }
    if (myFlags & FLAG_HASH_COMMENTS)
        return;
    if (!::strcmp(n, "pragma") || !::strcmp(n, "ident"))
    {
        out.sprintf("#%s", from);
        return;
    }
    UT_WorkBuffer msg;
    msg.sprintf("Undefined directive \"%s\"\n", n);
    directiveMessage(out, "error", msg.buffer());
}

// ---- macros -----------------------------------------------------------------

const cpp_Macro *
CPP_Manager::findMacro(const char *name) const
{
    UT_Thing value;
    if (!name || !myMacros->findSymbol(name, &value))
        return nullptr;
    return value.asPointer<cpp_Macro>();
}

bool
CPP_Manager::isDefined(const char *name) const
{
    return name && myMacros->findSymbol(name, nullptr);
}

void
CPP_Manager::removeMacro(const char *name)
{
    UT_Thing value;
    if (!myMacros->findSymbol(name, &value))
        return;
    // The pointer was fetched beforehand, since it is out of reach once the entry is gone. The
    // mark in myMacroStart stays: other macros may share the first character, and a stale mark
    // costs no more than a lookup.
    myMacros->deleteSymbol(name);
    delete value.asPointer<cpp_Macro>();
}

void
CPP_Manager::undefineMacro(const char *text)
{
    if (!text)
        return;
    const char *p = skipSpace(text);
    const char *e = p;
    // Only the first word counts, so "A B" removes A and ignores B. A name is cut after 1024
    // characters.
    while (*e && !std::isspace((unsigned char)*e) && e - p < 1024)
        e++;
    UT_WorkBuffer name;
    name.strcpy(p, (int)(e - p));
    removeMacro(name.buffer());
}

// Joins name and value into the text of a #define, so a name like F(x) with a parameter list works
// too. The result is false when the definition replaced a different one and drew a warning.
bool
CPP_Manager::defineMacro(const char *name, const char *value)
{
    UT_WorkBuffer text;
    if (value)
        text.sprintf("%s %s", name ? name : "", value);
    else
        text.strcpy(name ? name : "");
    UT_String msg;
    defineFromText(text.buffer(), false, msg);
    return msg == "\n";
}

// Parses "NAME body", "NAME(a,b) body" or, from the command line, "NAME=body", and stores the
// macro. msg starts as a newline, the normal output of the directive, and becomes a warning if an
// earlier definition differed.
void
CPP_Manager::defineFromText(const char *text, bool commandLine, UT_String &msg)
{
    msg.harden("\n");
    const char *p = skipSpace(text ? text : "");
    const char *start = p;
    while (*p && !std::isspace((unsigned char)*p) && *p != '(' &&
           !(commandLine && *p == '='))
        p++;
    UT_WorkBuffer name;
    name.strcpy(start, (int)(p - start));
    bool valid = !name.isEmpty() && CPPisIdentStart(name(0));
    for (int i = 1; valid && i < name.length(); i++)
        valid = CPPisIdentChar(name(i));

    cpp_Macro *macro;
    if (!valid)
    {
        // The running number gives each bad definition a name of its own, such as #illegal0# and
        // then #illegal1#, so they do not replace one another.
        name.sprintf("#illegal%d#", theIllegalCount++);
        macro = new cpp_Macro(name.buffer(), "", -1, cpp_Macro::ORDINARY);
    }
    else
    {
        if (commandLine && *p == '=')
            p++;
        UT_WorkBuffer body;
        // -1 means no parameter list at all, which differs from 0, the count for F().
        int parms = -1;
        // The parenthesis must touch the name: F(x) has a parameter, while F (x) gives a plain
        // macro whose body is "(x)".
        if (*p == '(')
        {
            p++;
            UT_StringArray names;
            while (*p && *p != ')')
            {
                const char *w = p;
                while (*p && !std::isspace((unsigned char)*p) && *p != ',' &&
                       *p != ')')
                    p++;
                if (p > w)
                {
                    UT_String word;
                    word.harden(w, (int)(p - w));
                    names.append(word.buffer());
                }
                p = skipSpace(p);
                if (*p == ',')
                    p++;
            }
            if (*p == ')')
                p++;
            parms = names.entries();
            cpp_Macro::compileBody(p, names, body);
        }
        else
        {
            body.strcpy(skipSpace(p));
            int len = body.length();
            // A directive's text still carries its line end, which must not find its way into the
            // middle of an expanded line.
            while (len > 0 && (body(len - 1) == '\n' || body(len - 1) == '\r'))
                len--;
            body.write(len, '\0');
        }
        squeezeTrailingSpace(body);
        macro = new cpp_Macro(name.buffer(), body.buffer(), parms,
                              cpp_Macro::ORDINARY);
    }

    UT_Thing old;
    if (myMacros->findSymbol(name.buffer(), &old))
    {
        cpp_Macro *prev = old.asPointer<cpp_Macro>();
        if (!prev->sameAs(*macro))
        {
            UT_WorkBuffer warn, line;
            warn.sprintf("Macro \"%s\" redefined.  %s", name.buffer(),
                          "Using later definition");
            directiveMessage(line, "warning", warn.buffer());
            msg.harden(line.buffer());
        }
        // The old object goes even when both definitions agree, as the new one takes its place
        // below. It has to live until the comparison is done.
        delete prev;
    }
    myMacros->addSymbol(name.buffer(), macro);
    // expand consults this table before any lookup, so a macro whose first character is not marked
    // would never be found.
    myMacroStart[(unsigned char)name.buffer()[0]] = true;
}

// Entry point for one line of text. The call count and nesting level start afresh here, so the
// caps apply to each line separately.
bool
CPP_Manager::expandLine(CPP_File *file, const char *text, UT_WorkBuffer &out,
                        UT_WorkBuffer &error)
{
    myCalls = 0;
    myLevel = 0;
    out.clear();
    UT_WorkBuffer work;
    work.strcpy(text);
    int depth = myExpansionLimit;
    // A limit of 0 or one above the maximum both end up as MAX_EXPANSION_DEPTH.
    if (depth <= 0 || depth > MAX_EXPANSION_DEPTH)
        depth = MAX_EXPANSION_DEPTH;
    return expand(file, work, out, depth, error);
}

// Copies text to out and replaces macros, calling itself on each substituted body so that macros
// inside it are expanded as well. False means error is filled in and out is incomplete.
bool
CPP_Manager::expand(CPP_File *file, UT_WorkBuffer &text, UT_WorkBuffer &out,
                    int depth, UT_WorkBuffer &error)
{
    depth--;
    int pos = 0;
    for (;;)
    {
        // All nesting levels append to the same out, so this bounds the whole line and not just
        // one body.
        if (out.length() > myMaxOutput)
        {
            error.strcpy("Macro expansion too large");
            return false;
        }
        // Fetched anew on every turn, because collectArgs may overwrite text with another source
        // line. For the same reason the position is kept as an index, not as a pointer.
        const char *s = text.buffer();
        char c = s[pos];
        if (!c)
            return true;
        if (c == '\\')
        {
            char next = s[pos + 1];
            // Before an identifier the backslash is kept and the name is then handled as usual.
            // Before another character it is dropped and that character is copied without special
            // meaning, so an escaped quote does not open a string.
            if (CPPisIdentStart(next) || !next)
            {
                out.append(c);
                pos++;
            }
            else
            {
                out.append(next);
                pos += 2;
            }
            continue;
        }
        if (c == '"' || c == '\'')
        {
            int q = pos + 1;
            while (s[q] && s[q] != c)
            {
                // Steps over an escaped character, so an escaped quote does not end the string.
                // Quoted text is copied with its quotes, and macro names in it are left alone.
                if (s[q] == '\\' && s[q + 1])
                    q++;
                q++;
            }
            if (!s[q])
            {
                error.strcpy("Mismatched quotation marks");
                return false;
            }
            out.append(s + pos, q - pos + 1);
            pos = q + 1;
            continue;
        }
        if (!CPPisIdentStart(c))
        {
            int run = pos + 1;
            while (s[run] && !CPPisIdentStart(s[run]) && s[run] != '"' &&
                   s[run] != '\'' && s[run] != '\\')
                run++;
            out.append(s + pos, run - pos);
            pos = run;
            continue;
        }

        int begin = pos;
        while (CPPisIdentChar(s[pos]))
            pos++;
        if (!myMacroStart[(unsigned char)s[begin]])
        {
            // No macro was ever defined with this first character.
            out.append(s + begin, pos - begin);
            continue;
        }
        myName.strcpy(s + begin, pos - begin);
        UT_Thing value;
        if (!myMacros->findSymbol(myName.buffer(), &value))
        {
            out.append(s + begin, pos - begin);
            continue;
        }
        // Counts macro uses at every level of the line. It stops bodies that multiply the work
        // without producing much output, which the length cap would miss.
        if (++myCalls > myMaxCalls)
        {
            error.strcpy("Macro expansion too large");
            return false;
        }
        const cpp_Macro *macro = value.asPointer<cpp_Macro>();
        // The built-in kinds write their result directly and go on with the outer loop, so they
        // need neither a body nor a nesting level.
        switch (macro->getKind())
        {
        case cpp_Macro::FILE_NAME:
            out.appendSprintf("\"%s\"", file ? file->getName() : "<unknown>");
            continue;
        case cpp_Macro::LINE_NUMBER:
            out.appendSprintf("%d", file ? file->getLineNumber() : 0);
            continue;
        case cpp_Macro::DATE:
        case cpp_Macro::TIME:
        {
            char stamp[128];
            // The clock is read at each use, so two uses of __TIME__ in one run can differ. The
            // quotes are part of the format, which makes the result a string.
            UT_Date::dprintf(stamp,
                             macro->getKind() == cpp_Macro::DATE
                                 ? "\"%b %e %Y\""
                                 : "\"%T\"",
                             (long)::time(nullptr));
            out.append(stamp);
            continue;
        }
        default:
            break;
        }

        // The arguments and the body, one of each per nesting level, kept
        // from line to line.
        while (mySubs.entries() <= unsigned(myLevel))
        {
            mySubs.append(new UT_WorkBuffer);
            myArgs.append(new UT_StringArray);
        }
        // These references stay good while deeper levels add entries, since the arrays hold
        // pointers and the objects themselves do not move.
        UT_StringArray &args = *myArgs(unsigned(myLevel));
        UT_WorkBuffer &sub = *mySubs(unsigned(myLevel));
        args.clear();
        // On success pos stands just after the closing parenthesis. A function macro used without
        // an argument list is an error here, not plain text.
        if (macro->isFunction() &&
            !collectArgs(text, pos, macro->getParmCount(), args))
        {
            error.sprintf("Invalid arguments for macro \"%s\"",
                          macro->getName());
            return false;
        }
        sub.clear();
        macro->substitute(args, sub);
        // With a limit of 3, the line runs at depth 2, a body at 1 and a body within that at 0,
        // where the next ordinary macro fails. A macro that names itself therefore ends here
        // instead of recursing forever.
        if (depth <= 0)
        {
            error.strcpy("Macro recursion limit reached");
            return false;
        }
        // sub is the text being read by the nested call, so that call must work with the next
        // level's buffers or it would overwrite its own input.
        myLevel++;
        const bool expanded = expand(file, sub, out, depth, error);
        myLevel--;
        if (!expanded)
            return false;
    }
}

// Reads a macro call's arguments from text at pos, fetching more source lines when the list is not
// finished. It gives false on a wrong count, an empty argument or the end of input.
bool
CPP_Manager::collectArgs(UT_WorkBuffer &text, int &pos, int count,
                         UT_StringArray &args)
{
    // Skips white space, reading on at the end of the text.
    auto skipOn = [&]() -> bool {
        for (;;)
        {
            const char *s = text.buffer();
            while (isSpace(s[pos]))
                pos++;
            if (s[pos])
                return true;
            if (!readContinuation(text))
                return false;
            pos = 0;
            // Each extra line consumed is repaid with a newline later, so a call spread over three
            // lines yields one expanded line and two blank ones.
            myPendingNewlines++;
        }
    };

    if (!skipOn() || text.buffer()[pos] != '(')
        return false;
    pos++;
    if (count == 0)
    {
        // White space between the parentheses is allowed, anything else is not.
        if (!skipOn() || text.buffer()[pos] != ')')
            return false;
        pos++;
        return true;
    }

    bool closed = false;
    UT_WorkBuffer arg;
    while ((int)args.entries() < count && !closed)
    {
        if (!skipOn())
            return false;
        arg.clear();
        // Counts open parentheses inside the argument, so F((a,b),c) yields "(a,b)" and "c", not
        // three pieces.
        int depth = 0;
        for (;;)
        {
            const char *s = text.buffer();
            char c = s[pos];
            if (!c || c == '\n')
            {
                // Outside inner parentheses the end of a line ends the argument. Inside them the
                // argument carries on with the next line, and the line break itself is not stored.
                if (depth == 0)
                    break;
                if (!readContinuation(text))
                    return false;
                pos = 0;
                myPendingNewlines++;
                continue;
            }
            if (c == '\\' && s[pos + 1] && s[pos + 1] != '\n')
            {
                c = s[++pos];
                if (c != ',' && c != '(' && c != ')')
                {
                    arg.append(c);
                    pos++;
                    continue;
                }
            }
            else if (c == '"' || c == '\'')
            {
                int q = pos + 1;
                // Commas and parentheses within quotes do not count as separators. A quote left
                // open runs to the end of the line at most.
                while (s[q] && s[q] != '\n' && !(s[q] == c && s[q - 1] != '\\'))
                    q++;
                if (s[q] == c)
                    q++;
                arg.append(s + pos, q - pos);
                pos = q;
                if (arg.length() > 8191)
                    return false;
                continue;
            }
            if (c == '(')
                depth++;
            else if (c == ')')
            {
                if (depth == 0)
                {
                    closed = true;
                    pos++;
                    break;
                }
                depth--;
            }
            else if (c == ',' && depth == 0)
            {
                pos++;
                break;
            }
            arg.append(c);
            pos++;
            if (arg.length() > 8191)
                return false;
        }
        // F(,1) fails here, since an argument must hold at least one character.
        if (arg.isEmpty())
            return false;
        args.append(arg.buffer());
    }
    // Catches a list closed too early, such as F(1) for a macro with two parameters.
    if ((int)args.entries() != count)
        return false;
    // The last argument ended without the closing parenthesis, for instance at a line end. Only
    // white space may come before it now, so F(1,2,3) fails at the 3 when two arguments are
    // expected.
    if (!closed)
    {
        if (!skipOn() || text.buffer()[pos] != ')')
            return false;
        pos++;
    }
    return true;
}
