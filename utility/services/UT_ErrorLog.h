#ifndef UT_ERRORLOG_H
#define UT_ERRORLOG_H

#include "UT_Lock.h"
#include "UT_String.h"
#include "UT_SymbolTable.h"

#include <ctime>

class UT_Error;

// The dated error log: every record of at least the minimum severity is
// appended to the log file as "YYYY-MM-DD HH:MM:SS: message". A message
// repeated at intervals of at most 2 seconds is written once. The file is
// opened for each record (O_APPEND), so several processes may share it.
// Thread-safe.
class UT_ErrorLog
{
public:
    // From the settings CORVANE_ERRORLOG_LEVEL (default 3) and
    // CORVANE_ERRORLOG_FILENAME (variables expanded; empty: no log).
    UT_ErrorLog();
    // An explicit file (variables expanded) and minimum severity.
    UT_ErrorLog(const char *filename, int minseverity);
    ~UT_ErrorLog();

    UT_ErrorLog(const UT_ErrorLog &) = delete;
    UT_ErrorLog &operator=(const UT_ErrorLog &) = delete;

    void logError(const UT_Error *error);
    // logError at the given clock reading (seconds).
    void logError(const UT_Error *error, time_t now);

    bool isEnabled() const { return myEnabled; }
    int getMinSeverity() const { return myMinSeverity; }
    const char *getFileName() const { return myFileName.buffer(); }

private:
    void setFile(const char *filename);

    int myMinSeverity;
    UT_String myFileName;
    bool myEnabled;
    // Message text -> time it was last logged.
    UT_SymbolTable myRecent;
    time_t myLastTime;
    UT_Lock myLock;
};

// The process log, made on first use.
UT_ErrorLog &UTgetErrorLog();

#endif
