/*
 * Wraps a caller's input stream in a new nsInputTransport, passing on the read limit and the close
 * flag. The service keeps no record of the transports it makes.
 */
#include "nsStreamTransportService.h"

#include "nsInputTransport.h"
#include "nsSupportsUtils.h"

nsresult
nsStreamTransportService::QueryInterface(const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    NS_QI_ENTRY(nsIStreamTransportService, this)
    NS_QI_ENTRY(nsISupports, this)
    *result = nullptr;
    return NS_NOINTERFACE;
}

nsresult
nsStreamTransportService::CreateInputTransport(nsIInputStream *stream, PRInt64,
                                               PRInt64 readLimit, PRBool closeWhenDone,
                                               nsITransport **transport)
{
    if (!stream || !transport)
        return NS_ERROR_NULL_POINTER;
    nsInputTransport *t = new (std::nothrow) nsInputTransport(stream, readLimit, closeWhenDone);
    if (!t)
        return NS_ERROR_OUT_OF_MEMORY;
    // A new transport has a count of zero; this first reference belongs to the caller, who must
    // release it.
    t->AddRef();
    *transport = t;
    return NS_OK;
}
