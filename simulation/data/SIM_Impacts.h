#ifndef SIM_IMPACTS_H
#define SIM_IMPACTS_H

// The contacts an object received in a step, as parallel arrays.

#include "SIM_DataUtils.h"
#include "UT_Vector3.h"

#include <vector>

class SIM_ObjectArray;

class SIM_Impacts : public SIM_Data
{
public:
    struct Impact
    {
        UT_Vector3 myPosition;
        UT_Vector3 myNormal;
        fpreal32 myImpulse = 0;
        int myFlags = 0;
        int myPtNum = -1;
        int myPrimNum = -1;
        fpreal32 myPrimU = 0;
        fpreal32 myPrimV = 0;
        int myOtherObjId = -1;
        int myOtherObjPtNum = -1;
        int myOtherObjPrimNum = -1;
        fpreal32 myOtherObjPrimU = 0;
        fpreal32 myOtherObjPrimV = 0;
        fpreal32 myTime = 0;
    };

    int getNumImpacts() const { return (int)myImpulse.size(); }
    void addImpact(const Impact &impact);
    const UT_Vector3 &getPosition(int i) const { return myPosition[(size_t)i]; }
    const UT_Vector3 &getNormal(int i) const { return myNormal[(size_t)i]; }
    fpreal32 getImpulse(int i) const { return myImpulse[(size_t)i]; }
    int getFlags(int i) const { return myFlags[(size_t)i]; }
    int getOtherObjId(int i) const { return myOtherObjId[(size_t)i]; }
    SIM_Time getTime(int i) const { return myTime[(size_t)i]; }

    // Appends every impact of the other set.
    void mergeImpacts(const SIM_Impacts &other);
    // Keeps the impacts before start, and of the rest those whose other
    // object is in the array and is not the given id.
    void keepOnlyImpactsForAffectors(const SIM_ObjectArray &affectors, int objid, int start);

protected:
    explicit SIM_Impacts(const SIM_DataFactory *factory);
    ~SIM_Impacts() override;

    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;

    SIM_DECLARE_DATATYPE(SIM_Impacts)

    void resizeAll(size_t n);

    std::vector<UT_Vector3> myPosition, myNormal;
    std::vector<fpreal32> myImpulse;
    std::vector<int> myFlags, myPtNum, myPrimNum;
    std::vector<fpreal32> myPrimU, myPrimV;
    std::vector<int> myOtherObjId, myOtherObjPtNum, myOtherObjPrimNum;
    std::vector<fpreal32> myOtherObjPrimU, myOtherObjPrimV, myTime;
};

#endif
