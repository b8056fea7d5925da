#ifndef WIRE_COLLIDERBFA_H
#define WIRE_COLLIDERBFA_H

// Contacts between the segments of two wires, or of one wire with itself,
// over a step: the bounding-volume trees give candidate segment pairs, and
// each pair is tested at its first times of contact within the contact
// distance; a pair that will still be closer than that distance at the end
// of the step gives one edge/edge event.

#include "SIM_ColliderBFA.h"

class WIRE_ColliderBFA : public SIM_ColliderBFA
{
public:
    static const SIM_DopDescription *getDopDescription();

    BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &t,
                                  bool startOnly) const override;
    void convertLeafToPrim(const BV_LeafIterator &it, int leaf, int &prim,
                           int &vertex) const override;
    fpreal32 getLeafRadius(const BV_LeafIterator &it, int leaf) const override;
    bool getEventsAtSurface() const override { return true; }
    void intersectPrims(simPrimPairEvent &pair, simDetail &d0, simDetail &d1, fpreal32 dc,
                        bool staticboxes, bool self) const override;

protected:
    explicit WIRE_ColliderBFA(const SIM_DataFactory *factory);
    ~WIRE_ColliderBFA() override;

    SIM_DECLARE_DATATYPE(WIRE_ColliderBFA)
};

#endif
