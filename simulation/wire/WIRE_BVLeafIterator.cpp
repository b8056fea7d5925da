/*
 * Lists the segments of a wire as leaves and walks them for a bounding-volume tree, giving each
 * leaf's vertices and centre in the reader's transformed space. The list is built once in the
 * constructor as a flat array of (primitive, start vertex) pairs, and the other methods decode a
 * leaf through it. The traversal state is the current leaf, its vertex and whether that vertex is
 * on its second visit; changing leaf resets the other two.
 */
#include "WIRE_BVLeafIterator.h"

#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"

WIRE_BVLeafIterator::WIRE_BVLeafIterator(const SIM_Object &object, const SIM_Time &t,
                                         bool startOnly)
    : myReader(object), myTime(t), myStartOnly(startOnly), mySecondVisit(false), myLeaf(0),
      myVertex(0)
{
    updateMappings();
}

WIRE_BVLeafIterator::~WIRE_BVLeafIterator() {}

void
WIRE_BVLeafIterator::updateMappings()
{
    myLeaves.entries(0);
    const GU_Detail *gdp = myReader.getLiveGeometry();
    if (!gdp)
        return;
    const GEO_PrimList &prims = gdp->primitives();
    for (int j = 0; j < prims.entries(); ++j)
    {
        const GEO_Primitive *prim = prims(j);
        const int n = prim->getVertexCount();
        // Only a primitive whose id passes this mask is cast to a face and asked; others count as
        // open.
        bool closed = false;
        if (prim->getPrimitiveId() & 0xf)
            closed = static_cast<const GEO_Face *>(prim)->isClosed();
        // A closed primitive has one more segment, from its last vertex back to the first: 4
        // vertices give 4 segments closed and 3 open. An open one with no vertices gives -1, and
        // the loop below does not run.
        const int segments = closed ? n : n - 1;
        // Runs from last to first, so an unfiltered open primitive of 4 vertices stores start
        // vertices 2, 1, 0. Leaf ids depend on this order.
        for (int k = segments - 1; k >= 0; --k)
        {
            if (myReader.getInputGeometry() && myReader.getNoCollide(j, k))
                continue;
            myLeaves.append(j);
            myLeaves.append(k);
        }
    }
}

void
WIRE_BVLeafIterator::convertLeafToPrim(int leaf, int &prim, int &vertex) const
{
    prim = myLeaves(unsigned(2 * leaf));
    vertex = myLeaves(unsigned(2 * leaf + 1));
}

int
WIRE_BVLeafIterator::leafPoint(int leaf, int k) const
{
    int j, v;
    convertLeafToPrim(leaf, j, v);
    const GEO_Primitive *prim = myReader.getLiveGeometry()->primitives()(j);
    // The modulo lets the closing segment of a closed primitive wrap to vertex 0.
    return prim->getVertex((v + k) % prim->getVertexCount()).getPt()->getNum();
}

UT_Vector3
WIRE_BVLeafIterator::position(int point) const
{
    const UT_Vector4 &p = myReader.getLiveGeometry()->points()(point)->getPos();
    return UT_Vector3(p.x(), p.y(), p.z());
}

UT_Vector3
WIRE_BVLeafIterator::velocity(int point) const
{
    const int off = myReader.getVelocityOffset();
    // Without a velocity attribute the start and current positions coincide.
    if (off < 0)
        return UT_Vector3(0, 0, 0);
    const fpreal32 *v = myReader.getLiveGeometry()->points()(point)->castAttribData<fpreal32>(off);
    return UT_Vector3(v[0], v[1], v[2]);
}

fpreal32
WIRE_BVLeafIterator::getLeafRadius(int leaf) const
{
    int j, v;
    convertLeafToPrim(leaf, j, v);
    const int n = myReader.getLiveGeometry()->primitives()(j)->getVertexCount();
    // Half the mean of two widths is a quarter of their sum: 0.2 and 0.4 give 0.15.
    return 0.25f * (myReader.getWidth(j, v) + myReader.getWidth(j, (v + 1) % n));
}

fpreal32
WIRE_BVLeafIterator::getVertexRadius() const
{
    if (atEndSubclass())
        return 0;
    int j, v;
    convertLeafToPrim(myLeaf, j, v);
    return 0.5f * myReader.getWidth(j, v);
}

void
WIRE_BVLeafIterator::advanceSubclass()
{
    ++myLeaf;
    mySecondVisit = false;
    rewindVertexSubclass();
}

void
WIRE_BVLeafIterator::jumpSubclass(int leaf)
{
    myLeaf = leaf;
    mySecondVisit = false;
    rewindVertexSubclass();
}

bool
WIRE_BVLeafIterator::atEndSubclass() const
{
    return myLeaf >= getNumLeaves();
}

void
WIRE_BVLeafIterator::rewindSubclass()
{
    jumpSubclass(0);
}

UT_Vector3
WIRE_BVLeafIterator::calcBarycenterSubclass() const
{
    if (atEndSubclass())
        return UT_Vector3(0, 0, 0);
    const int a = leafPoint(myLeaf, 0), b = leafPoint(myLeaf, 1);
    // The centre averages the points getVertexSubclass returns. Start positions alone move the
    // mean back by t times the mean velocity, hence 0.5 on the sum of two; with current positions
    // included half the points do not move, hence 0.25.
    const fpreal32 s = fpreal32((myStartOnly ? 0.5 : 0.25) * myTime);
    const UT_Vector3 c = (position(a) + position(b)) * 0.5f - s * (velocity(a) + velocity(b));
    return rowVecMult(c, myReader.getTransform());
}

void
WIRE_BVLeafIterator::advanceVertexSubclass()
{
    // Each vertex is served twice before the next: vertex 0 current, vertex 0 start, then the same
    // for vertex 1. With startOnly each comes once.
    if (!mySecondVisit && !myStartOnly)
    {
        mySecondVisit = true;
        return;
    }
    ++myVertex;
    mySecondVisit = false;
}

bool
WIRE_BVLeafIterator::atEndVertexSubclass() const
{
    return myVertex > 1;
}

void
WIRE_BVLeafIterator::rewindVertexSubclass()
{
    myVertex = 0;
    mySecondVisit = false;
}

UT_Vector4
WIRE_BVLeafIterator::getVertexSubclass()
{
    const int p = leafPoint(myLeaf, myVertex);
    UT_Vector3 x = position(p);
    // The shift back is made in geometry space, before the transform is applied.
    if (mySecondVisit || myStartOnly)
        x -= fpreal32(myTime) * velocity(p);
    return rowVecMult(UT_Vector4(x, 1), myReader.getTransform());
}
