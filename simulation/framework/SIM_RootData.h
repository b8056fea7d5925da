#ifndef SIM_ROOTDATA_H
#define SIM_ROOTDATA_H

// Data at the root of a tree inside a simulation state: objects and
// relationships.  Adds a name and matching against name patterns.

#include "SIM_Data.h"
#include "SIM_RootDataId.h"

class SIM_RootData : public SIM_Data
{
public:
    // The root's name.
    const UT_String &getName() const { return myName; }
    // Whether the root matches a name or id pattern.
    bool getMatchesString(const char *pattern) const { return getMatchesStringSubclass(pattern); }
    // The id that finds the root again (an object's id or a relationship's name).
    void getRootDataId(SIM_RootDataId &id) const { getRootDataIdSubclass(id); }
    // Appends the root's part ("Relationships/<name>" or the object's name
    // or id) and the path of data below it.
    void appendFullDataPath(const SIM_Data *data, bool useobjectid, UT_String &path) const;

    // An empty or null text becomes "UNNAMED", then a valid variable name.
    static void forceValidRootDataName(UT_String &name);

protected:
    // Made by the data factory only.
    explicit SIM_RootData(const SIM_DataFactory *factory);
    ~SIM_RootData() override;

    // Stores an owned copy.
    void setRootDataName(const char *name);

    // What getMatchesString and getRootDataId answer, written by objects and relationships.
    virtual bool getMatchesStringSubclass(const char *pattern) const = 0;
    virtual void getRootDataIdSubclass(SIM_RootDataId &id) const = 0;
    // This item as the named type (null when it is not one), and the type's name.
    void *getCastToType(const UT_String &datatype) const override;
    const UT_String &getDataTypeSubclass() const override;

private:
    UT_String myName;
};

#endif
