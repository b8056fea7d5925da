/*
 * Owns the points and primitives of a geometry, along with their attribute records and groups, and
 * keeps them consistent as elements come and go. An element's number is its position in its list,
 * and much of the code indexes arrays by it. Deletions mark the doomed elements by number, then
 * close the gaps in one pass, renumber the survivors and pass the old-to-new table to the groups.
 * The attribute dictionaries call back into collectAttribSlots when their layout changes.
 */
#include "GB_Detail.h"

#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_AttributeOwner.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "UT_BoundingBox.h"

#include <algorithm>
#include <new>
#include <utility>

GB_Detail::GB_Detail()
    : myPointPool(sizeof(GEO_Point)), myPointAttribs(this, GEO_POINT_DICT),
      myVertexAttribs(this, GEO_VERTEX_DICT), myPrimAttribs(this, GEO_PRIMITIVE_DICT),
      myDetailAttribs(this, GEO_DETAIL_DICT), myDetailData(nullptr),
      myPointGroups(this, GB_GroupList::POINT_GROUPS),
      myPrimGroups(this, GB_GroupList::PRIMITIVE_GROUPS)
{
}

GB_Detail::~GB_Detail()
{
    // Records and points go with their pools.
    releasePrimitives();
}

// Leaves the attribute records alone; those belong to the dictionaries' pools. The destructors
// must run before the pools are deleted, as they work on memory inside them.
void
GB_Detail::releasePrimitives()
{
    // Every primitive goes, so their blocks go with the pools rather than
    // one by one onto the free lists.
    for (GEO_Primitive *prim : myPrims.myPrims)
    {
        // A block size of 0 marks a primitive that came from plain new instead of a pool.
        if (prim->myBlockSize)
            prim->~GEO_Primitive();
        else
            delete prim;
    }
    myPrims.myPrims.clear();
    for (GB_RecordPool *pool : myPrimPools)
        delete pool;
    myPrimPools.clear();
}

// Pools are kept per size in units of 8 bytes and made on first use: a request for 20 bytes gives
// k = 3 and a block of 24.
void *
GB_Detail::allocPrimitiveBlock(size_t size)
{
    const size_t k = (size + 7) / 8;
    if (k >= myPrimPools.size())
        myPrimPools.resize(k + 1, nullptr);
    if (!myPrimPools[k])
        myPrimPools[k] = new GB_RecordPool(k * 8);
    return myPrimPools[k]->alloc();
}

void
GB_Detail::destroyPrimitive(GEO_Primitive *prim)
{
    // Read before the destructor runs, because the size is stored in the primitive itself. It must
    // lead to the same pool that allocPrimitiveBlock chose.
    const size_t size = prim->myBlockSize;
    if (!size)
    {
        delete prim;
        return;
    }
    prim->~GEO_Primitive();
    myPrimPools[(size + 7) / 8]->free(prim);
}

// The counts are elements still to come, on top of those present; the lists do not change in
// length.
void
GB_Detail::reserveElements(int npoints, int nprims)
{
    if (npoints > 0)
        myPoints.myPoints.reserve(myPoints.myPoints.size() + size_t(npoints));
    if (nprims > 0)
        myPrims.myPrims.reserve(myPrims.myPrims.size() + size_t(nprims));
}

