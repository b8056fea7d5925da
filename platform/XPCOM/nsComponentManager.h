#ifndef nsComponentManager_h
#define nsComponentManager_h

// Loads component libraries and makes instances of their components by
// class identifier or contract ID. The platform's own components (simple
// URI, local files, file streams, stream transports, event queues, pumps,
// the MIME service) are always there.

#include "nsISupports.h"

class nsIModule;

class nsComponentManager
{
public:
    // Loads the library at path and registers its components (a later
    // registration of a class identifier or contract ID wins).
    static nsresult LoadLibrary(const char *path);
    static nsresult RegisterModule(nsIModule *module);

    static nsresult CreateInstance(const nsCID &cid, nsISupports *outer, const nsIID &iid,
                                   void **result);
    static nsresult CreateInstanceByContractID(const char *contractID, nsISupports *outer,
                                               const nsIID &iid, void **result);
    // The class identifier registered for a contract ID.
    static bool ContractIDToCID(const char *contractID, nsCID &cid);

    // Releases every module and service and unloads the libraries.
    static void Shutdown();
};

// One instance per class identifier, made on first use.
class nsServiceManager
{
public:
    static nsresult GetService(const nsCID &cid, const nsIID &iid, void **result);
    static nsresult GetServiceByContractID(const char *contractID, const nsIID &iid,
                                           void **result);
};

#endif
