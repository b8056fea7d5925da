/*
 * Appends error records to a dated text file and holds back quick repeats. The constructors fix
 * the severity threshold and file name, and an empty name switches logging off. The one-argument
 * logError supplies the clock, and the other filters, formats and writes under myLock. That lock
 * also covers myRecent and myLastTime, which decide whether a text is a repeat.
 */
#include "UT_ErrorLog.h"

#include "UT_EnvControl.h"
#include "UT_Error.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A short write continues from where it stopped and EINTR is retried; another failure drops the
// rest silently.
void
writeAll(int fd, const char *data, size_t size)
{
    while (size > 0)
    {
        ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

} // namespace

UT_ErrorLog::UT_ErrorLog()
    : myMinSeverity(UT_EnvControl::getInt(ENV_CORVANE_ERRORLOG_LEVEL)),
      myEnabled(false), myLastTime(0), myLock(0, false)
{
    setFile(UT_EnvControl::getString(ENV_CORVANE_ERRORLOG_FILENAME));
}

UT_ErrorLog::UT_ErrorLog(const char *filename, int minseverity)
    : myMinSeverity(minseverity), myEnabled(false), myLastTime(0),
      myLock(0, false)
{
    setFile(filename);
}

UT_ErrorLog::~UT_ErrorLog()
{
}

void
UT_ErrorLog::setFile(const char *filename)
{
    myFileName.harden(filename ? filename : "");
    myFileName.expandVariables();
    myEnabled = myFileName.isstring();
}

void
UT_ErrorLog::logError(const UT_Error *error)
{
    if (myEnabled)
        logError(error, ::time(nullptr));
}

void
UT_ErrorLog::logError(const UT_Error *error, time_t now)
{
    // Tested again because this overload can be called directly. With a minimum of 3, messages (1)
    // and prompts (2) stop here.
    if (!myEnabled || !error || int(error->getSeverity()) < myMinSeverity)
        return;

    // Formatting and file calls can change errno, which the reporting code may still need.
    int saved_errno = errno;
    myLock.lockNap();
    int fd = ::open(myFileName.buffer(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
    {
        UT_String msg;
        error->getErrorMessage(msg, UT_ERROR_NONE, true);
        const char *text = msg.nonNullBuffer();

        bool write = true;
        // A gap of 3 seconds or more since the last record means no remembered text can be within
        // 2 seconds, so the table is emptied instead of searched. For example, records at 100 and
        // 103 are both written, while an equal text at 100 and 102 is written once.
        if (now - myLastTime < 3)
        {
            UT_Thing when;
            if (myRecent.findSymbol(text, &when) && now - time_t(when.asWord()) <= 2)
                write = false;
        }
        else
            myRecent.clear();

        if (write)
        {
            UT_WorkBuffer line;
            char date[64];
            struct tm tm;
            if (::localtime_r(&now, &tm) && ::strftime(date, sizeof(date), "%Y-%m-%d %T: ", &tm))
                line.strcpy(date);
            line.append(text);
            line.append('\n');
            // One write: appends of several processes stay whole.
            writeAll(fd, line.buffer(), size_t(line.length()));
        }
        myLastTime = now;
        // Done for a suppressed text too, so a steady repeat counts from its latest arrival.
        myRecent.addSymbol(text, UT_Thing(intptr_t(now)));
        ::close(fd);
    }
    myLock.unlock();
    errno = saved_errno;
}

UT_ErrorLog &
UTgetErrorLog()
{
    // Never deleted, so code running during static destruction can still log.
    static UT_ErrorLog *theLog = new UT_ErrorLog();
    return *theLog;
}
