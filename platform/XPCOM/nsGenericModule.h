#ifndef nsGenericModule_h
#define nsGenericModule_h

// A component library's description of its components, and the module the
// component manager makes from it.

#include "nsIClassInfo.h"
#include "nsIModule.h"

typedef nsresult (*NSConstructorProcPtr)(nsISupports *outer, const nsIID &iid, void **result);
typedef nsresult (*NSGetInterfacesProcPtr)(PRUint32 *count, nsIID ***array);

struct nsModuleComponentInfo
{
    const char *mDescription;
    nsCID mCID;
    const char *mContractID;
    NSConstructorProcPtr mConstructor;
    void *mRegisterSelfProc;
    void *mUnregisterSelfProc;
    void *mFactoryDestructor;
    NSGetInterfacesProcPtr mGetInterfacesProc;
    void *mGetLanguageHelperProc;
    // Filled by the module with the class-info object it makes.
    nsIClassInfo **mClassInfoGlobal;
    PRUint32 mFlags;
};

#define NS_MODULEINFO_VERSION 0x15000

struct nsModuleInfo
{
    PRUint32 mVersion;
    const char *mModuleName;
    const nsModuleComponentInfo *mComponents;
    PRUint32 mCount;
    void *mCtor;
    void *mDtor;
};

// The module of a description; it fills the class-info globals and empties
// them again when it is destroyed.
nsresult NS_NewGenericModule2(const nsModuleInfo *info, nsIModule **result);

#endif
