/*
 * Sends text to a host program over a socket and returns its reply. Run and the two Python calls
 * go through send(), which wraps the text with buildXML(), makes one exchange with
 * runCommandUsingSocket() and copies the reply for the caller. The port number and the stashed
 * string are file-level variables, so a change made through one object shows in the others.
 */
#include "CorvaneConnectionImpl.h"

#include <UT_NetSocket.h>
#include <UT_String.h>
#include <UT_WorkBuffer.h>
#include <nsIClassInfo.h>
#include <nsMemory.h>

#include <cstring>

// Filled by the module with the class's class-info object.
nsIClassInfo *CorvaneConnectionImpl_classInfoGlobal = nullptr;

namespace
{
PRInt32 theSocketPortNumber = 32153;
UT_String theStashedString(UT_String::ALWAYS_DEEP);

const char theConnectionError[] = "ERROR: Could not connect to Corvane to run command";

void
utStringToCharPtr(const UT_String &text, char **out)
{
    // A null UT_String is handed out as an empty string. The + 1 copies the terminator too, and
    // the caller releases the copy with nsMemory::Free.
    const char *s = text.isstring() ? text.buffer() : "";
    *out = static_cast<char *>(nsMemory::Clone(s, strlen(s) + 1));
}
}

CorvaneConnectionImpl::CorvaneConnectionImpl() : mRefCnt(0)
{
}

CorvaneConnectionImpl::~CorvaneConnectionImpl() = default;

nsresult
CorvaneConnectionImpl::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    if (iid.Equals(NS_GET_IID(ICorvaneConnection)) || iid.Equals(NS_GET_IID(nsISupports)))
    {
        *result = static_cast<ICorvaneConnection *>(this);
        AddRef();
        return NS_OK;
    }
    // Until the class info has been filled in, this query falls through to NS_NOINTERFACE.
    if (iid.Equals(NS_GET_IID(nsIClassInfo)) && CorvaneConnectionImpl_classInfoGlobal)
    {
        *result = CorvaneConnectionImpl_classInfoGlobal;
        CorvaneConnectionImpl_classInfoGlobal->AddRef();
        return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
CorvaneConnectionImpl::SetSocketPortNum(PRInt32 port)
{
    theSocketPortNumber = port;
    return NS_OK;
}

void
CorvaneConnectionImpl::encodeAsCData(const char *text, UT_WorkBuffer &out)
{
    out.clear();
    out.append("<![CDATA[");
    const char *p = text ? text : "";
    // A CDATA section cannot contain its own end mark, so a]]>b is cut after the brackets: one
    // section holds a]] and the next holds >b, which a parser joins back to the original text. p
    // then skips the three characters already written.
    while (const char *m = strstr(p, "]]>"))
    {
        out.append(p, (int)(m - p));
        out.append("]]]]><![CDATA[>");
        p = m + 3;
    }
    out.append(p);
    out.append("]]>");
}

void
CorvaneConnectionImpl::buildXML(const char *text, const char *tag, UT_WorkBuffer &out)
{
    UT_WorkBuffer cdata;
    encodeAsCData(text, cdata);
    out.clear();
    out.append("<?xml version=\"1.0\"?>\n<");
    // The tag is written unescaped, so it has to be a valid element name; the callers of send()
    // pass literals.
    out.append(tag);
    out.append(">");
    out.append(cdata.buffer(), cdata.length());
    out.append("</");
    out.append(tag);
    out.append(">\n");
}

bool
CorvaneConnectionImpl::runCommandUsingSocket(const char *document, UT_String &reply, int port)
{
    UT_WorkBuffer result;
    // The bounded exchange: a host that never answers or never closes
    // cannot hold the caller forever, and the reply has a cap.
    if (UT_NetSocket::nonBlockingSendCommandAndGetResult(port, document, result, nullptr, true))
    {
        result.copyIntoString(reply);
        return true;
    }
    reply.harden(theConnectionError);
    return false;
}

nsresult
CorvaneConnectionImpl::send(const char *text, const char *tag, char **result)
{
    UT_WorkBuffer doc;
    buildXML(text, tag, doc);
    UT_String reply(UT_String::ALWAYS_DEEP);
    // After a failed exchange reply holds the connection error text and send() still returns
    // NS_OK, so a caller can learn of the failure only from the reply.
    runCommandUsingSocket(doc.buffer(), reply, theSocketPortNumber);
    if (result)
        utStringToCharPtr(reply, result);
    return NS_OK;
}

nsresult
CorvaneConnectionImpl::Run(const char *command, char **result)
{
    if (!result)
        return NS_ERROR_INVALID_POINTER;
    return send(command, "corscript", result);
}

nsresult
CorvaneConnectionImpl::RunPythonStatements(const char *statements)
{
    return send(statements, "python_statements", nullptr);
}

nsresult
CorvaneConnectionImpl::RunPythonExpression(const char *expression, char **result)
{
    if (!result)
        return NS_ERROR_INVALID_POINTER;
    return send(expression, "python_expression", result);
}

nsresult
CorvaneConnectionImpl::StashString(const char *text)
{
    // A null text resets the stash to an empty string.
    theStashedString.harden(text ? text : "");
    return NS_OK;
}

nsresult
CorvaneConnectionImpl::GetStashedString(char **result)
{
    if (!result)
        return NS_ERROR_INVALID_POINTER;
    utStringToCharPtr(theStashedString, result);
    return NS_OK;
}
