#ifndef ZCC_Error_h
#define ZCC_Error_h

#include <UT_Error.h>
#include <UT_String.h>

#include <string>

class ZCC_MessageDatabase;

// One numbered compiler message with its source position and two texts.
// The severity follows from the code: below 999 fatal, to 1998 error, to
// 2998 warning, to 3998 remark (message), above that error.
class ZCC_Error : public UT_Error
{
public:
    ZCC_Error(int code, int fileId, int line, int column, const char *arg1,
              const char *arg2);
    ~ZCC_Error() override;

    static UT_ErrorSeverity severityOfCode(int code);
    // "ERROR ", "WARNING ", "REMARK " or "" for the severity.
    static const char *severityWord(int severity);

    // The message text: severity word, "(code) " and the database text
    // with its first two "%s" replaced by the two texts (any other '%' is
    // kept as written); "ZCC: unknown error: code" when the database has
    // no text for the code. At most 8191 characters.
    void formatMessage(std::string &out, const ZCC_MessageDatabase *db) const;

    int getFileId() const { return myFileId; }
    int getLine() const { return myLine; }
    int getColumn() const { return myColumn; }
    const char *getSecondArg() const { return mySecond.nonNullBuffer(); }

private:
    int myFileId;
    int myLine;
    int myColumn;
    UT_String mySecond;
};

#endif
