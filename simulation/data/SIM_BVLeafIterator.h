#ifndef SIM_BVLEAFITERATOR_H
#define SIM_BVLEAFITERATOR_H

// Feeds a bounding-volume tree with the triangles of a triangulated
// geometry, placed by one transform (static) or swept from a start to an
// end transform (each vertex given at both).

#include "BV_LeafIterator.h"
#include "UT_Matrix4.h"

class SIM_TriangulatedGeometry;

class SIM_BVLeafIterator : public BV_LeafIterator
{
public:
    // The triangles of the geometry as tree leaves, their corners placed by the start and end
    // transforms (a moving leaf covers both), or by one transform; isstatic marks geometry that
    // does not move.
    SIM_BVLeafIterator(const SIM_TriangulatedGeometry &geo, const UT_DMatrix4 &start,
                       const UT_DMatrix4 &end, bool isstatic);
    SIM_BVLeafIterator(const SIM_TriangulatedGeometry &geo, const UT_DMatrix4 &xform,
                       bool isstatic);
    // Frees the pass marks.
    ~SIM_BVLeafIterator() override;
    // Not copyable.
    SIM_BVLeafIterator(const SIM_BVLeafIterator &) = delete;
    SIM_BVLeafIterator &operator=(const SIM_BVLeafIterator &) = delete;

    // The triangles walked.
    const SIM_TriangulatedGeometry &getGeometry() const { return myGeo; }

protected:
    // BV_LeafIterator's steps over the triangles and their corners (at the start and the end
    // transform for a moving leaf), each leaf's id and barycentre (m), and whether a point given
    // once already is skipped.
    void advanceSubclass() override;
    void jumpSubclass(int leaf) override;
    bool atEndSubclass() const override { return myLeaf < 0; }
    void rewindSubclass() override;
    int getLeafIdSubclass() const override { return myLeaf; }
    UT_Vector3 calcBarycenterSubclass() const override;
    void advanceVertexSubclass() override;
    bool atEndVertexSubclass() const override { return myVertex < 0; }
    void rewindVertexSubclass() override;
    UT_Vector4 getVertexSubclass() override;
    void setSkipDupVertsSubclass(bool skip) override;

private:
    int pointOfVertex() const;
    bool alreadyGiven() const;
    void stepVertex();

    const SIM_TriangulatedGeometry &myGeo;
    UT_DMatrix4 myStart;
    UT_DMatrix4 myEnd;
    int myLeaf;
    int myVertex;
    int *myPass;
    int myPassCount;
    bool myAtEndXform;
    bool myStatic;
};

#endif
