// The connection component library's module description and entry point.

#include "CorvaneConnectionImpl.h"

#include <nsGenericModule.h>
#include <nsMemory.h>
#include <nsSupportsUtils.h>

extern nsIClassInfo *CorvaneConnectionImpl_classInfoGlobal;

namespace
{
nsresult
CorvaneConnectionImplConstructor(nsISupports *outer, const nsIID &iid, void **result)
{
    return NS_GenericConstructor<CorvaneConnectionImpl>(outer, iid, result);
}

// Reports ICorvaneConnection as the interface of the class. The array and the IID in it are
// separate nsMemory blocks that pass to the caller, who frees both. The two outputs are set only
// after both allocations have succeeded.
nsresult
CorvaneConnectionImpl_GetInterfacesHelper(PRUint32 *count, nsIID ***array)
{
    if (!count || !array)
        return NS_ERROR_NULL_POINTER;
    nsIID **list = static_cast<nsIID **>(nsMemory::Alloc(sizeof(nsIID *)));
    if (!list)
        return NS_ERROR_OUT_OF_MEMORY;
    list[0] = static_cast<nsIID *>(
        nsMemory::Clone(&NS_GET_IID(ICorvaneConnection), sizeof(nsIID)));
    if (!list[0])
    {
        nsMemory::Free(list);
        return NS_ERROR_OUT_OF_MEMORY;
    }
    *count = 1;
    *array = list;
    return NS_OK;
}

const nsModuleComponentInfo components[] = {
    {"Corvane Connection Component",
     {0xbcd2fb75, 0xa243, 0x48f1, {0xb4, 0x95, 0xf3, 0xaa, 0x18, 0xea, 0x5c, 0x25}},
     CORVANE_CONNECTION_CONTRACTID, CorvaneConnectionImplConstructor, nullptr, nullptr, nullptr,
     CorvaneConnectionImpl_GetInterfacesHelper, nullptr, &CorvaneConnectionImpl_classInfoGlobal,
     0},
};

// The 1 is the number of entries in components and has to change with that table.
const nsModuleInfo gModuleInfo = {NS_MODULEINFO_VERSION, "CorvaneConnectionModule", components,
                                  1, nullptr, nullptr};
}

// The XPCOM loader looks this symbol up by name, hence the C linkage and the default visibility.
extern "C" __attribute__((visibility("default"))) nsresult
NSGetModule(nsISupports *, nsIFile *, nsIModule **result)
{
    return NS_NewGenericModule2(&gModuleInfo, result);
}
