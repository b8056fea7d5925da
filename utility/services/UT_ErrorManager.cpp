/*
 * Collects error records in managers and keeps the managers on a process-wide stack. The add
 * operations build a record, send it to the error log and hand it to append, which applies the
 * size limit and tracks the worst severity. Removals only mark that severity stale, and the next
 * getSeverity or append rescans the list. The UTadd functions forward to the manager on top of the
 * stack, so a push redirects reports until the matching pop. UTcheckOutStream turns a bad stream
 * or errno after a save into such a report.
 */
#include "UT_ErrorManager.h"

#include "UT_EnvControl.h"
#include "UT_Error.h"
#include "UT_ErrorLog.h"
#include "UT_OutStreamCheck.h"
#include "UT_Performance.h"
#include "UT_RefArray.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <unordered_set>

namespace {

// The list keeps at most this many records (plus records worse than all
// before them).
const unsigned theMaxErrors = 40;

// Made on first call and never deleted, so static constructors and destructors elsewhere can
// report errors whatever their order.
UT_RefArray<UT_ErrorManager> &
errorManagers()
{
    static UT_RefArray<UT_ErrorManager> *theErrorManagers =
        new UT_RefArray<UT_ErrorManager>();
    return *theErrorManagers;
}

} // namespace

UT_ErrorManager::UT_ErrorManager() : mySeverity(UT_ERROR_NONE), myFlags(0)
{
}

UT_ErrorManager::UT_ErrorManager(const UT_ErrorManager &src)
    : mySeverity(UT_ERROR_NONE), myFlags(0)
{
    copyRecords(src);
}

UT_ErrorManager::~UT_ErrorManager()
{
    clearAndDestroyErrors();
}

UT_ErrorManager &
UT_ErrorManager::operator=(const UT_ErrorManager &src)
{
    // Without this test, self-assignment would destroy the records it is about to copy.
    if (this != &src)
    {
        clearAndDestroyErrors();
        copyRecords(src);
    }
    return *this;
}

// The list must be empty on entry, since nothing held is freed here. Records go straight into the
// array, so copies are neither logged again nor cut at the limit, and a pending scan flag comes
// along with the severity it refers to.
void
UT_ErrorManager::copyRecords(const UT_ErrorManager &src)
{
    unsigned n = src.myErrors.entries();
    myErrors.resize(n);
    for (unsigned i = 0; i < n; ++i)
    {
        const UT_Error *e = src.myErrors(i);
        myErrors.append(new UT_Error(e->getErrorType(), e->getErrorCode(),
                                     e->getString(), e->getSeverity()));
    }
    mySeverity = src.mySeverity;
    myFlags = src.myFlags;
}

UT_ErrorSeverity
UT_ErrorManager::addRecord(const char *type, int code, const char *msg,
                           UT_ErrorSeverity severity, bool toMonitor)
{
    UT_Error *error = new UT_Error(type, code, msg, severity);
    // Logged before append, which may delete the record when the list is full. A record dropped at
    // the limit therefore still reaches the log.
    UTgetErrorLog().logError(error);
    if (toMonitor)
    {
        UT_Performance *perf = UTgetPerformance();
        if (perf && perf->isReportingErrors())
        {
            UT_String text;
            error->getErrorMessage(text, UT_ERROR_NONE, true);
            perf->logMessage(text.nonNullBuffer(), 1, -1.0f, nullptr);
        }
    }
    return append(error);
}

UT_ErrorSeverity
UT_ErrorManager::addMessage(const char *type, int code, const char *msg)
{
    return addRecord(type, code, msg, UT_ERROR_MESSAGE);
}

UT_ErrorSeverity
UT_ErrorManager::addPrompt(const char *type, int code, const char *msg)
{
    return addRecord(type, code, msg, UT_ERROR_PROMPT);
}

UT_ErrorSeverity
UT_ErrorManager::addWarning(const char *type, int code, const char *msg)
{
    return addRecord(type, code, msg, UT_ERROR_WARNING);
}

UT_ErrorSeverity
UT_ErrorManager::addError(const char *type, int code, const char *msg)
{
    return addRecord(type, code, msg, UT_ERROR_ERROR, true);
}

