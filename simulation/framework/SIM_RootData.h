#ifndef SIM_ROOTDATA_H
#define SIM_ROOTDATA_H

// Data at the root of a tree inside a simulation state: objects and
// relationships.  Adds a name and matching against name patterns.

#include "SIM_Data.h"

class SIM_RootData : public SIM_Data
{
public:
    const UT_String &getName() const { return myName; }
    bool getMatchesString(const char *pattern) const { return getMatchesStringSubclass(pattern); }

    // An empty or null text becomes "UNNAMED", then a valid variable name.
    static void forceValidRootDataName(UT_String &name);

protected:
    explicit SIM_RootData(const SIM_DataFactory *factory);
    ~SIM_RootData() override;

    // Stores an owned copy.
    void setRootDataName(const char *name);

    virtual bool getMatchesStringSubclass(const char *pattern) const = 0;
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;

private:
    UT_String myName;
};

#endif
