#ifndef nsCOMPtr_h
#define nsCOMPtr_h

#include "nsISupports.h"

// An owning reference to an interface.
template <class T>
class nsCOMPtr
{
public:
    nsCOMPtr() = default;
    nsCOMPtr(T *p) : myPtr(p)
    {
        if (myPtr)
            myPtr->AddRef();
    }
    nsCOMPtr(const nsCOMPtr &o) : nsCOMPtr(o.myPtr) {}
// gcc 12 cannot follow a count through two inlined Releases of one object
// and warns of a use after free that cannot happen.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    ~nsCOMPtr()
    {
        if (myPtr)
            myPtr->Release();
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    nsCOMPtr &operator=(T *p)
    {
        if (p)
            p->AddRef();
        if (myPtr)
            myPtr->Release();
        myPtr = p;
        return *this;
    }
    nsCOMPtr &operator=(const nsCOMPtr &o) { return *this = o.myPtr; }

    T *get() const { return myPtr; }
    T *operator->() const { return myPtr; }
    operator T *() const { return myPtr; }
    // For out parameters: releases what is held and hands out the slot.
    T **StartAssignment()
    {
        *this = nullptr;
        return &myPtr;
    }
    void **VoidSlot() { return reinterpret_cast<void **>(StartAssignment()); }
    // Hands the reference over to *out (which then owns it).
    void forget(T **out)
    {
        *out = myPtr;
        myPtr = nullptr;
    }

private:
    T *myPtr = nullptr;
};

// The reference of any interface as T, through QueryInterface.
template <class T>
nsresult
CallQueryInterface(nsISupports *from, T **to)
{
    *to = nullptr;
    return from ? from->QueryInterface(NS_GET_IID(T), reinterpret_cast<void **>(to))
                : NS_ERROR_NULL_POINTER;
}

#endif
