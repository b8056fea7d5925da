#ifndef CorvaneConnectionImpl_h
#define CorvaneConnectionImpl_h

#include "ICorvaneConnection.h"

class UT_String;
class UT_WorkBuffer;

// The connection component: each call sends its text to the host's command
// port wrapped in a one-element XML document and hands back the reply. The
// port and the stash belong to the process, not to an instance.
class CorvaneConnectionImpl : public ICorvaneConnection
{
public:
    CorvaneConnectionImpl();

    nsresult QueryInterface(const nsIID &iid, void **result) override;
    NS_IMPL_INLINE_REFCOUNTING
    nsresult SetSocketPortNum(PRInt32 port) override;
    nsresult Run(const char *command, char **result) override;
    nsresult RunPythonStatements(const char *statements) override;
    nsresult RunPythonExpression(const char *expression, char **result) override;
    nsresult StashString(const char *text) override;
    nsresult GetStashedString(char **result) override;

    // One exchange with the host; the reply, or the connection error text.
    static bool runCommandUsingSocket(const char *document, UT_String &reply, int port);
    // The command document of a text.
    static void buildXML(const char *text, const char *tag, UT_WorkBuffer &out);
    // The text as CDATA, every "]]>" split across two sections.
    static void encodeAsCData(const char *text, UT_WorkBuffer &out);

private:
    ~CorvaneConnectionImpl() override;
    nsresult send(const char *text, const char *tag, char **result);

    PRUint32 mRefCnt;
};

#endif
