#ifndef GB_DETAIL_H
#define GB_DETAIL_H

#include "GB_AttributeDict.h"
#include "GB_GroupList.h"
#include "GB_RecordPool.h"
#include "GEO_PointList.h"
#include "GEO_PrimList.h"
#include "SYS_Types.h"
#include "UT_VectorTypes.h"
#include <vector>

class GB_PointGroup;
class GB_PrimitiveGroup;
class GEO_Point;
class GEO_Primitive;

// The element store of a detail: points (from a pool, so their addresses
// never change and neighbours lie together), primitives, the four attribute
// dictionaries with their records, and the point and primitive groups.
// Element numbers are list indices; deletes renumber elements and groups.
class GB_Detail
{
public:
    GB_Detail();
    virtual ~GB_Detail();
    GB_Detail(const GB_Detail &) = delete;
    GB_Detail &operator=(const GB_Detail &) = delete;

    GEO_PointList &points() { return myPoints; }
    const GEO_PointList &points() const { return myPoints; }
    GEO_PrimList &primitives() { return myPrims; }
    const GEO_PrimList &primitives() const { return myPrims; }
    int getNumPoints() const { return myPoints.entries(); }
    int getNumPrimitives() const { return myPrims.entries(); }

    GB_AttributeDict &pointAttribs() { return myPointAttribs; }
    const GB_AttributeDict &pointAttribs() const { return myPointAttribs; }
    GB_AttributeDict &vertexAttribs() { return myVertexAttribs; }
    const GB_AttributeDict &vertexAttribs() const { return myVertexAttribs; }
    GB_AttributeDict &primitiveAttribs() { return myPrimAttribs; }
    const GB_AttributeDict &primitiveAttribs() const { return myPrimAttribs; }
    // Detail attributes: one record for the whole detail.
    GB_AttributeTable &attribs() { return myDetailAttribs; }
    const GB_AttributeTable &attribs() const { return myDetailAttribs; }
    void *getDetailAttribData() { return myDetailData; }
    const void *getDetailAttribData() const { return myDetailData; }

    GB_GroupList &pointGroups() { return myPointGroups; }
    const GB_GroupList &pointGroups() const { return myPointGroups; }
    GB_GroupList &primitiveGroups() { return myPrimGroups; }
    const GB_GroupList &primitiveGroups() const { return myPrimGroups; }

    // Box of the points of the primitives (of the group, when given); false,
    // with the box left empty, when there are none.
    bool getBBox(UT_BoundingBox *bbox, const GB_PrimitiveGroup *group = nullptr) const;

    // Deletes points.  Vertices on them leave their primitives; with
    // delete_prims set, the primitives that used them are deleted instead.
    void deletePoint(GEO_Point *pt, int delete_prims = 0);
    void deletePoint(int num, int delete_prims = 0);
    void deletePoint(const GB_PointGroup &group, int delete_prims = 0);
    // Deletes primitives; with and_points set, also the points that only
    // they used.
    void deletePrimitive(GEO_Primitive *prim, int and_points = 0);
    void deletePrimitive(const GB_PrimitiveGroup &group, int and_points = 0);

    // Removes every element, attribute and group.
    void clearAndDestroy();

    virtual int64 getMemoryUsage() const;

    // The addresses of the record pointers of every element of a class
    // (GEO_AttributeOwner); the dictionaries move records through them.
    void collectAttribSlots(int owner, std::vector<char **> &slots);

    // Room for n more points and primitives without reallocating the lists.
    void reserveElements(int npoints, int nprims);

protected:
    // A new last point with default attributes at (0, 0, 0, 1).
    GEO_Point *newPointElement();
    // Numbers the primitive, gives it a record and appends it.
    void addPrimitiveElement(GEO_Primitive *prim);
    // dead[i] marks point i.
    void deletePointsMarked(const std::vector<char> &dead, int delete_prims);
    // dead[i] marks primitive i.
    void deletePrimsMarked(const std::vector<char> &dead, int and_points);

    // Moves primitives first.. to the front of the list, keeping their order.
    void movePrimitivesToHead(int first);
    // Memory for primitives: blocks of one size lie together in pools.
    void *allocPrimitiveBlock(size_t size);
    // Destroys a primitive of this detail and releases its memory.
    void destroyPrimitive(GEO_Primitive *prim);
    // Exchanges every element, attribute and group with the other detail;
    // the caller fixes the primitives' parents.
    void swapElements(GB_Detail &other);

private:
    void freePrimitive(GEO_Primitive *prim);
    // Destroys every primitive and frees the primitive memory.
    void releasePrimitives();

    GEO_PointList myPoints;
    GEO_PrimList myPrims;
    GB_RecordPool myPointPool;
    std::vector<GB_RecordPool *> myPrimPools; // by block size / 8
    GB_AttributeDict myPointAttribs;
    GB_AttributeDict myVertexAttribs;
    GB_AttributeDict myPrimAttribs;
    GB_AttributeTable myDetailAttribs;
    char *myDetailData;
    GB_GroupList myPointGroups;
    GB_GroupList myPrimGroups;
};

#endif
