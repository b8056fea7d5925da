/*
 * Keeps one log for the process that formats messages, prints them with their source line and
 * counts them by severity. Files are registered first, and the id they get is what source lines,
 * context entries and messages refer to. A call to report loads the database if needed, prints the
 * pending context before a located message, then prints the message, its line and a caret. The log
 * is created on first use and deleted at exit, and it frees the file names it was given.
 */
#include "ZCC_ErrorLog.h"

#include "ZCC_Error.h"
#include "ZCC_Messages.h"

#include <UT_String.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
ZCC_ErrorLog *theLog = nullptr;
std::string theDatabasePath;
bool theDatabasePathSet = false;

void
destroyLog()
{
    delete theLog;
    theLog = nullptr;
}
}

ZCC_ErrorLog *
ZCC_ErrorLog::getInstance()
{
    if (!theLog)
    {
        theLog = new ZCC_ErrorLog;
        // The exit handler is registered once per process, even when resetInstance makes later
        // calls build a new log. It deletes whatever log exists at exit.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            atexit(destroyLog);
        }
    }
    return theLog;
}

void
ZCC_ErrorLog::resetInstance()
{
    destroyLog();
}

void
ZCC_ErrorLog::setDatabasePath(const char *path)
{
    // A null path brings back the normal search. A loaded database is dropped so that the next
    // report loads from the new place.
    theDatabasePathSet = path != nullptr;
    theDatabasePath = path ? path : "";
    if (theLog)
        theLog->myDatabase.reset();
}

ZCC_ErrorLog::ZCC_ErrorLog()
    : myPending(false), myRemarks(0), myWarnings(0), myFatals(0), myErrors(0)
{
}

ZCC_ErrorLog::~ZCC_ErrorLog()
{
    for (SourceFile &f : myFiles)
        free(f.name);
}

int
ZCC_ErrorLog::addSourceFile(char *name)
{
    myFiles.push_back({name, {}});
    return (int)myFiles.size() - 1;
}

int
ZCC_ErrorLog::findSourceFile(const char *name) const
{
    if (!name)
        return -1;
    // The search runs from the newest entry, so a name that was added twice gives the later id.
    for (int i = (int)myFiles.size() - 1; i >= 0; --i)
        if (myFiles[i].name && !strcmp(myFiles[i].name, name))
            return i;
    return -1;
}

void
ZCC_ErrorLog::addSourceLine(int fileId, int line, const char *text)
{
    if (fileId < 0 || fileId >= (int)myFiles.size())
    {
        printError("[FATAL] Invalid source file ID\n");
        return;
    }
    // Kept by line number; a line marker may name any number, so the
    // lines are held sparsely. A huge line is shown by its start only.
    const size_t shown = 4096;
    std::string &kept = myFiles[fileId].lines[line];
    // One character more than the limit is copied so that a cut can be noticed. A line of 5000
    // characters is copied as 4097, cut to 4096 and then gets the dots.
    kept = text ? std::string(text, strnlen(text, shown + 1)) : std::string();
    if (kept.size() > shown)
    {
        kept.resize(shown);
        kept += "...\n";
    }
}

bool
ZCC_ErrorLog::openDatabase()
{
    if (myDatabase)
        return true;
    std::string path = theDatabasePathSet ? theDatabasePath
                                          : ZCC_MessageDatabase::findFile();
    std::unique_ptr<ZCC_MessageDatabase> db(new ZCC_MessageDatabase);
    // On failure myDatabase stays null, so the next report tries to load it again.
    if (!db->load(path.c_str()))
        return false;
    myDatabase = std::move(db);
    return true;
}

void
ZCC_ErrorLog::printBySeverity(int severity, const char *fmt, const char *a,
                              int line, const char *b)
{
    switch (severity)
    {
    case 0:
    case 1:
        printInfo(fmt, a, line, b);
        break;
    case 3:
        printWarning(fmt, a, line, b);
        break;
    default:
        printError(fmt, a, line, b);
        break;
    }
}

