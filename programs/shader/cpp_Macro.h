#ifndef CPP_MACRO_H
#define CPP_MACRO_H

// A macro record: name, body (a function-like body holds numbered
// parameter places "#i#"), parameter count (-1: object-like) and kind
// (0 ordinary, 1 __FILE__, 2 __LINE__, 3 __DATE__, 4 __TIME__).

#include "UT_String.h"

class UT_StringArray;
class UT_WorkBuffer;

class cpp_Macro
{
public:
    enum { ORDINARY = 0, FILE_NAME, LINE_NUMBER, DATE, TIME };

    cpp_Macro(const char *name, const char *body, int parms, int kind);

    const char *getName() const { return myName.buffer(); }
    const char *getBody() const { return myBody.buffer(); }
    int getParmCount() const { return myParmCount; }
    int getKind() const { return myKind; }
    bool isFunction() const { return myParmCount >= 0; }

    // Same body text and parameter count (dynamic macros always differ).
    bool sameAs(const cpp_Macro &other) const;

    // Appends the body text (up to its end or first newline) with every
    // use of a parameter replaced by its place.
    static void compileBody(const char *text, const UT_StringArray &parms,
                            UT_WorkBuffer &out);
    // Appends the body with each place replaced by its argument.
    void substitute(const UT_StringArray &args, UT_WorkBuffer &out) const;

private:
    UT_String myName;
    UT_String myBody;
    int myParmCount;
    int myKind;
};

#endif
