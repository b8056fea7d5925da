/*
 * Keeps a process-wide registry that leads from a contract ID to a class identifier, and from
 * there to the module that makes the instance. Modules enter it from the built-in table, from a
 * loaded library or directly from a caller, and all pass through addModule. The service manager
 * builds on the same registry: it creates an object through the component manager on first request
 * and keeps it until Shutdown.
 */
#include "nsComponentManager.h"

#include "nsEventQueueService.h"
#include "nsFileInputStream.h"
#include "nsGenericModule.h"
#include "nsInputStreamPump.h"
#include "nsLocalFile.h"
#include "nsMIMEService.h"
#include "nsSimpleURI.h"
#include "nsStreamTransportService.h"
#include "nsSupportsUtils.h"
#include "nsXPCOMCID.h"

#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
const nsModuleComponentInfo thePlatformComponents[] = {
    {"Simple URI", NS_SIMPLEURI_CID, "@corvane.org/xpcom/simple-uri;1",
     NS_GenericConstructor<nsSimpleURI>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"Local file", NS_LOCAL_FILE_CID, "@corvane.org/xpcom/local-file;1",
     NS_GenericConstructor<nsLocalFile>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
    {"File input stream", NS_LOCALFILEINPUTSTREAM_CID, "@corvane.org/xpcom/file-input-stream;1",
     NS_GenericConstructor<nsFileInputStream>, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {"Stream transport service", NS_STREAMTRANSPORTSERVICE_CID,
     "@corvane.org/xpcom/stream-transport-service;1",
     NS_GenericConstructor<nsStreamTransportService>, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {"Event queue service", NS_EVENTQUEUESERVICE_CID, "@corvane.org/xpcom/event-queue-service;1",
     NS_GenericConstructor<nsEventQueueService>, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {"Input stream pump", NS_INPUTSTREAMPUMP_CID, "@corvane.org/xpcom/input-stream-pump;1",
     NS_GenericConstructor<nsInputStreamPump>, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, 0},
    {"MIME service", NS_MIMESERVICE_CID, NS_MIMESERVICE_CONTRACTID,
     NS_GenericConstructor<nsMIMEService>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     0},
};
// The component count comes from the table's size, so a new row needs no other change here.
const nsModuleInfo thePlatformModule = {
    NS_MODULEINFO_VERSION, "CorvanePlatformModule", thePlatformComponents,
    PRUint32(sizeof(thePlatformComponents) / sizeof(thePlatformComponents[0])), nullptr, nullptr};

struct Registry
{
    // Recursive because GetService holds it while CreateInstance locks it again on the same
    // thread.
    std::recursive_mutex lock;
    std::vector<nsIModule *> modules;
    std::vector<void *> libraries;
    std::map<std::string, nsIModule *> byCID;
    // Holds the class identifier, not the module, so a later module that takes over the identifier
    // also serves contract IDs registered earlier.
    std::map<std::string, nsCID> byContract;
    std::map<std::string, nsISupports *> services;
    bool platform = false;
};

Registry &
registry()
{
    // Never destroyed: components may be released by other objects' exit
    // code after this file's statics are gone.
    static Registry *theRegistry = new Registry;
    return *theRegistry;
}

// Takes the registry's own reference to the module, which Shutdown gives back. A component without
// a class identifier is skipped together with its contract ID, and a repeated key overwrites the
// earlier entry.
void
addModule(Registry &r, nsIModule *module)
{
    module->AddRef();
    r.modules.push_back(module);
    for (PRUint32 i = 0; i < module->GetComponentCount(); ++i)
    {
        const nsCID *cid = module->GetComponentCID(i);
        if (!cid)
            continue;
        r.byCID[cid->ToString()] = module;
        if (const char *contract = module->GetComponentContractID(i))
            r.byContract[contract] = *cid;
    }
}

// Returns the registry with the platform module registered. Shutdown clears the flag, so the next
// call after it registers the platform's components anew.
Registry &
ready()
{
    Registry &r = registry();
    if (!r.platform)
    {
        r.platform = true;
        nsIModule *m = nullptr;
        if (NS_SUCCEEDED(NS_NewGenericModule2(&thePlatformModule, &m)))
        {
            addModule(r, m);
            // Drops the creation reference; the one taken by addModule keeps the module alive.
            m->Release();
        }
    }
    return r;
}
}

nsresult
nsComponentManager::LoadLibrary(const char *path)
{
    if (!path)
        return NS_ERROR_NULL_POINTER;
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL keeps the
    // library's symbols from serving libraries loaded afterwards.
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return NS_ERROR_FACTORY_NOT_LOADED;
    nsGetModuleProc proc = reinterpret_cast<nsGetModuleProc>(dlsym(lib, "NSGetModule"));
    nsIModule *module = nullptr;
    const nsresult rv = proc ? proc(nullptr, nullptr, &module) : NS_ERROR_FACTORY_NOT_LOADED;
    if (NS_FAILED(rv) || !module)
    {
        // Nothing has been registered yet, so the library can be closed again.
        dlclose(lib);
        return NS_FAILED(rv) ? rv : NS_ERROR_FACTORY_NOT_LOADED;
    }
    Registry &r = ready();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    addModule(r, module);
    module->Release();
    r.libraries.push_back(lib);
    return NS_OK;
}

nsresult
nsComponentManager::RegisterModule(nsIModule *module)
{
    if (!module)
        return NS_ERROR_NULL_POINTER;
    Registry &r = ready();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    addModule(r, module);
    return NS_OK;
}

nsresult
nsComponentManager::CreateInstance(const nsCID &cid, nsISupports *outer, const nsIID &iid,
                                   void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    Registry &r = ready();
    nsIModule *module = nullptr;
    {
        // The lock covers only the lookup, so this function does not itself hold it while the
        // component is constructed.
        std::lock_guard<std::recursive_mutex> hold(r.lock);
        auto it = r.byCID.find(cid.ToString());
        if (it == r.byCID.end())
            return NS_ERROR_FACTORY_NOT_REGISTERED;
        module = it->second;
    }
    return module->CreateInstance(cid, outer, iid, result);
}

bool
nsComponentManager::ContractIDToCID(const char *contractID, nsCID &cid)
{
    Registry &r = ready();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    // A null contract ID is treated as not found, because a std::string key cannot be built from
    // null.
    auto it = contractID ? r.byContract.find(contractID) : r.byContract.end();
    if (it == r.byContract.end())
        return false;
    cid = it->second;
    return true;
}

nsresult
nsComponentManager::CreateInstanceByContractID(const char *contractID, nsISupports *outer,
                                               const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    nsCID cid;
    if (!ContractIDToCID(contractID, cid))
        return NS_ERROR_FACTORY_NOT_REGISTERED;
    return CreateInstance(cid, outer, iid, result);
}

void
nsComponentManager::Shutdown()
{
    // Uses registry() and not ready(), which would register the platform module only to tear it
    // down.
    Registry &r = registry();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    // Services go before the modules that made them.
    for (auto &s : r.services)
        s.second->Release();
    r.services.clear();
    for (nsIModule *m : r.modules)
        m->Release();
    r.modules.clear();
    r.byCID.clear();
    r.byContract.clear();
    // The libraries stay loaded: objects they made may outlive the
    // registry's references, and their code and data must stay mapped.
    r.platform = false;
}

nsresult
nsServiceManager::GetService(const nsCID &cid, const nsIID &iid, void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    Registry &r = ready();
    std::lock_guard<std::recursive_mutex> hold(r.lock);
    // Creates a null slot if there is none. References into a std::map survive other insertions,
    // so the slot stays valid if the component's construction requests further services.
    nsISupports *&service = r.services[cid.ToString()];
    if (!service)
    {
        const nsresult rv = nsComponentManager::CreateInstance(
            cid, nullptr, NS_GET_IID(nsISupports), reinterpret_cast<void **>(&service));
        if (NS_FAILED(rv))
        {
            // Removes the empty slot, so a failed creation leaves no entry and the next request
            // tries again.
            r.services.erase(cid.ToString());
            return rv;
        }
    }
    // The registry keeps its own reference, and the caller gets a separate one. If the interface
    // is not supported, the call fails but the service stays registered.
    return service->QueryInterface(iid, result);
}

nsresult
nsServiceManager::GetServiceByContractID(const char *contractID, const nsIID &iid,
                                         void **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    nsCID cid;
    if (!nsComponentManager::ContractIDToCID(contractID, cid))
        return NS_ERROR_FACTORY_NOT_REGISTERED;
    return GetService(cid, iid, result);
}
