/*
 * Serves as the protocol handler for opdef URLs: NewURI wraps the URL text in a simple URI object,
 * and NewChannel turns such a URI into an initialised OpdefChannel that the caller then streams.
 * The remaining calls answer fixed facts about the scheme. The caller owns one reference to what
 * it receives, and the URI and channel out pointers get an object only once its set-up has
 * succeeded.
 */
#include "OpdefHandler.h"

#include "OpdefChannel.h"

#include <nsCOMPtr.h>
#include <nsComponentManager.h>
#include <nsIClassInfo.h>
#include <nsIURI.h>
#include <nsXPCOMCID.h>

#include <new>

// Filled by the module with the class's class-info object.
nsIClassInfo *OpdefHandler_classInfoGlobal = nullptr;

OpdefHandler::OpdefHandler() : mRefCnt(0)
{
}

OpdefHandler::~OpdefHandler() = default;

nsresult
OpdefHandler::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    if (iid.Equals(NS_GET_IID(IOpdefHandler)) || iid.Equals(NS_GET_IID(nsIProtocolHandler))
        || iid.Equals(NS_GET_IID(nsISupports)))
    {
        *result = static_cast<IOpdefHandler *>(this);
        AddRef();
        return NS_OK;
    }
    // Hands out the module's shared class-info object, not this handler; while the global is still
    // null the request ends in NS_NOINTERFACE.
    if (iid.Equals(NS_GET_IID(nsIClassInfo)) && OpdefHandler_classInfoGlobal)
    {
        *result = OpdefHandler_classInfoGlobal;
        OpdefHandler_classInfoGlobal->AddRef();
        return NS_OK;
    }
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
OpdefHandler::Create(nsISupports *, const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    OpdefHandler *h = new (std::nothrow) OpdefHandler();
    if (!h)
        return NS_ERROR_OUT_OF_MEMORY;
    // The count starts at 0, so this reference keeps the object alive during QueryInterface.
    // Release then leaves the caller's reference, or deletes the handler when the interface was
    // refused.
    h->AddRef();
    const nsresult rv = h->QueryInterface(iid, result);
    h->Release();
    return rv;
}

nsresult
OpdefHandler::GetScheme(nsACString &scheme)
{
    scheme.Assign("opdef");
    return NS_OK;
}

nsresult
OpdefHandler::GetDefaultPort(PRInt32 *port)
{
    if (!port)
        return NS_ERROR_NULL_POINTER;
    *port = -1;
    return NS_OK;
}

nsresult
OpdefHandler::GetProtocolFlags(PRUint32 *flags)
{
    if (!flags)
        return NS_ERROR_NULL_POINTER;
    // relative URIs not allowed, no authority part
    *flags = 3;
    return NS_OK;
}

nsresult
OpdefHandler::AllowPort(PRInt32, const char *, PRBool *allow)
{
    if (!allow)
        return NS_ERROR_NULL_POINTER;
    *allow = PR_FALSE;
    return NS_OK;
}

nsresult
OpdefHandler::NewURI(const nsACString &spec, const char *, nsIURI *, nsIURI **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    nsIURI *uri = nullptr;
    nsresult rv = nsComponentManager::CreateInstance(NS_SIMPLEURI_CID, nullptr, NS_GET_IID(nsIURI),
                                                     reinterpret_cast<void **>(&uri));
    if (NS_FAILED(rv))
        return rv;
    rv = uri->SetSpec(spec);
    if (NS_FAILED(rv))
    {
        // SetSpec refused the text, so the reference from CreateInstance is given back and *result
        // stays null.
        uri->Release();
        return rv;
    }
    *result = uri;
    return NS_OK;
}

nsresult
OpdefHandler::NewChannel(nsIURI *uri, nsIChannel **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    OpdefChannel *channel = new (std::nothrow) OpdefChannel();
    if (!channel)
        return NS_ERROR_OUT_OF_MEMORY;
    channel->AddRef();
    const nsresult rv = channel->Init(uri);
    if (NS_FAILED(rv))
    {
        // Gives back the reference taken above; the caller gets Init's code and a null channel.
        channel->Release();
        return rv;
    }
    *result = static_cast<IOpdefChannel *>(channel);
    return NS_OK;
}
