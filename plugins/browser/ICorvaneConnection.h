#ifndef ICorvaneConnection_h
#define ICorvaneConnection_h

#include <nsISupports.h>

// The connection component's contract ID (libdefurl creates it by this).
#define CORVANE_CONNECTION_CONTRACTID "@corvane.org/browser/connection;1"

// Runs text in the host application: commands, python statements and
// expressions; and keeps one string per process. Strings handed out are
// nsMemory allocations the caller frees.
class ICorvaneConnection : public nsISupports
{
public:
    NS_DECLARE_STATIC_IID({0x7eae8306, 0x9d9f, 0x43aa, {0xae, 0xff, 0x51, 0x7e, 0x86, 0xa3, 0xd0, 0x6f}})

    virtual nsresult SetSocketPortNum(PRInt32 port) = 0;
    virtual nsresult Run(const char *command, char **result) = 0;
    virtual nsresult RunPythonStatements(const char *statements) = 0;
    virtual nsresult RunPythonExpression(const char *expression, char **result) = 0;
    virtual nsresult StashString(const char *text) = 0;
    virtual nsresult GetStashedString(char **result) = 0;
};

#endif