UT_ErrorSeverity
UT_ErrorManager::addFatal(const char *type, int code, const char *msg)
{
    return addRecord(type, code, msg, UT_ERROR_FATAL);
}

UT_ErrorSeverity
UT_ErrorManager::addError(UT_Error *error)
{
    if (!error)
        return getSeverity();
    UTgetErrorLog().logError(error);
    return append(error);
}

UT_ErrorSeverity
UT_ErrorManager::systemError(const char *msg)
{
    // errno is read as an argument, before the allocation and logging in addRecord can change it.
    return addRecord("System", errno, msg, UT_ERROR_ERROR);
}

UT_ErrorSeverity
UT_ErrorManager::commonWarning(UT_CommonErrorCode code, const char *msg)
{
    return addRecord("Common", code, msg, UT_ERROR_WARNING);
}

UT_ErrorSeverity
UT_ErrorManager::commonError(UT_CommonErrorCode code, const char *msg)
{
    return addRecord("Common", code, msg, UT_ERROR_ERROR, true);
}

// The caller must not use the pointer afterwards, as the record may already be gone. With 40
// records whose worst is a warning (3), another warning is deleted, but an error (4) is stored as
// the 41st and raises the worst to 4. The next error is then no worse and is deleted. Nothing is
// logged here, so moved records are not logged twice.
UT_ErrorSeverity
UT_ErrorManager::append(UT_Error *error)
{
    if (!error)
        return getSeverity();
    // A stale worst severity would let a record worse than every one held
    // fall to the 40-record limit.
    if (myFlags & FLAG_NEED_SCAN)
        computeSeverity();
    if (error->getSeverity() > mySeverity)
    {
        mySeverity = error->getSeverity();
        myErrors.append(error);
        myFlags &= (uint8)~(FLAG_READ | FLAG_NEED_SCAN);
    }
    else if (myErrors.entries() < theMaxErrors)
    {
        myErrors.append(error);
        myFlags &= (uint8)~FLAG_READ;
    }
    else
        delete error;
    return mySeverity;
}

// Separators are written before the filter is applied, so line numbers match record positions.
// Records of severity 3, 4, 3 with filter 4 give an empty line, the message and another empty
// line, and the result is 1.
int
UT_ErrorManager::getErrorMessages(UT_String &out, UT_ErrorSeverity filter,
                                  bool labels)
{
    UT_WorkBuffer buf;
    UT_String msg;
    UT_ErrorSeverity prev = UT_ERROR_NONE;
    int count = 0;
    for (unsigned i = 0, n = myErrors.entries(); i < n; ++i)
    {
        const UT_Error *e = myErrors(i);
        if (i > 0)
            buf.append('\n');
        e->getErrorMessage(msg, prev, labels);
        // Advances past filtered records too, so whether a line is labelled or indented depends on
        // its neighbour in the list, not on the line last written.
        prev = e->getSeverity();
        if ((filter == UT_ERROR_NONE || filter == e->getSeverity()) && msg.isstring())
        {
            buf.append(msg.buffer());
            ++count;
        }
    }
    buf.copyIntoString(out);
    myFlags |= FLAG_READ;
    return count;
}

// Walks from the end, so the newest of several equal texts enters the set first and the older ones
// are deleted: A, B, A becomes B, A. Texts are compared without labels, so a warning and an error
// with the same wording count as duplicates.
void
UT_ErrorManager::pruneDuplicates()
{
    std::unordered_set<std::string> seen;
    UT_String msg;
    bool removed = false;
    for (unsigned i = myErrors.entries(); i-- > 0;)
    {
        myErrors(i)->getErrorMessage(msg, UT_ERROR_NONE, false);
        // Records with no text are left alone and are not treated as equal to each other.
        if (!msg.isstring())
            continue;
        if (!seen.insert(msg.buffer()).second)
        {
            delete myErrors(i);
            // The slot is nulled and the gaps are closed after the walk, which keeps the remaining
            // indices valid meanwhile.
            myErrors(i) = nullptr;
            removed = true;
        }
    }
    if (removed)
    {
        myErrors.removeZeros();
        // The worst severity may have belonged to a deleted record.
        myFlags |= FLAG_NEED_SCAN;
    }
}

