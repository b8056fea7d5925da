/*
 * Defines one identifier type for interfaces and classes, and the macros that tie an identifier to
 * an interface type: NS_DECLARE_STATIC_IID adds a static GetIID, which NS_GET_IID calls.
 */
#ifndef nsID_h
#define nsID_h

#include "nscore.h"

#include <string>

// A 128-bit interface or class identifier.
struct nsID
{
    uint32_t m0;
    uint16_t m1;
    uint16_t m2;
    uint8_t m3[8];

    bool Equals(const nsID &other) const;
    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", braces optional.
    bool Parse(const char *text);
    std::string ToString() const;
};

// Both names are the same type to the compiler, so mixing up an interface and a class identifier
// is not diagnosed.
typedef nsID nsIID;
typedef nsID nsCID;
typedef const nsIID &REFNSIID;

#define NS_GET_IID(T) (T::GetIID())
// Variadic because braces do not shield the commas of an initializer from the preprocessor;
// __VA_ARGS__ passes them all on.
#define NS_DECLARE_STATIC_IID(...)                                                          \
    static const nsIID &GetIID()                                                            \
    {                                                                                       \
        static const nsIID theIID = __VA_ARGS__;                                            \
        return theIID;                                                                      \
    }

#endif
