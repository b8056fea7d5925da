// The opdef library's module description and entry point.

#include "OpdefChannel.h"
#include "OpdefHandler.h"

#include <nsGenericModule.h>
#include <nsMemory.h>
#include <nsSupportsUtils.h>

#include <initializer_list>

// The components table passes the addresses of both pointers to the module code, which fills them;
// OpdefHandler::QueryInterface reads the first to answer nsIClassInfo.
extern nsIClassInfo *OpdefHandler_classInfoGlobal;
extern nsIClassInfo *OpdefChannel_classInfoGlobal;

// The part after name= must equal the scheme that OpdefHandler::GetScheme returns, since protocol
// handlers are looked up by a fixed prefix plus the scheme.
#define OPDEF_HANDLER_CONTRACTID "@corvane.org/network/protocol;1?name=opdef"
#define OPDEF_CHANNEL_CONTRACTID "@corvane.org/browser/opdef-channel;1"

namespace
{
nsresult
OpdefHandlerConstructor(nsISupports *outer, const nsIID &iid, void **result)
{
    return NS_GenericConstructor<OpdefHandler>(outer, iid, result);
}

nsresult
OpdefChannelConstructor(nsISupports *outer, const nsIID &iid, void **result)
{
    return NS_GenericConstructor<OpdefChannel>(outer, iid, result);
}

// Builds the array for GetInterfaces: one cloned IID per entry plus the array itself, all from
// nsMemory, for the caller to free one by one. The two out values are written only on success.
nsresult
interfaceList(std::initializer_list<const nsIID *> ids, PRUint32 *count, nsIID ***array)
{
    if (!count || !array)
        return NS_ERROR_NULL_POINTER;
    nsIID **list = static_cast<nsIID **>(nsMemory::Alloc(ids.size() * sizeof(nsIID *)));
    if (!list)
        return NS_ERROR_OUT_OF_MEMORY;
    PRUint32 n = 0;
    for (const nsIID *id : ids)
    {
        list[n] = static_cast<nsIID *>(nsMemory::Clone(id, sizeof(nsIID)));
        if (!list[n])
        {
            // Entry n could not be cloned, so only entries 0 to n-1 exist: with n = 2 this frees
            // list[1], then list[0], and the array goes last.
            while (n > 0)
                nsMemory::Free(list[--n]);
            nsMemory::Free(list);
            return NS_ERROR_OUT_OF_MEMORY;
        }
        ++n;
    }
    *count = n;
    *array = list;
    return NS_OK;
}

// nsISupports is not listed, although QueryInterface answers it too.
nsresult
OpdefHandler_GetInterfacesHelper(PRUint32 *count, nsIID ***array)
{
    return interfaceList({&NS_GET_IID(IOpdefHandler), &NS_GET_IID(nsIProtocolHandler)}, count,
                         array);
}

nsresult
OpdefChannel_GetInterfacesHelper(PRUint32 *count, nsIID ***array)
{
    return interfaceList({&NS_GET_IID(IOpdefChannel), &NS_GET_IID(nsIRequest),
                          &NS_GET_IID(nsIChannel), &NS_GET_IID(nsIStreamListener),
                          &NS_GET_IID(nsIRequestObserver), &NS_GET_IID(nsITransportEventSink)},
                         count, array);
}

const nsModuleComponentInfo components[] = {
    {"Opdef Handler Component",
     {0xa0b6e01c, 0xb83e, 0x47fd, {0x96, 0x58, 0xb5, 0x9c, 0xdc, 0x3e, 0xcd, 0xce}},
     OPDEF_HANDLER_CONTRACTID, OpdefHandlerConstructor, nullptr, nullptr, nullptr,
     OpdefHandler_GetInterfacesHelper, nullptr, &OpdefHandler_classInfoGlobal, 0},
    {"Opdef Channel Component",
     {0xb29b6529, 0xbf8a, 0x4d6e, {0x85, 0xcc, 0xea, 0x0e, 0x7d, 0x09, 0x5c, 0xd8}},
     OPDEF_CHANNEL_CONTRACTID, OpdefChannelConstructor, nullptr, nullptr, nullptr,
     OpdefChannel_GetInterfacesHelper, nullptr, &OpdefChannel_classInfoGlobal, 0},
};

// The 2 is the length of components and must change together with it, or an added entry would not
// be seen.
const nsModuleInfo gModuleInfo = {NS_MODULEINFO_VERSION, "OpdefHandlerModule", components, 2, nullptr,
                                  nullptr};
}

extern "C" __attribute__((visibility("default"))) nsresult
NSGetModule(nsISupports *, nsIFile *, nsIModule **result)
{
    return NS_NewGenericModule2(&gModuleInfo, result);
}