// Out-of-range bounds are clamped: with 5 records, first -2 and last 9 take records 0 to 4. A
// first at or past the count takes nothing. Records enter through append, so the 40-record limit
// of this manager applies to them.
int
UT_ErrorManager::stealErrors(UT_ErrorManager &src, int first, int last,
                             UT_ErrorSeverity severity, bool copy)
{
    int n = src.getNumErrors();
    if (&src == this || n == 0 || first > n)
        return 0;
    if (first < 0)
        first = 0;
    if (first >= n || last < 0 || last >= n)
        last = n - 1;

    int taken = 0;
    bool moved = false;
    for (int i = first; i <= last; ++i)
    {
        UT_Error *e = src.myErrors(unsigned(i));
        if (!e || (severity != UT_ERROR_NONE && e->getSeverity() != severity))
            continue;
        if (copy)
            append(new UT_Error(e->getErrorType(), e->getErrorCode(),
                                e->getString(), e->getSeverity()));
        else
        {
            // Cleared before append, which may delete the record; src must not keep a pointer to
            // it.
            src.myErrors(unsigned(i)) = nullptr;
            append(e);
            moved = true;
        }
        // Counts records handed to append, including those it destroys at the limit.
        ++taken;
    }
    if (moved)
    {
        src.myErrors.removeZeros();
        // The worst record may have left src, so its severity needs a new scan.
        src.myFlags |= FLAG_READ | FLAG_NEED_SCAN;
    }
    myFlags &= (uint8)~FLAG_READ;
    return taken;
}

int
UT_ErrorManager::removeError(int index)
{
    if (index < 0 || index >= getNumErrors())
        return -1;
    myErrors.removeAt(unsigned(index));
    // The record taken out may have been the worst one.
    myFlags |= FLAG_NEED_SCAN;
    return index;
}

int
UT_ErrorManager::findError(const char *type, int code) const
{
    for (unsigned i = 0, n = myErrors.entries(); i < n; ++i)
    {
        const UT_Error *e = myErrors(i);
        if (e->getErrorCode() != code)
            continue;
        const char *t = e->getErrorType();
        // Two null type names match each other, but a null does not match a name.
        if ((!t && !type) || (t && type && ::strcmp(t, type) == 0))
            return int(i);
    }
    return -1;
}

// A pending scan flag may stay set; scanning the empty list gives the same UT_ERROR_NONE.
void
UT_ErrorManager::clearAndDestroyErrors()
{
    for (unsigned i = myErrors.entries(); i-- > 0;)
        delete myErrors(i);
    myErrors.entries(0);
    mySeverity = UT_ERROR_NONE;
    myFlags |= FLAG_READ;
}

void
UT_ErrorManager::computeSeverity()
{
    UT_ErrorSeverity worst = UT_ERROR_NONE;
    for (unsigned i = 0, n = myErrors.entries(); i < n; ++i)
    {
        if (myErrors(i)->getSeverity() > worst)
            worst = myErrors(i)->getSeverity();
    }
    mySeverity = worst;
    myFlags &= (uint8)~FLAG_NEED_SCAN;
}

// ---------------------------------------------------------------------------
// The manager stack
// ---------------------------------------------------------------------------

UT_ErrorManager *
UTgetErrorManager()
{
    UT_RefArray<UT_ErrorManager> &stack = errorManagers();
    // Lets the free functions below report without an earlier push.
    if (stack.entries() == 0)
        stack.insert(0);
    return &stack.last();
}

void
UTpushErrorManager()
{
    UT_RefArray<UT_ErrorManager> &stack = errorManagers();
    stack.insert(stack.entries());
}

// Popping an empty stack does nothing. After the last manager is popped, the next
// UTgetErrorManager call starts a new empty one.
void
UTpopErrorManager()
{
    UT_RefArray<UT_ErrorManager> &stack = errorManagers();
    if (stack.entries() > 0)
        stack.removeAt(stack.entries() - 1);
}