void
ZCC_ErrorLog::report(ZCC_Error *message, bool replay)
{
    if (!message)
        return;
    // When replaying, the message still belongs to myDeferred, so owned stays empty. Otherwise it
    // deletes the message on every return below, the suppressed case included.
    std::unique_ptr<ZCC_Error> owned(replay ? nullptr : message);
    if (mySuppressed.count(message->getErrorCode()))
        return;
    // Printing goes on without a database: formatMessage then gets null and writes its "unknown
    // error" text with the code.
    if (!openDatabase())
        printError("[FATAL] Unable to open error messages database\n");
    std::string text;
    message->formatMessage(text, myDatabase.get());
    const int severity = message->getSeverity();
    if (message->getFileId() == -1 && message->getLine() == -1)
    {
        switch (severity)
        {
        case 0:
        case 1:
            printInfo("%s\n", text.c_str());
            break;
        case 3:
            printWarning("%s\n", text.c_str());
            break;
        default:
            printError("%s\n", text.c_str());
            break;
        }
        // an unpositioned error (an unknown context, an output not
        // written) fails the run as a located one does; an unpositioned
        // warning (an unused variable) counts in the summary
        if (severity == UT_ERROR_ERROR || severity == UT_ERROR_FATAL)
            ++myErrors;
        else if (severity == UT_ERROR_WARNING)
            ++myWarnings;
        return;
    }
    // The innermost context is printed first. The entries stay on the stack, and clearing
    // myPending keeps them from being printed again until a push or pop changes it. The nested
    // calls pass replay as true, so they don't enter this block.
    if (!replay && myPending)
    {
        for (int i = (int)myDeferred.size() - 1; i >= 0; --i)
            report(myDeferred[i].get(), true);
        myPending = false;
    }
    const int id = message->getFileId();
    const bool known = id >= 0 && id < (int)myFiles.size();
    const char *name = known && myFiles[id].name && *myFiles[id].name
                           ? myFiles[id].name : "{stdin}";
    const int line = message->getLine();
    printBySeverity(severity, "\"%s\" line %d %s\n", name, line, text.c_str());
    const char *source = "";
    if (known)
    {
        auto it = myFiles[id].lines.find(line);
        if (it != myFiles[id].lines.end())
            source = it->second.c_str();
    }
    // (a huge line is shown by its start, and so is the caret's place)
    const int column = std::min(message->getColumn() > 1 ? message->getColumn() : 1, 4100);
    if (!replay)
    {
        switch (severity)
        {
        case 0:
        case 1:
            // The width right-aligns the caret: column 5 gives four spaces and then "^". A column
            // below 1 was raised to 1 above.
            printInfo("%s\n%*s\n", source, column, "^");
            break;
        case 3:
            printWarning("%s\n%*s\n", source, column, "^");
            break;
        default:
            printError("%s\n%*s\n", source, column, "^");
            break;
        }
    }
    else
        printBySeverity(severity, "%s\n", source);
    switch (severity)
    {
    case 1:
        ++myRemarks;
        break;
    case 3:
        ++myWarnings;
        break;
    case 5:
        ++myFatals;
        break;
    default:
        ++myErrors;
        break;
    }
}

void
ZCC_ErrorLog::countError()
{
    ++myErrors;
}

void
ZCC_ErrorLog::pushContext(int fileId, int line, int column)
{
    if (fileId < 0 || line < 0)
        return;
    myDeferred.emplace_back(new ZCC_Error(3004, fileId, line, column, "", ""));
    myPending = true;
}

void
ZCC_ErrorLog::popContext()
{
    if (myDeferred.empty())
        return;
    myDeferred.pop_back();
    // The shorter stack counts as a new context, so what is left of it is printed before the next
    // located message.
    myPending = true;
}

void
ZCC_ErrorLog::suppressWarnings(const char *text)
{
    // Tokenizing writes into the buffer, so it works on a copy of the caller's text.
    UT_String copy(text, 1);
    char *items[299];
    int n = copy.isstring() ? copy.tokenizeInPlace(items, 299, ',') : 0;
    for (int i = 0; i < n; ++i)
    {
        int code = atoi(items[i]);
        // Just the warning range can be suppressed. For "2001,1004" the first code is stored and
        // the second is reported as 3008; an item that is not a number reads as 0 and is reported
        // too.
        if (code >= 2000 && code <= 2998)
            mySuppressed.insert(code);
        else
            report(new ZCC_Error(3008, -1, -1, 0, items[i], ""), false);
    }
}