// Brings the primitives from first onward to the front, keeping the order within both parts. With
// 5 primitives and first = 3 the order becomes 3, 4, 0, 1, 2, and new_num holds 2, 3, 4, 0, 1.
void
GB_Detail::movePrimitivesToHead(int first)
{
    std::vector<GEO_Primitive *> &prims = myPrims.myPrims;
    const int n = int(prims.size());
    if (first <= 0 || first >= n)
        return;
    std::rotate(prims.begin(), prims.begin() + first, prims.end());
    std::vector<int> new_num(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        new_num[size_t(i)] = i < first ? i + (n - first) : i - first;
    for (int i = 0; i < n; ++i)
        prims[size_t(i)]->myNum = i;
    // Groups know primitives by number, so without this their members would become other
    // primitives.
    primitiveGroups().renumber(new_num);
}

// Lists, pools, dictionaries and groups must change hands together: elements lie in the pools and
// point to records in the dictionaries, so a partial swap would leave pointers into the other
// detail's memory.
void
GB_Detail::swapElements(GB_Detail &other)
{
    myPoints.myPoints.swap(other.myPoints.myPoints);
    myPrims.myPrims.swap(other.myPrims.myPrims);
    myPointPool.swap(other.myPointPool);
    myPrimPools.swap(other.myPrimPools);
    myPointAttribs.swap(other.myPointAttribs);
    myVertexAttribs.swap(other.myVertexAttribs);
    myPrimAttribs.swap(other.myPrimAttribs);
    myDetailAttribs.swap(other.myDetailAttribs);
    std::swap(myDetailData, other.myDetailData);
    myPointGroups.swap(other.myPointGroups);
    myPrimGroups.swap(other.myPrimGroups);
}

// The new point's number is the old point count. Its record holds the defaults, or is null while
// there are no point attributes.
GEO_Point *
GB_Detail::newPointElement()
{
    GEO_Point *pt = new (myPointPool.alloc()) GEO_Point();
    pt->myNum = int(myPoints.myPoints.size());
    pt->myData = myPointAttribs.allocRecord();
    myPoints.myPoints.push_back(pt);
    return pt;
}

// Gives the primitive its number and its own record; vertex records are not made here.
void
GB_Detail::addPrimitiveElement(GEO_Primitive *prim)
{
    prim->myNum = int(myPrims.myPrims.size());
    prim->myData = myPrimAttribs.allocRecord();
    myPrims.myPrims.push_back(prim);
}

// Does not touch the primitive list, the numbers or the groups, so the caller has to drop the
// pointer and renumber. Vertex records are released first, since clearing the array loses their
// pointers.
void
GB_Detail::freePrimitive(GEO_Primitive *prim)
{
    for (GEO_Vertex &v : prim->myVertices)
        myVertexAttribs.freeRecord(v.myData);
    prim->myVertices.clear();
    myPrimAttribs.freeRecord(prim->myData);
    destroyPrimitive(prim);
}

void
GB_Detail::clearAndDestroy()
{
    // Elements go before the dictionaries are cleared, because each clear runs a relayout that
    // writes to the record pointer of every element still listed.
    releasePrimitives();
    myPoints.myPoints.clear();
    myPointPool.reset(sizeof(GEO_Point));
    myPointGroups.clear();
    myPrimGroups.clear();
    myPointAttribs.clear();
    myVertexAttribs.clear();
    myPrimAttribs.clear();
    myDetailAttribs.clear();
}

// Gives the addresses of the record pointers, so that relayout can replace them in place. They
// hold only until the element lists or vertex arrays change. An unknown owner yields an empty
// list.
void
GB_Detail::collectAttribSlots(int owner, std::vector<char **> &slots)
{
    slots.clear();
    switch (owner)
    {
    case GEO_POINT_DICT:
        slots.reserve(myPoints.myPoints.size());
        for (GEO_Point *pt : myPoints.myPoints)
            slots.push_back(&pt->myData);
        break;
    case GEO_VERTEX_DICT:
        for (GEO_Primitive *prim : myPrims.myPrims)
            for (GEO_Vertex &v : prim->myVertices)
                slots.push_back(&v.myData);
        break;
    case GEO_PRIMITIVE_DICT:
        slots.reserve(myPrims.myPrims.size());
        for (GEO_Primitive *prim : myPrims.myPrims)
            slots.push_back(&prim->myData);
        break;
    case GEO_DETAIL_DICT:
        slots.push_back(&myDetailData);
        break;
    default:
        break;
    }
}

// Covers points reached through vertices, so a point no primitive uses does not count. With
// nothing found it returns false and the box stays as initBounds left it.
bool
GB_Detail::getBBox(UT_BoundingBox *bbox, const GB_PrimitiveGroup *group) const
{
    bbox->initBounds();
    bool found = false;
    for (const GEO_Primitive *prim : myPrims.myPrims)
    {
        if (group && !group->contains(prim))
            continue;
        for (const GEO_Vertex &v : prim->myVertices)
            if (const GEO_Point *pt = v.getPt())
            {
                const UT_Vector4 &p = pt->getPos();
                bbox->enlargeBounds(p.x(), p.y(), p.z());
                found = true;
            }
    }
    return found;
}

void
GB_Detail::deletePoint(GEO_Point *pt, int delete_prims)
{
    if (pt)
        deletePoint(pt->getNum(), delete_prims);
}

void
GB_Detail::deletePoint(int num, int delete_prims)
{
    if (num < 0 || num >= getNumPoints())
        return;
    std::vector<char> dead(size_t(getNumPoints()), 0);
    dead[size_t(num)] = 1;
    deletePointsMarked(dead, delete_prims);
}

void
GB_Detail::deletePoint(const GB_PointGroup &group, int delete_prims)
{
    if (group.isEmpty())
        return;
    std::vector<char> dead(size_t(getNumPoints()), 0);
    for (int i = 0, n = getNumPoints(); i < n; ++i)
        dead[size_t(i)] = group.containsIndex(i);
    deletePointsMarked(dead, delete_prims);
}

void
GB_Detail::deletePrimitive(GEO_Primitive *prim, int and_points)
{
    // The primitive must sit in this detail's list at its own number; otherwise nothing is
    // deleted.
    if (!prim || prim->getNum() < 0 || prim->getNum() >= getNumPrimitives() ||
        myPrims.myPrims[size_t(prim->getNum())] != prim)
        return;
    std::vector<char> dead(size_t(getNumPrimitives()), 0);
    dead[size_t(prim->getNum())] = 1;
    deletePrimsMarked(dead, and_points);
}

void
GB_Detail::deletePrimitive(const GB_PrimitiveGroup &group, int and_points)
{
    if (group.isEmpty())
        return;
    std::vector<char> dead(size_t(getNumPrimitives()), 0);
    for (int i = 0, n = getNumPrimitives(); i < n; ++i)
        dead[size_t(i)] = group.containsIndex(i);
    deletePrimsMarked(dead, and_points);
}

// dead has one entry per point, by current number. With delete_prims a primitive touching a dead
// point goes entirely; without it the primitive loses just those vertices and may end up with
// none.
void
GB_Detail::deletePointsMarked(const std::vector<char> &dead, int delete_prims)
{
    // Detach the primitives first.
    std::vector<char> dead_prims;
    bool any_prim = false;
    for (GEO_Primitive *prim : myPrims.myPrims)
    {
        GEO_VertexArray &verts = prim->myVertices;
        bool touched = false;
        for (const GEO_Vertex &v : verts)
            if (v.getPt() && dead[size_t(v.getPt()->getNum())])
            {
                touched = true;
                break;
            }
        if (!touched)
            continue;
        if (delete_prims)
        {
            if (dead_prims.empty())
                dead_prims.assign(myPrims.myPrims.size(), 0);
            dead_prims[size_t(prim->getNum())] = 1;
            any_prim = true;
            continue;
        }
        // Closes the gaps in place: vertices a, b, c with b on a dead point become a, c, and b's
        // record is released.
        size_t out = 0;
        for (size_t i = 0; i < verts.size(); ++i)
        {
            if (verts[i].getPt() && dead[size_t(verts[i].getPt()->getNum())])
                myVertexAttribs.freeRecord(verts[i].myData);
            else
                verts[out++] = verts[i];
        }
        verts.resize(out);
    }
    // Point numbers must stay as they are until here, since the vertex tests index dead by them.
    // Passing 0 keeps the call from deleting points itself and upsetting that numbering.
    if (any_prim)
        deletePrimsMarked(dead_prims, 0);

    // Maps old to new numbers, with -1 for deleted points: removing point 1 of 4 gives 0, -1, 1,
    // 2.
    std::vector<int> new_num(myPoints.myPoints.size(), -1);
    size_t out = 0;
    for (size_t i = 0; i < myPoints.myPoints.size(); ++i)
    {
        GEO_Point *pt = myPoints.myPoints[i];
        if (dead[i])
        {
            myPointAttribs.freeRecord(pt->myData);
            pt->~GEO_Point();
            myPointPool.free(pt);
            continue;
        }
        pt->myNum = int(out);
        new_num[i] = int(out);
        myPoints.myPoints[out++] = pt;
    }
    myPoints.myPoints.resize(out);
    myPointGroups.renumber(new_num);
}

// With and_points, points used by a deleted primitive go too unless a surviving one still uses
// them. Of two quads sharing an edge, deleting one marks 4 candidates; the 2 shared points stay
// and the other 2 go.
void
GB_Detail::deletePrimsMarked(const std::vector<char> &dead, int and_points)
{
    std::vector<char> used;
    if (and_points)
        used.assign(myPoints.myPoints.size(), 0);

    std::vector<int> new_num(myPrims.myPrims.size(), -1);
    std::vector<char> candidate;
    if (and_points)
        candidate.assign(myPoints.myPoints.size(), 0);
    size_t out = 0;
    for (size_t i = 0; i < myPrims.myPrims.size(); ++i)
    {
        GEO_Primitive *prim = myPrims.myPrims[i];
        if (dead[i])
        {
            // Must come before freePrimitive, which empties the vertex array.
            if (and_points)
                for (const GEO_Vertex &v : prim->myVertices)
                    if (v.getPt())
                        candidate[size_t(v.getPt()->getNum())] = 1;
            freePrimitive(prim);
            continue;
        }
        if (and_points)
            for (const GEO_Vertex &v : prim->myVertices)
                if (v.getPt())
                    used[size_t(v.getPt()->getNum())] = 1;
        prim->myNum = int(out);
        new_num[i] = int(out);
        myPrims.myPrims[out++] = prim;
    }
    myPrims.myPrims.resize(out);
    myPrimGroups.renumber(new_num);

    if (and_points)
    {
        bool any = false;
        for (size_t i = 0; i < candidate.size(); ++i)
        {
            // used is complete only after the whole loop, so candidates are settled here. Points
            // that were already without primitives are never candidates and stay.
            candidate[i] = candidate[i] && !used[i];
            any = any || candidate[i];
        }
        // No surviving primitive touches these points, so the call changes no primitive and does
        // not come back here.
        if (any)
            deletePointsMarked(candidate, 0);
    }
}

int64
GB_Detail::getMemoryUsage() const
{
    int64 mem = sizeof(*this);
    mem += int64(myPoints.myPoints.capacity() * sizeof(GEO_Point *));
    mem += int64(myPrims.myPrims.capacity() * sizeof(GEO_Primitive *));
    mem += myPointPool.getMemoryUsage();
    mem += myPointAttribs.getMemoryUsage() + myVertexAttribs.getMemoryUsage() +
           myPrimAttribs.getMemoryUsage() + myDetailAttribs.getMemoryUsage();
    mem += myPointGroups.getMemoryUsage() + myPrimGroups.getMemoryUsage();
    for (const GEO_Primitive *prim : myPrims.myPrims)
        mem += int64(sizeof(*prim) + prim->myVertices.heapBytes());
    return mem;
}