UT_ErrorSeverity
UTaddMessage(const char *type, int code, const char *msg)
{
    return UTgetErrorManager()->addMessage(type, code, msg);
}

UT_ErrorSeverity
UTaddPrompt(const char *type, int code, const char *msg)
{
    return UTgetErrorManager()->addPrompt(type, code, msg);
}

UT_ErrorSeverity
UTaddWarning(const char *type, int code, const char *msg)
{
    return UTgetErrorManager()->addWarning(type, code, msg);
}

UT_ErrorSeverity
UTaddError(const char *type, int code, const char *msg)
{
    return UTgetErrorManager()->addError(type, code, msg);
}

UT_ErrorSeverity
UTaddFatal(const char *type, int code, const char *msg)
{
    return UTgetErrorManager()->addFatal(type, code, msg);
}

UT_ErrorSeverity
UTaddError(UT_Error *error)
{
    return UTgetErrorManager()->addError(error);
}

// errno must still hold the value of the failed call on entry, so call this before any cleanup
// that might change it.
UT_ErrorSeverity
UTaddSystemError(const char *msg)
{
    return UTgetErrorManager()->systemError(msg);
}

UT_ErrorSeverity
UTaddCommonWarning(UT_CommonErrorCode code, const char *msg)
{
    return UTgetErrorManager()->commonWarning(code, msg);
}

UT_ErrorSeverity
UTaddCommonError(UT_CommonErrorCode code, const char *msg)
{
    return UTgetErrorManager()->commonError(code, msg);
}

// May rescan the records first, when a removal left the stored severity stale.
UT_ErrorSeverity
UTgetErrorSeverity()
{
    return UTgetErrorManager()->getSeverity();
}

int
UTfindError(const char *type, int code)
{
    return UTgetErrorManager()->findError(type, code);
}

// ---------------------------------------------------------------------------
// Write check
// ---------------------------------------------------------------------------

namespace {

// Errors that make a save suspect even if the stream reports no failure. ENOSTR and ENOSR are
// guarded because some platforms do not define them.
bool
isWriteErrno(int err)
{
    switch (err)
    {
    case EIO:
    case EMFILE:
    case ENOSPC:
    case EROFS:
#ifdef ENOSTR
    case ENOSTR:
#endif
#ifdef ENOSR
    case ENOSR:
#endif
    case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

// The utility core's writers check through UTcheckOutStream from the start
// of the process.
struct OutStreamCheckInstaller
{
    OutStreamCheckInstaller() { UTsetOutStreamCheck(UTcheckOutStream); }
} theOutStreamCheckInstaller;

} // namespace

// errno counts even when the stream is good, so a leftover ENOSPC from an earlier call also gives
// false. It has to belong to the writes being checked.
bool
UTcheckOutStream(std::ostream &os, const char *operation, const char *path)
{
    // Taken first, because the setting lookup and the printing below can change errno.
    const int err = errno;
    if (err != 0 && UT_EnvControl::getInt(ENV_CORVANE_VERBOSE_ERROR))
    {
        ::fprintf(stderr, "Corvane Save error detected:\n");
        ::fprintf(stderr, "errno %d (%s) path(%s) operation(%s)\n\r", err,
                  ::strerror(err), path ? path : "", operation ? operation : "");
    }

    // A failed stream is never a good write, whatever errno says.
    if (!os.fail() && !isWriteErrno(err))
    {
        errno = err;
        return true;
    }

    UT_WorkBuffer text;
    // Builds the argument text from its parts: operation "Save", errno ENOSPC and path "/tmp/a"
    // give "Save <No space left on device> /tmp/a".
    text.strcpy(operation ? operation : "");
    if (err != 0)
    {
        const char *reason = ::strerror(err);
        if (reason && *reason)
        {
            text.append(" <");
            text.append(reason);
            text.append("> ");
        }
    }
    if (path && *path)
        text.append(path);
    UTaddCommonError(UT_CE_FILE_WRITE, text.buffer());
    // Restored last, since logging and reporting above can change it.
    errno = err;
    return false;
}
