#ifndef UT_ERRORMANAGER_H
#define UT_ERRORMANAGER_H

// Error records are collected by the current error manager, the top of a
// process-wide stack. Utility code reports a failure with, for example,
//
//   UTaddCommonError(UT_CE_FILE_OPEN, path);   // "Common" code 2
//   UTaddError("SIM", 8);                      // any type with a message file
//
// and returns 0, false or -1; the caller reads the messages back with
// UTgetErrorManager()->getErrorMessages(text). Every record added through
// the add operations also goes to the error log (UT_ErrorLog). The managers,
// their stack and the message cache take no lock: one thread at a time.

#include "UT_ErrorSeverity.h"
#include "UT_PtrArray.h"
#include "SYS_Types.h"

#include <iosfwd>

class UT_Error;
class UT_String;

// Codes of the error type "Common" (texts in the "Common" message file).
enum UT_CommonErrorCode
{
    UT_CE_MESSAGE = 0,        // the argument text alone
    UT_CE_FILE_NOT_FOUND = 1, // a file could not be found
    UT_CE_FILE_OPEN = 2,      // a file could not be opened
    UT_CE_FILE_READ = 3,      // a read failed
    UT_CE_FILE_WRITE = 4      // a write failed (UTcheckOutStream)
};

class UT_ErrorManager
{
public:
    UT_ErrorManager();
    // Copies hold copies of the records.
    UT_ErrorManager(const UT_ErrorManager &src);
    ~UT_ErrorManager();
    UT_ErrorManager &operator=(const UT_ErrorManager &src);

    // Create a record of severity 1 to 5, log it and append it. Return the
    // worst severity. addError and commonError also copy the message to
    // the performance monitor when it reports errors.
    UT_ErrorSeverity addMessage(const char *type, int code, const char *msg = nullptr);
    UT_ErrorSeverity addPrompt(const char *type, int code, const char *msg = nullptr);
    UT_ErrorSeverity addWarning(const char *type, int code, const char *msg = nullptr);
    UT_ErrorSeverity addError(const char *type, int code, const char *msg = nullptr);
    UT_ErrorSeverity addFatal(const char *type, int code, const char *msg = nullptr);
    // Logs and appends a record the caller made; the manager owns it.
    UT_ErrorSeverity addError(UT_Error *error);

    // "System" error of the current errno, severity 4.
    UT_ErrorSeverity systemError(const char *msg = nullptr);
    UT_ErrorSeverity commonWarning(UT_CommonErrorCode code, const char *msg = nullptr);
    UT_ErrorSeverity commonError(UT_CommonErrorCode code, const char *msg = nullptr);

    // Takes ownership. The list holds at most 40 records, except that a
    // record worse than all before it is always kept; others past 40 are
    // destroyed. Returns the worst severity.
    UT_ErrorSeverity append(UT_Error *error);

    // The messages joined by newlines (one per record, a record filtered
    // out leaves an empty line); filter 0 takes every severity. Returns the
    // number of messages written and sets the read flag.
    int getErrorMessages(UT_String &out, UT_ErrorSeverity filter = UT_ERROR_NONE,
                         bool labels = true);

    // Of records with equal messages only the last stays.
    void pruneDuplicates();
    // Takes the records first..last (-1: to the end) of src, of one
    // severity or of all (0), as copies or moved out of src. Returns the
    // number taken.
    int stealErrors(UT_ErrorManager &src, int first = 0, int last = -1,
                    UT_ErrorSeverity severity = UT_ERROR_NONE, bool copy = false);
    // Takes the record out of the list without destroying it: the caller
    // owns it from now on (fetch it with getError first). Returns the index,
    // or -1 when out of range.
    int removeError(int index);
    // Index of the first record of that type and code, or -1.
    int findError(const char *type, int code) const;
    void clearAndDestroyErrors();
    // Recomputes the worst severity from the records.
    void computeSeverity();

    int getNumErrors() const { return (int)myErrors.entries(); }
    UT_Error *getError(int index) const
    {
        return (index >= 0 && index < getNumErrors()) ? myErrors(unsigned(index)) : nullptr;
    }
    // The worst severity, recomputed first when a removal made it stale.
    UT_ErrorSeverity getSeverity()
    {
        if (myFlags & FLAG_NEED_SCAN)
            computeSeverity();
        return mySeverity;
    }

    // Read: the messages were fetched or the list cleared since the last
    // record arrived.
    bool isRead() const { return (myFlags & FLAG_READ) != 0; }
    bool needsScan() const { return (myFlags & FLAG_NEED_SCAN) != 0; }
    void setReadFlag(int onoff) { setFlag(FLAG_READ, onoff); }
    void setNeedScan(int onoff) { setFlag(FLAG_NEED_SCAN, onoff); }

private:
    enum
    {
        FLAG_READ = 0x01,
        FLAG_NEED_SCAN = 0x02
    };

    void setFlag(uint8 bit, int onoff)
    {
        if (onoff)
            myFlags |= bit;
        else
            myFlags &= (uint8)~bit;
    }
    // Logs the new record (and, with toMonitor, copies it to the
    // performance monitor when that reports errors), then appends it.
    UT_ErrorSeverity addRecord(const char *type, int code, const char *msg,
                               UT_ErrorSeverity severity, bool toMonitor = false);
    void copyRecords(const UT_ErrorManager &src);

    UT_PtrArray<UT_Error *> myErrors;
    UT_ErrorSeverity mySeverity;
    uint8 myFlags;
};

// The current manager (one is made when the stack is empty). The pointer
// stays valid until the next push.
UT_ErrorManager *UTgetErrorManager();
// A new empty manager becomes current.
void UTpushErrorManager();
// Destroys the current manager and its records.
void UTpopErrorManager();

UT_ErrorSeverity UTaddMessage(const char *type, int code, const char *msg = nullptr);
UT_ErrorSeverity UTaddPrompt(const char *type, int code, const char *msg = nullptr);
UT_ErrorSeverity UTaddWarning(const char *type, int code, const char *msg = nullptr);
UT_ErrorSeverity UTaddError(const char *type, int code, const char *msg = nullptr);
UT_ErrorSeverity UTaddFatal(const char *type, int code, const char *msg = nullptr);
UT_ErrorSeverity UTaddError(UT_Error *error);
UT_ErrorSeverity UTaddSystemError(const char *msg = nullptr);
UT_ErrorSeverity UTaddCommonWarning(UT_CommonErrorCode code, const char *msg = nullptr);
UT_ErrorSeverity UTaddCommonError(UT_CommonErrorCode code, const char *msg = nullptr);
UT_ErrorSeverity UTgetErrorSeverity();
int UTfindError(const char *type, int code);

// Write check after saving to a stream: true when the last write can be
// taken as good. A stream in a failed state, or errno holding a device or
// space error (EIO, EMFILE, ENOSPC, EROFS, ENOSTR, ENOSR, ETIMEDOUT), adds
// a "Common" error of code 4 and gives false. errno is left as it was.
bool UTcheckOutStream(std::ostream &os, const char *operation, const char *path);

#endif
