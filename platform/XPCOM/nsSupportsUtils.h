#ifndef nsSupportsUtils_h
#define nsSupportsUtils_h

#include "nsISupports.h"

#include <new>

// One answer of QueryInterface: the object as iface, AddRef'ed.
#define NS_QI_ENTRY(iface, object)                                                           \
    if (iid.Equals(NS_GET_IID(iface)))                                                       \
    {                                                                                        \
        *result = static_cast<iface *>(object);                                              \
        AddRef();                                                                            \
        return NS_OK;                                                                        \
    }

// The component constructor: no aggregation; construct, AddRef, ask for
// iid, Release (so an interface that is not there destroys it again).
template <class T>
nsresult
NS_GenericConstructor(nsISupports *outer, const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    if (outer)
        return NS_ERROR_NO_AGGREGATION;
    T *inst = new (std::nothrow) T();
    if (!inst)
        return NS_ERROR_OUT_OF_MEMORY;
    inst->AddRef();
    const nsresult rv = inst->QueryInterface(iid, result);
    inst->Release();
    return rv;
}

#endif
