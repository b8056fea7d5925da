#ifndef ZCC_ErrorLog_h
#define ZCC_ErrorLog_h

#include "ZCC_MessageDatabase.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ZCC_Error;

// The process-wide message log: the message database, the source files
// and their kept lines for display, the stack of context remarks printed
// before the next located message, counters per severity and the set of
// suppressed warnings.
class ZCC_ErrorLog
{
public:
    static ZCC_ErrorLog *getInstance();
    // For tests: a fresh log (the database is searched again).
    static void resetInstance();
    // For tests: take the database from this file instead.
    static void setDatabasePath(const char *path);

    ~ZCC_ErrorLog();

    // Takes over the allocated name (freed with the log); the new file id.
    int addSourceFile(char *name);
    int findSourceFile(const char *name) const;
    int getNumSourceFiles() const { return (int)myFiles.size(); }
    void addSourceLine(int fileId, int line, const char *text);

    // Prints (or drops, when suppressed) and counts the message, which the
    // log owns from now on unless replaying.
    void report(ZCC_Error *message, bool replay);
    // An error printed outside the log (the preprocessor's own lines).
    void countError();
    void pushContext(int fileId, int line, int column);
    void popContext();
    void suppressWarnings(const char *text);
    bool isSuppressed(int code) const { return mySuppressed.count(code) != 0; }

    int getRemarks() const { return myRemarks; }
    int getWarnings() const { return myWarnings; }
    int getFatals() const { return myFatals; }
    int getErrors() const { return myErrors; }

private:
    ZCC_ErrorLog();
    bool openDatabase();
    void printBySeverity(int severity, const char *fmt, const char *a,
                         int line = 0, const char *b = nullptr);

    struct SourceFile
    {
        char *name;
        std::map<int, std::string> lines;
    };

    std::unique_ptr<ZCC_MessageDatabase> myDatabase;
    std::vector<SourceFile> myFiles;
    std::vector<std::unique_ptr<ZCC_Error>> myDeferred;
    bool myPending;
    std::set<int> mySuppressed;
    int myRemarks;
    int myWarnings;
    int myFatals;
    int myErrors;
};

#endif
