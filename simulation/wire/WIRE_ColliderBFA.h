#ifndef WIRE_COLLIDERBFA_H
#define WIRE_COLLIDERBFA_H

// Contacts between the segments of two wires, or of one wire with itself,
// over a step: the bounding-volume trees give candidate segment pairs, and
// each pair is tested at its first times of contact within the contact
// distance; a pair that will still be closer than that distance at the end
// of the step gives one edge/edge event.

#include "SIM_ColliderBFA.h"

// Segment against segment contacts of wires, on the bounding-volume tests of SIM_ColliderBFA.
class WIRE_ColliderBFA : public SIM_ColliderBFA
{
public:
    // The type's description: its name, label and parameters with their defaults.
    static const SIM_DopDescription *getDopDescription();

    // A new leaf iterator over the wire's segments (the caller deletes it); t (s) as for
    // WIRE_BVLeafIterator.
    BV_LeafIterator *createLeafIt(const SIM_Object &object, const SIM_Time &t,
                                  bool startOnly) const override;
    // The primitive and first vertex of a leaf of an iterator made by createLeafIt.
    void convertLeafToPrim(const BV_LeafIterator &it, int leaf, int &prim,
                           int &vertex) const override;
    // The leaf's tube radius (m).
    fpreal32 getLeafRadius(const BV_LeafIterator &it, int leaf) const override;
    // Contacts are found at the tubes' surfaces, not their axes.
    bool getEventsAtSurface() const override { return true; }
    // Adds the events of one segment pair within the contact distance dc (m) over the step.
    void intersectPrims(simPrimPairEvent &pair, simDetail &d0, simDetail &d1, fpreal32 dc,
                        bool staticboxes, bool self) const override;

protected:
    // Made by the data factory only.
    explicit WIRE_ColliderBFA(const SIM_DataFactory *factory);
    ~WIRE_ColliderBFA() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(WIRE_ColliderBFA)
};

#endif
