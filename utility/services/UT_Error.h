#ifndef UT_ERROR_H
#define UT_ERROR_H

#include "UT_ErrorSeverity.h"
#include "UT_String.h"

// One error record: an error type (the name of a message file, or "System"
// for errno values), a code within it, an optional argument text and a
// severity. The type name is borrowed (pass a literal or text that outlives
// the record); the argument text is copied.
//
// The message of code n of type T is line n of the message file "error/T"
// found along the main search path. In it "%s" stands for the argument
// text and "%%" for a percent sign; nothing else is interpreted.
class UT_Error
{
public:
    UT_Error(const char *type, int code, const char *string = nullptr,
             UT_ErrorSeverity severity = UT_ERROR_ERROR);
    virtual ~UT_Error();

    UT_Error(const UT_Error &) = delete;
    UT_Error &operator=(const UT_Error &) = delete;

    // The full message. For "System": strerror of the code, with
    // " (text)" when there is an argument text. Otherwise the message-file
    // text; with labels each line is prefixed by the severity label (or
    // indented when the severity equals prev).
    virtual void getErrorMessage(UT_String &out, UT_ErrorSeverity prev,
                                 bool labels) const;

    // The message-file form of getErrorMessage under the given type name;
    // "type: unknown error: code" when the type has no text for the code.
    void stdGetErrorMessage(UT_String &out, const char *type,
                            UT_ErrorSeverity prev, bool labels) const;

    // The raw text of code in the message file of type, labelled when
    // labels is set. False (out unchanged) when the file or the code is
    // missing. Parsed files are cached for the process.
    static bool getFileString(UT_String &out, const char *type, int code,
                              UT_ErrorSeverity severity, UT_ErrorSeverity prev,
                              bool labels);

    // Expands the "%s" and "%%" of a message text with arg (null: empty);
    // any other '%' is copied as it is.
    static void formatMessage(UT_String &out, const char *text, const char *arg);

    const char *getErrorType() const { return myErrorType.buffer(); }
    const char *getString() const { return myString.buffer(); }
    UT_ErrorSeverity getSeverity() const { return mySeverity; }
    int getErrorCode() const { return myErrorCode; }

    // The type name is borrowed; the text is copied (null clears it).
    void setErrorType(const char *type) { myErrorType = type; }
    void setErrorString(const char *string) { myString = string; }
    void setErrorCode(int code) { myErrorCode = code; }
    void setSeverity(UT_ErrorSeverity severity) { mySeverity = severity; }

protected:
    UT_String myErrorType; // borrowed
    UT_String myString;    // always deep
    UT_ErrorSeverity mySeverity;
    int myErrorCode;
};

#endif
