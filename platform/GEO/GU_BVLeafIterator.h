#ifndef GU_BVLEAFITERATOR_H
#define GU_BVLEAFITERATOR_H

#include "BV_LeafIterator.h"
#include "GU_ConstDetailHandle.h"
#include "UT_Matrix4.h"

class GB_PrimitiveGroup;
class GEO_Primitive;
class GEO_Vertex;
class GU_Detail;

// Leaves are the primitives of a geometry (those of the group, when given),
// by primitive number; vertices are the primitive's vertices' points under
// the transform.  The handle form keeps the geometry read-locked while the
// iterator lives.
class GU_BVLeafIterator : public BV_LeafIterator
{
public:
    GU_BVLeafIterator(const GU_ConstDetailHandle &gdh, const UT_DMatrix4 &xform,
                      const GB_PrimitiveGroup *group = nullptr);
    GU_BVLeafIterator(const GU_Detail *gdp, const UT_DMatrix4 &xform,
                      const GB_PrimitiveGroup *group = nullptr);
    ~GU_BVLeafIterator() override;
    GU_BVLeafIterator(const GU_BVLeafIterator &) = delete;
    GU_BVLeafIterator &operator=(const GU_BVLeafIterator &) = delete;

    const GU_Detail *getGdp() const { return myGdp; }
    // Null at the end.
    const GEO_Primitive *getOurPrimitive() const;
    // Null when there is no current vertex.
    const GEO_Vertex *getOurVertex() const;
    const UT_DMatrix4 &getOurTransform() const { return myXform; }

protected:
    void advanceSubclass() override;
    void jumpSubclass(int leaf) override;
    bool atEndSubclass() const override;
    void rewindSubclass() override;
    int getLeafIdSubclass() const override { return myPrim; }
    UT_Vector3 calcBarycenterSubclass() const override;
    void advanceVertexSubclass() override { ++myVertex; }
    bool atEndVertexSubclass() const override;
    void rewindVertexSubclass() override { myVertex = 0; }
    UT_Vector4 getVertexSubclass() override;

private:
    bool takes(int prim) const;
    void skipToTaken();

    GU_ConstDetailHandle myHandle;
    const GU_Detail *myGdp;
    const GB_PrimitiveGroup *myGroup;
    UT_DMatrix4 myXform;
    int myPrim;
    int myVertex;
};

#endif
