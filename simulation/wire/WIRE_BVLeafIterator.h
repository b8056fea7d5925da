#ifndef WIRE_BVLEAFITERATOR_H
#define WIRE_BVLEAFITERATOR_H

// The leaves of a wire's bounding-volume tree: one per segment that may
// collide, each swept from its start position (current position less t
// times the velocity) to its current one, or at its start only.

#include "BV_LeafIterator.h"
#include "SIM_Time.h"
#include "UT_IntArray.h"
#include "WIRE_SimpleDetailReader.h"

class SIM_Object;

// The segments of one wire object as bounding-volume leaves, two vertices each.
class WIRE_BVLeafIterator : public BV_LeafIterator
{
public:
    // Read-locks the object's geometry; t (s) is how far back the start positions lie, startOnly
    // leaves out the end positions.
    WIRE_BVLeafIterator(const SIM_Object &object, const SIM_Time &t, bool startOnly);
    // Gives the read locks back.
    ~WIRE_BVLeafIterator() override;

    // The locked view of the wire the leaves come from.
    const WIRE_SimpleDetailReader &getReader() const { return myReader; }
    // The number of leaves: the segments that may collide.
    int getNumLeaves() const { return (int)myLeaves.entries() / 2; }
    // The primitive of the leaf and the vertex its segment starts at.
    void convertLeafToPrim(int leaf, int &prim, int &vertex) const;
    // Half the mean width of the leaf's two ends (m).
    fpreal32 getLeafRadius(int leaf) const;
    // Half the width at the current leaf's first vertex (m); 0 past the end.
    fpreal32 getVertexRadius() const override;

protected:
    // BV_LeafIterator's steps over the leaves and the two vertices of each (at the start and,
    // unless startOnly, once more at the current position), each leaf's id and barycentre (m).
    void advanceSubclass() override;
    void jumpSubclass(int leaf) override;
    bool atEndSubclass() const override;
    void rewindSubclass() override;
    int getLeafIdSubclass() const override { return myLeaf; }
    UT_Vector3 calcBarycenterSubclass() const override;
    void advanceVertexSubclass() override;
    bool atEndVertexSubclass() const override;
    void rewindVertexSubclass() override;
    UT_Vector4 getVertexSubclass() override;
    // Every vertex is its own: nothing to skip.
    void setSkipDupVertsSubclass(bool) override {}

private:
    void updateMappings();
    // Point number of the leaf's vertex k (0 or 1) and its position and
    // velocity in geometry space.
    int leafPoint(int leaf, int k) const;
    UT_Vector3 position(int point) const;
    UT_Vector3 velocity(int point) const;

    WIRE_SimpleDetailReader myReader;
    fpreal64 myTime;
    UT_IntArray myLeaves;
    bool myStartOnly;
    bool mySecondVisit;
    int myLeaf;
    int myVertex;
};

#endif
