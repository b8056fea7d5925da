#include "SIM_Impacts.h"

#include "SIM_Object.h"
#include "SIM_ObjectArray.h"

SIM_Impacts::SIM_Impacts(const SIM_DataFactory *factory) : SIM_Data(factory) {}

SIM_Impacts::~SIM_Impacts() {}

void
SIM_Impacts::addImpact(const Impact &im)
{
    myPosition.push_back(im.myPosition);
    myNormal.push_back(im.myNormal);
    myImpulse.push_back(im.myImpulse);
    myFlags.push_back(im.myFlags);
    myPtNum.push_back(im.myPtNum);
    myPrimNum.push_back(im.myPrimNum);
    myPrimU.push_back(im.myPrimU);
    myPrimV.push_back(im.myPrimV);
    myOtherObjId.push_back(im.myOtherObjId);
    myOtherObjPtNum.push_back(im.myOtherObjPtNum);
    myOtherObjPrimNum.push_back(im.myOtherObjPrimNum);
    myOtherObjPrimU.push_back(im.myOtherObjPrimU);
    myOtherObjPrimV.push_back(im.myOtherObjPrimV);
    myTime.push_back(im.myTime);
    handleModification(-1);
}

namespace
{
template <typename T>
void
appendAll(std::vector<T> &to, const std::vector<T> &from)
{
    to.insert(to.end(), from.begin(), from.end());
}
} // namespace

void
SIM_Impacts::mergeImpacts(const SIM_Impacts &o)
{
    if (o.getNumImpacts() == 0)
        return;
    appendAll(myPosition, o.myPosition);
    appendAll(myNormal, o.myNormal);
    appendAll(myImpulse, o.myImpulse);
    appendAll(myFlags, o.myFlags);
    appendAll(myPtNum, o.myPtNum);
    appendAll(myPrimNum, o.myPrimNum);
    appendAll(myPrimU, o.myPrimU);
    appendAll(myPrimV, o.myPrimV);
    appendAll(myOtherObjId, o.myOtherObjId);
    appendAll(myOtherObjPtNum, o.myOtherObjPtNum);
    appendAll(myOtherObjPrimNum, o.myOtherObjPrimNum);
    appendAll(myOtherObjPrimU, o.myOtherObjPrimU);
    appendAll(myOtherObjPrimV, o.myOtherObjPrimV);
    appendAll(myTime, o.myTime);
    handleModification(-1);
}

void
SIM_Impacts::resizeAll(size_t n)
{
    myPosition.resize(n);
    myNormal.resize(n);
    myImpulse.resize(n);
    myFlags.resize(n);
    myPtNum.resize(n);
    myPrimNum.resize(n);
    myPrimU.resize(n);
    myPrimV.resize(n);
    myOtherObjId.resize(n);
    myOtherObjPtNum.resize(n);
    myOtherObjPrimNum.resize(n);
    myOtherObjPrimU.resize(n);
    myOtherObjPrimV.resize(n);
    myTime.resize(n);
}

void
SIM_Impacts::keepOnlyImpactsForAffectors(const SIM_ObjectArray &affectors, int objid, int start)
{
    const int n = getNumImpacts();
    if (start < 0)
        start = 0;
    if (start >= n)
        return;
    size_t keep = (size_t)start;
    for (int i = start; i < n; ++i)
    {
        const int other = myOtherObjId[(size_t)i];
        if (other == objid || !affectors.findObjectById(other))
            continue;
        const size_t k = keep++, s = (size_t)i;
        myPosition[k] = myPosition[s];
        myNormal[k] = myNormal[s];
        myImpulse[k] = myImpulse[s];
        myFlags[k] = myFlags[s];
        myPtNum[k] = myPtNum[s];
        myPrimNum[k] = myPrimNum[s];
        myPrimU[k] = myPrimU[s];
        myPrimV[k] = myPrimV[s];
        myOtherObjId[k] = myOtherObjId[s];
        myOtherObjPtNum[k] = myOtherObjPtNum[s];
        myOtherObjPrimNum[k] = myOtherObjPrimNum[s];
        myOtherObjPrimU[k] = myOtherObjPrimU[s];
        myOtherObjPrimV[k] = myOtherObjPrimV[s];
        myTime[k] = myTime[s];
    }
    resizeAll(keep);
}

void
SIM_Impacts::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    resizeAll(0);
}

void
SIM_Impacts::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_Impacts *o = static_cast<const SIM_Impacts *>(castConstPointerToType(source, "SIM_Impacts"));
    if (!o)
        return;
    resizeAll(0);
    mergeImpacts(*o);
}

SIM_IMPLEMENT_DATATYPE(SIM_Impacts, SIM_Data, "Impacts", SIM_Data::getEmptyDopDescription())
