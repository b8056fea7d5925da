/*
 * Walks the primitives of a detail as leaves and the vertices within each, using a leaf cursor,
 * where -1 means the end, and a vertex cursor with a flag for the start of the step. Moving the
 * leaf cursor puts the vertex cursor back to the beginning. The vertex and barycenter reads index
 * the detail without a check, so they need a leaf that isn't at the end. The detail is held by
 * reference and has to outlive the iterator.
 */
#ifndef SIMSWEEPLEAFITERATOR_H
#define SIMSWEEPLEAFITERATOR_H

// Leaves are the triangles of a deforming detail; each vertex is given at
// the start of the step (position - v h) and at its end (position), both
// placed by one transform.  For colliders of tests and benchmarks.

#include "BV_LeafIterator.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "SIM_ColliderBFA.h"
#include "UT_Matrix4.h"

class SimSweepLeafIterator : public BV_LeafIterator
{
public:
    SimSweepLeafIterator(const GU_Detail &gdp, const UT_DMatrix4 &xform, fpreal32 h, bool isstatic)
        : myGdp(gdp), myXform(xform), myH(h), myStatic(isstatic),
          myVOffset(gdp.findVelocityAttribute(GEO_POINT_DICT))
    {
    }

    // Over the object's geometry in world space (its geometry and position
    // transforms); null without geometry.  The object keeps the detail.
    static SimSweepLeafIterator *forObject(const SIM_ColliderBFA &collider,
                                           const SIM_Object &object, fpreal32 h, bool isstatic)
    {
        GU_ConstDetailHandle gdh;
        const GU_Detail *gdp = nullptr;
        UT_DMatrix4 xform;
        collider.retrieveGeometry(object, gdh, gdp, &xform, nullptr);
        if (!gdp)
            return nullptr;
        gdh.unlock(gdp);
        return new SimSweepLeafIterator(*gdp, xform, h, isstatic);
    }

protected:
    void advanceSubclass() override
    {
        // At the end the leaf stays at -1, as that test comes before the increment. With two
        // primitives the leaf goes 0, 1, -1.
        if (myLeaf >= 0 && ++myLeaf >= myGdp.getNumPrimitives())
            myLeaf = -1;
        rewindVertexSubclass();
    }
    void jumpSubclass(int leaf) override
    {
        myLeaf = (leaf >= 0 && leaf < myGdp.getNumPrimitives()) ? leaf : -1;
        rewindVertexSubclass();
    }
    bool atEndSubclass() const override { return myLeaf < 0; }
    void rewindSubclass() override
    {
        myLeaf = myGdp.getNumPrimitives() > 0 ? 0 : -1;
        rewindVertexSubclass();
    }
    int getLeafIdSubclass() const override { return myLeaf; }
    UT_Vector3 calcBarycenterSubclass() const override
    {
        UT_Vector3 c(0, 0, 0);
        const GEO_Primitive *prim = myGdp.primitives()(myLeaf);
        for (int k = 0; k < prim->getVertexCount(); ++k)
            c += end(k);
        // The mean covers the end positions only, and the divisor is at least 1 so that a
        // primitive without vertices doesn't divide by zero.
        return c * (1.0f / (fpreal32)std::max(1, prim->getVertexCount()));
    }
    void advanceVertexSubclass() override
    {
        // A moving vertex is given twice, end first and then start, before the next one; a
        // triangle yields six positions, or three when static.
        if (!myStatic && !myAtStart)
        {
            myAtStart = true;
            return;
        }
        myAtStart = false;
        ++myVertex;
    }
    bool atEndVertexSubclass() const override
    {
        return myLeaf < 0 || myVertex >= myGdp.primitives()(myLeaf)->getVertexCount();
    }
    void rewindVertexSubclass() override
    {
        myVertex = 0;
        myAtStart = false;
    }
    UT_Vector4 getVertexSubclass() override
    {
        UT_Vector3 p = end(myVertex);
        if (myAtStart)
            p -= velocity(myVertex) * myH;
        return UT_Vector4(p.x(), p.y(), p.z(), 1);
    }

private:
    const GEO_Point *point(int k) const
    {
        return myGdp.primitives()(myLeaf)->getVertex(k).getPt();
    }
    UT_Vector3 end(int k) const
    {
        const UT_Vector4 &p = point(k)->getPos();
        return rowVecMult(UT_Vector3(p.x(), p.y(), p.z()), myXform);
    }
    UT_Vector3 velocity(int k) const
    {
        // Without a velocity attribute the start and end positions coincide.
        if (myVOffset < 0)
            return UT_Vector3(0, 0, 0);
        const fpreal32 *v = point(k)->castAttribData<fpreal32>(myVOffset);
        // A velocity is a direction, so only the 3x3 part applies and the translation is left out.
        return rowVecMult3(UT_Vector3(v[0], v[1], v[2]), myXform);
    }

    const GU_Detail &myGdp;
    UT_DMatrix4 myXform;
    fpreal32 myH;
    bool myStatic;
    int myVOffset;
    // A new iterator stands at the end until it is rewound or jumped.
    int myLeaf = -1;
    int myVertex = 0;
    bool myAtStart = false;
};

#endif
