/*
 * Turns a table of component descriptions into an nsIModule. NS_NewGenericModule2 checks the
 * description and builds the module, whose constructor publishes class-info objects through the
 * global pointers named in the table and whose destructor takes them back. Lookups and
 * CreateInstance read the table in place, so the description must outlive the module.
 */
#include "nsGenericModule.h"

#include "nsMemory.h"

#include <new>
#include <vector>

namespace
{
// Answers GetInterfaces by calling the procedure of one table entry; an entry without a procedure
// gives NS_ERROR_NOT_IMPLEMENTED.
class nsGenericClassInfo : public nsIClassInfo
{
public:
    explicit nsGenericClassInfo(NSGetInterfacesProcPtr proc) : mProc(proc) {}
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override
    {
        if (!result)
            return NS_ERROR_NULL_POINTER;
        if (iid.Equals(NS_GET_IID(nsIClassInfo)) || iid.Equals(NS_GET_IID(nsISupports)))
        {
            *result = static_cast<nsIClassInfo *>(this);
            AddRef();
            return NS_OK;
        }
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    nsresult GetInterfaces(PRUint32 *count, nsIID ***array) override
    {
        return mProc ? mProc(count, array) : NS_ERROR_NOT_IMPLEMENTED;
    }

private:
    ~nsGenericClassInfo() override = default;
    PRUint32 mRefCnt = 0;
    NSGetInterfacesProcPtr mProc;
};

class nsGenericModule : public nsIModule
{
public:
    explicit nsGenericModule(const nsModuleInfo *info) : mInfo(info)
    {
        for (PRUint32 i = 0; i < mInfo->mCount; ++i)
        {
            const nsModuleComponentInfo &c = mInfo->mComponents[i];
            // A global that is already set is left alone. Entries that share a global therefore
            // get one object, built from the first of them, and the module later clears only
            // globals it filled itself.
            if (c.mClassInfoGlobal && !*c.mClassInfoGlobal)
            {
                nsGenericClassInfo *ci = new (std::nothrow) nsGenericClassInfo(c.mGetInterfacesProc);
                // A failed allocation leaves this global null, and the module is still built.
                if (ci)
                {
                    // This reference belongs to the global; the destructor finds it again through
                    // mFilled and releases it.
                    ci->AddRef();
                    *c.mClassInfoGlobal = ci;
                    mFilled.push_back(c.mClassInfoGlobal);
                }
            }
        }
    }
    NS_IMPL_INLINE_REFCOUNTING
    nsresult QueryInterface(const nsIID &iid, void **result) override
    {
        if (!result)
            return NS_ERROR_NULL_POINTER;
        if (iid.Equals(NS_GET_IID(nsIModule)) || iid.Equals(NS_GET_IID(nsISupports)))
        {
            *result = static_cast<nsIModule *>(this);
            AddRef();
            return NS_OK;
        }
        *result = nullptr;
        return NS_NOINTERFACE;
    }
    PRUint32 GetComponentCount() override { return mInfo->mCount; }
    const nsCID *GetComponentCID(PRUint32 i) override
    {
        // An index at or past the count gives null: with 3 components, 2 is the last index that
        // finds an entry.
        return i < mInfo->mCount ? &mInfo->mComponents[i].mCID : nullptr;
    }
    const char *GetComponentContractID(PRUint32 i) override
    {
        return i < mInfo->mCount ? mInfo->mComponents[i].mContractID : nullptr;
    }
    nsresult CreateInstance(const nsCID &cid, nsISupports *outer, const nsIID &iid,
                            void **result) override
    {
        // The first entry that has both this CID and a constructor is used. An entry without a
        // constructor is passed over, so a later one with the same CID can still serve the
        // request.
        for (PRUint32 i = 0; i < mInfo->mCount; ++i)
            if (mInfo->mComponents[i].mCID.Equals(cid) && mInfo->mComponents[i].mConstructor)
                return mInfo->mComponents[i].mConstructor(outer, iid, result);
        if (result)
            *result = nullptr;
        return NS_ERROR_FACTORY_NOT_REGISTERED;
    }

private:
    ~nsGenericModule() override
    {
        for (nsIClassInfo **g : mFilled)
        {
            // The global is emptied before the release, so code that runs during the release
            // cannot reach the object through it. A holder with its own reference can keep the
            // object beyond the module's life.
            nsIClassInfo *ci = *g;
            *g = nullptr;
            if (ci)
                ci->Release();
        }
    }
    PRUint32 mRefCnt = 0;
    const nsModuleInfo *mInfo;
    std::vector<nsIClassInfo **> mFilled;
};
}

nsresult
NS_NewGenericModule2(const nsModuleInfo *info, nsIModule **result)
{
    if (!result)
        return NS_ERROR_NULL_POINTER;
    *result = nullptr;
    // The version must match exactly, and a null component table is accepted only with a count of
    // 0.
    if (!info || info->mVersion != NS_MODULEINFO_VERSION || (info->mCount && !info->mComponents))
        return NS_ERROR_INVALID_ARG;
    nsGenericModule *m = new (std::nothrow) nsGenericModule(info);
    if (!m)
        return NS_ERROR_OUT_OF_MEMORY;
    m->AddRef();
    *result = m;
    return NS_OK;
}
