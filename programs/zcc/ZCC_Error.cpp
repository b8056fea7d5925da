/*
 * Turns a message code, a source position and two texts into one printable message. The
 * constructor fixes the severity from the range the code falls in, and formatMessage later joins
 * that severity to a text looked up in the database its caller passes. An error can therefore be
 * built and stored before a database is loaded.
 */
#include "ZCC_Error.h"

#include "ZCC_MessageDatabase.h"

ZCC_Error::ZCC_Error(int code, int fileId, int line, int column,
                     const char *arg1, const char *arg2)
    : UT_Error("ZCC", code, arg1, UT_ERROR_ERROR), myFileId(fileId),
      myLine(line), myColumn(column), mySecond(UT_String::ALWAYS_DEEP, arg2)
{
    setSeverity(severityOfCode(code));
}

ZCC_Error::~ZCC_Error() = default;

UT_ErrorSeverity
ZCC_Error::severityOfCode(int code)
{
    if (code < 999)
        return UT_ERROR_FATAL;
    if (code < 1999)
        return UT_ERROR_ERROR;
    if (code < 2999)
        return UT_ERROR_WARNING;
    if (code < 3999)
        return UT_ERROR_MESSAGE;
    return UT_ERROR_ERROR;
}

const char *
ZCC_Error::severityWord(int severity)
{
    switch (severity)
    {
    case UT_ERROR_MESSAGE:
        return "REMARK ";
    case UT_ERROR_WARNING:
        return "WARNING ";
    case UT_ERROR_ERROR:
    case UT_ERROR_FATAL:
        return "ERROR ";
    default:
        return "";
    }
}

void
ZCC_Error::formatMessage(std::string &out, const ZCC_MessageDatabase *db) const
{
    const char *text = db ? db->find(getErrorCode()) : nullptr;
    out.clear();
    if (!text)
    {
        out = std::string(getErrorType()) + ": unknown error: "
              + std::to_string(getErrorCode());
        return;
    }
    out = severityWord(getSeverity());
    out += "(" + std::to_string(getErrorCode()) + ") ";
    const char *args[2] = {getString() ? getString() : "", getSecondArg()};
    int used = 0;
    for (const char *p = text; *p; ++p)
    {
        // The two texts are used in order and once each, and args has two entries, hence the test
        // on used. With the texts a and b, "%s to %s, %s" becomes "a to b, %s".
        if (p[0] == '%' && p[1] == 's' && used < 2)
        {
            out += args[used++];
            ++p;
        }
        else
            out += *p;
    }
    if (out.size() > 8191)
        out.resize(8191);
}
