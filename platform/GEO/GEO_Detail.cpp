/*
 * Builds, merges, moves and measures geometry whose attribute values sit in packed byte records,
 * one per element. A merge first plans how bytes map from the source layout to ours, then appends
 * points, then primitives whose vertices refer to those points, then group members, tied together
 * by maps from source numbers to new elements. A transform moves points first, then treats
 * primitives, and may finish by rebuilding point normals. Attributes are reached by byte offset,
 * so offsets must be looked up again after sortAllAttributes.
 */
#include "GEO_Detail.h"

#include "GB_Attribute.h"
#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_MetaExpression.h"
#include "GEO_Point.h"
#include "GEO_PrimBezCurve.h"
#include "GEO_PrimBezSurf.h"
#include "GEO_PrimCircle.h"
#include "GEO_PrimNURBCurve.h"
#include "GEO_PrimNURBSurf.h"
#include "GEO_PrimMesh.h"
#include "GEO_PrimMetaBall.h"
#include "GEO_PrimVolume.h"
#include "GEO_Quadric.h"
#include "GEO_PrimTube.h"
#include "GEO_PrimParticle.h"
#include "GEO_PrimPoly.h"
#include "GEO_PrimTypeCompat.h"
#include "UT_BoundingBox.h"
#include "UT_Matrix4.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cstring>

namespace
{
// getStdAttributeName indexes this table with the enum value, so the names must stay in the enum's
// order.
const char *const theStdNames[GEO_NUM_STD_ATTRIBUTES] = {
    "N",    "uv",      "v",      "Cd",   "Alpha",   "width", "pscale", "spritescale",
    "spriteshop", "orient", "mass", "force", "density", "id", "name"};

// Where one attribute's bytes go when records move between two details.
struct geo_AttribCopy
{
    int myFrom;
    int myTo;
    // May span several attributes once planCopies has joined neighbours.
    int myBytes;
    // Empty for a plain byte run; copyRecord uses that to choose between one memcpy and
    // translating each index.
    std::vector<int> myIndexMap; // index attributes: source index -> ours
};

// Works in two passes: the first appends what dst lacks, the second reads offsets, so none is
// taken while the layout is still growing. Given added, only attributes created by the first pass
// are planned, and values dst already had stay untouched.
void
planCopies(GB_AttributeDict &dst, const GB_AttributeDict &src, std::vector<geo_AttribCopy> &plan,
           std::vector<char> *added = nullptr)
{
    plan.clear();
    if (added)
        added->assign(size_t(src.entries()), 0);
    for (int i = 0; i < src.entries(); ++i)
    {
        const GB_Attribute *a = src.getAttrib(i);
        if (!dst.find(a->getName()))
        {
            dst.append(a->getName(), a->getSize(), a->getType(), a->getDefault(), a->getTypeInfo());
            if (added)
                (*added)[size_t(i)] = 1;
        }
    }
    for (int i = 0; i < src.entries(); ++i)
    {
        const GB_Attribute *a = src.getAttrib(i);
        // This find also compares size and type, so it returns null for a name dst holds in
        // another form, which the first pass skipped because the name was taken.
        GB_Attribute *d = dst.find(a->getName(), a->getSize(), a->getType());
        if (!d || (added && !(*added)[size_t(i)]))
            continue;
        geo_AttribCopy c{a->getOffset(), d->getOffset(), a->getSize(), {}};
        // The same entry can have different numbers in the two tables. If source entries 0 and 1
        // sit at 4 and 2 in ours, the map is {4, 2}.
        if (a->getType() == GB_ATTRIB_INDEX)
            for (int s = 0; s < a->getIndexSize(); ++s)
                c.myIndexMap.push_back(d->addIndex(a->getIndex(s)));
        // Attributes that follow each other on both sides copy as one run:
        // a record of the same layout is one memcpy.
        if (c.myIndexMap.empty() && !plan.empty() && plan.back().myIndexMap.empty() &&
            plan.back().myFrom + plan.back().myBytes == c.myFrom &&
            plan.back().myTo + plan.back().myBytes == c.myTo)
        {
            // For example, two 12-byte attributes at offsets 0 and 12 in both records become one
            // 24-byte run.
            plan.back().myBytes += c.myBytes;
            continue;
        }
        plan.push_back(std::move(c));
    }
}

// Does nothing when either record is null. Bytes of dst that no plan entry covers keep their
// values.
void
copyRecord(void *dst, const void *src, const std::vector<geo_AttribCopy> &plan)
{
    if (!dst || !src)
        return;
    char *d = static_cast<char *>(dst);
    const char *s = static_cast<const char *>(src);
    for (const geo_AttribCopy &c : plan)
    {
        if (c.myIndexMap.empty())
        {
            std::memcpy(d + c.myTo, s + c.myFrom, size_t(c.myBytes));
            continue;
        }
        // Each 4-byte slot holds one index. Going through a local int32 with memcpy puts no
        // alignment demand on the records.
        for (int k = 0; k + 4 <= c.myBytes; k += 4)
        {
            int32 idx;
            std::memcpy(&idx, s + c.myFrom + k, 4);
            // Values outside the map, negative ones included, become -1. With map {4, 2}, source 1
            // becomes 2 and source 7 becomes -1.
            idx = (idx >= 0 && idx < int(c.myIndexMap.size())) ? c.myIndexMap[size_t(idx)] : -1;
            std::memcpy(d + c.myTo + k, &idx, 4);
        }
    }
}

const fpreal32 theWhite[3] = {1, 1, 1};
} // namespace

GEO_Detail::~GEO_Detail() = default;

// Copies the record by this detail's point record size with no mapping between layouts, so src
// must share this layout; merge uses a copy plan instead.
GEO_Point *
GEO_Detail::insertPoint(const GEO_Point *src)
{
    GEO_Point *pt = newPointElement();
    if (src)
    {
        pt->setPos(src->getPos());
        pt->copyAttributeData(*src, pointAttribs().getAllocSize());
    }
    return pt;
}

// Only constructs; the caller still has to pass the result to addPrimitiveElement, as
// appendPrimitive and merge do. The choice of types also limits merge, which skips a primitive
// when this returns null.
GEO_Primitive *
GEO_Detail::newPrimitive(unsigned type)
{
    switch (type)
    {
    case GEOPRIMPOLY:
        return makePrimitive<GEO_PrimPoly>();
    case GEOPRIMPART:
        return makePrimitive<GEO_PrimParticle>();
    case GEOPRIMSPHERE:
        return makePrimitive<GEO_PrimSphere>();
    case GEOPRIMCIRCLE:
        return makePrimitive<GEO_PrimCircle>();
    case GEOPRIMTUBE:
        return makePrimitive<GEO_PrimTube>();
    case GEOPRIMMETABALL:
        return makePrimitive<GEO_PrimMetaBall>();
    case GEOPRIMVOLUME:
        return makePrimitive<GEO_PrimVolume>();
    case GEOPRIMMESH:
        return makePrimitive<GEO_PrimMesh>();
    case GEOPRIMNURBCURVE:
        return makePrimitive<GEO_PrimNURBCurve>();
    case GEOPRIMBEZCURVE:
        return makePrimitive<GEO_PrimBezCurve>();
    case GEOPRIMNURBSURF:
        return makePrimitive<GEO_PrimNURBSurf>();
    case GEOPRIMBEZSURF:
        return makePrimitive<GEO_PrimBezSurf>();
    default:
        return nullptr;
    }
}

// After the exchange each primitive still names its old detail as parent, so both lists are walked
// to set myParent again.
void
GEO_Detail::swapDetail(GEO_Detail &other)
{
    if (&other == this)
        return;
    swapElements(other);
    for (int i = 0, n = getNumPrimitives(); i < n; ++i)
        primitives()(i)->myParent = this;
    for (int i = 0, n = other.getNumPrimitives(); i < n; ++i)
        other.primitives()(i)->myParent = &other;
}

// The expression is created at the first metaball that passes the group test, so the result is
// never an empty sum.
GEO_MetaExpression *
GEO_Detail::getMetaExpression(const GB_PrimitiveGroup *group) const
{
    GEO_MetaExpression *expr = nullptr;
    for (GEO_Primitive *p = primitives().head(GEOPRIMMETABALL); p;
         p = primitives().next(p, GEOPRIMMETABALL))
    {
        if (group && !group->contains(p))
            continue;
        if (!expr)
            expr = new GEO_MetaExpression;
        expr->append(*static_cast<const GEO_PrimMetaBall *>(p));
    }
    return expr;
}

GEO_Primitive *
GEO_Detail::appendPrimitive(unsigned type)
{
    GEO_Primitive *prim = newPrimitive(type);
    if (prim)
        addPrimitiveElement(prim);
    return prim;
}

// Values outside the enum's range give null instead of reading past the table.
const char *
GEO_Detail::getStdAttributeName(GEO_Standard_Attributes which)
{
    return (which >= 0 && which < GEO_NUM_STD_ATTRIBUTES) ? theStdNames[which] : nullptr;
}

GB_AttributeDict *
GEO_Detail::getAttribDict(GEO_AttributeOwner owner)
{
    switch (owner)
    {
    case GEO_VERTEX_DICT:
        return &vertexAttribs();
    case GEO_POINT_DICT:
        return &pointAttribs();
    case GEO_PRIMITIVE_DICT:
        return &primitiveAttribs();
    case GEO_DETAIL_DICT:
        return &attribs();
    }
    return nullptr;
}

// The non-const version only picks an address and changes nothing, so casting const away here has
// no side effect.
const GB_AttributeDict *
GEO_Detail::getAttribDict(GEO_AttributeOwner owner) const
{
    return const_cast<GEO_Detail *>(this)->getAttribDict(owner);
}

// Looks before appending, so a second call returns the same offset, and a colour already stored as
// a vector is reused.
int
GEO_Detail::addDiffuseAttribute(GEO_AttributeOwner owner)
{
    const int off = findDiffuseAttribute(owner);
    if (off >= 0)
        return off;
    GB_AttributeDict *dict = getAttribDict(owner);
    return dict ? dict->append(getStdAttributeName(GEO_ATTRIBUTE_DIFFUSE), 12, GB_ATTRIB_FLOAT,
                               theWhite)
                : -1;
}

int
GEO_Detail::findDiffuseAttribute(GEO_AttributeOwner owner) const
{
    const GB_AttributeDict *dict = getAttribDict(owner);
    if (!dict)
        return -1;
    const char *name = getStdAttributeName(GEO_ATTRIBUTE_DIFFUSE);
    const int off = dict->getOffset(name, 12, GB_ATTRIB_FLOAT);
    return off >= 0 ? off : dict->getOffset(name, 12, GB_ATTRIB_VECTOR);
}

// Tries vector storage first and float second, the reverse of findDiffuseAttribute.
int
GEO_Detail::findVelocityAttribute(GEO_AttributeOwner owner) const
{
    const GB_AttributeDict *dict = getAttribDict(owner);
    if (!dict)
        return -1;
    const char *name = getStdAttributeName(GEO_ATTRIBUTE_VELOCITY);
    const int off = dict->getOffset(name, 12, GB_ATTRIB_VECTOR);
    return off >= 0 ? off : dict->getOffset(name, 12, GB_ATTRIB_FLOAT);
}

// The result of find goes straight into the handle, null included, so a missing name has to be
// detected on the returned handle. The three lookups below work alike on their own dictionaries.
GEO_AttributeHandle
GEO_Detail::getPointAttribute(const char *name)
{
    return GEO_AttributeHandle(this, GEO_POINT_DICT, pointAttribs().find(name));
}

GEO_AttributeHandle
GEO_Detail::getPrimAttribute(const char *name)
{
    return GEO_AttributeHandle(this, GEO_PRIMITIVE_DICT, primitiveAttribs().find(name));
}

GEO_AttributeHandle
GEO_Detail::getVertexAttribute(const char *name)
{
    return GEO_AttributeHandle(this, GEO_VERTEX_DICT, vertexAttribs().find(name));
}

GEO_AttributeHandle
GEO_Detail::getDetailAttribute(const char *name)
{
    return GEO_AttributeHandle(this, GEO_DETAIL_DICT, attribs().find(name));
}

// The stages depend on each other in order: choose points, extend layouts, append points, append
// primitives, fill groups, reorder. Numbers in prim_group refer to primitives of src, and
// ptredirect needs room for every source point.
void
GEO_Detail::merge(const GEO_Detail &src, const GB_PrimitiveGroup *prim_group, int merge_prim_group,
                  int insert_at_head, GEO_Point **ptredirect, bool keep_internal_groups)
{
    if (&src == this)
        return;
    const int nsrcpts = src.getNumPoints();
    const int nsrcprims = src.getNumPrimitives();

    // Which points come along.
    std::vector<char> take(size_t(nsrcpts), prim_group ? 0 : 1);
    // Without a group, every point is already marked, loose ones included. With one, a point
    // shared by several primitives is just marked again and still copied once.
    if (prim_group)
        for (int i = 0; i < nsrcprims; ++i)
        {
            if (!prim_group->containsIndex(i))
                continue;
            const GEO_Primitive *prim = src.primitives()(i);
            for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
                if (const GEO_Point *pt = prim->getVertex(v).getPt())
                    take[size_t(pt->getNum())] = 1;
        }

    // Attribute layouts first: appends move records.
    std::vector<geo_AttribCopy> ptplan, vtxplan, primplan, detplan;
    // A detail has a single record for its own attributes, so copying them all would overwrite
    // values already set here. Only the newly added ones take the source's values.
    std::vector<char> det_added;
    planCopies(pointAttribs(), src.pointAttribs(), ptplan);
    planCopies(vertexAttribs(), src.vertexAttribs(), vtxplan);
    planCopies(primitiveAttribs(), src.primitiveAttribs(), primplan);
    planCopies(attribs(), src.attribs(), detplan, &det_added);
    copyRecord(getDetailAttribData(), src.getDetailAttribData(), detplan);

    // Start of the block of new primitives, kept for the move to the head at the end.
    const int first_new = getNumPrimitives();
    reserveElements(nsrcpts, nsrcprims);
    // Indexed by source point number. Taking points 0 and 2 of three into a detail of 10 points
    // gives new points 10, null and 11.
    std::vector<GEO_Point *> ptmap(size_t(nsrcpts), nullptr);
    for (int i = 0; i < nsrcpts; ++i)
    {
        if (!take[size_t(i)])
            continue;
        const GEO_Point *s = src.points()(i);
        GEO_Point *d = newPointElement();
        d->setPos(s->getPos());
        copyRecord(d->getAttribData(), s->getAttribData(), ptplan);
        ptmap[size_t(i)] = d;
    }
    // An entry stays -1 when the primitive is outside the group or newPrimitive refused its type,
    // and the group stage then skips it.
    std::vector<int> primmap(size_t(nsrcprims), -1);
    for (int i = 0; i < nsrcprims; ++i)
    {
        if (prim_group && !prim_group->containsIndex(i))
            continue;
        const GEO_Primitive *s = src.primitives()(i);
        GEO_Primitive *d = newPrimitive(s->getPrimitiveId());
        if (!d)
            continue;
        addPrimitiveElement(d);
        // Carries over what belongs to the type itself, such as a face's closed flag. Both
        // primitives have the same type id, which the overrides count on when they cast src to
        // their own class.
        d->copyTypeData(*s);
        if (!primplan.empty())
            copyRecord(d->getAttribData(), s->getAttribData(), primplan);
        d->myVertices.reserve(s->myVertices.size());
        for (const GEO_Vertex &sv : s->myVertices)
        {
            // A vertex without a point stays without one. Other points have an entry in ptmap,
            // since the points of each chosen primitive were marked in take.
            GEO_Vertex &dv =
                d->appendVertexRecord(sv.getPt() ? ptmap[size_t(sv.getPt()->getNum())] : nullptr);
            if (!vtxplan.empty())
                copyRecord(dv.getAttribData(), sv.getAttribData(), vtxplan);
        }
        primmap[size_t(i)] = d->getNum();
    }

    // Groups, restricted to what came along.
    for (GB_Group *g = src.pointGroups().head(); g; g = g->next())
    {
        if (g->isInternal() && !keep_internal_groups)
            continue;
        // An existing group of the same name keeps its members and gains the new ones.
        GB_Group *d = pointGroups().find(g->getName());
        if (!d)
            d = pointGroups().newGroup(g->getName(), g->isInternal());
        if (!d)
            continue;
        std::vector<int> members;
        g->getMembers(members);
        // Members are source numbers, so they go through ptmap; the raw number would pick an
        // unrelated point here.
        for (int m : members)
            if (m < nsrcpts && ptmap[size_t(m)])
                d->addIndex(ptmap[size_t(m)]->getNum());
    }
    for (GB_Group *g = src.primitiveGroups().head(); g; g = g->next())
    {
        // The group is recognised by address, so prim_group is left out only when it is the very
        // object in the source's list.
        if ((g->isInternal() && !keep_internal_groups) || (g == prim_group && !merge_prim_group))
            continue;
        GB_Group *d = primitiveGroups().find(g->getName());
        if (!d)
            d = primitiveGroups().newGroup(g->getName(), g->isInternal());
        if (!d)
            continue;
        std::vector<int> members;
        g->getMembers(members);
        for (int m : members)
            if (m < nsrcprims && primmap[size_t(m)] >= 0)
                d->addIndex(primmap[size_t(m)]);
    }
    if (ptredirect)
        for (int i = 0; i < nsrcpts; ++i)
            ptredirect[i] = ptmap[size_t(i)];
    // Has to come last, because primmap and the group stage use the numbers the primitives got
    // when appended.
    if (insert_at_head)
        movePrimitivesToHead(first_new);
}


// An empty move vector stands for every point, and prim_group takes precedence over pt_group
// throughout. Marking points first means one shared by several primitives is moved only once.
void
GEO_Detail::transform(const UT_Matrix4 &mat, const GB_PrimitiveGroup *prim_group,
                      const GB_PointGroup *pt_group, int just_P, int keep_vector_lengths, int,
                      int neg_determinant_flip, int update_ptnormals, void *)
{
    const int npts = getNumPoints();
    std::vector<char> move;
    if (prim_group)
    {
        move.assign(size_t(npts), 0);
        for (int i = 0, n = getNumPrimitives(); i < n; ++i)
        {
            if (!prim_group->containsIndex(i))
                continue;
            const GEO_Primitive *prim = primitives()(i);
            for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
                if (const GEO_Point *pt = prim->getVertex(v).getPt())
                    move[size_t(pt->getNum())] = 1;
        }
    }
    else if (pt_group)
    {
        move.assign(size_t(npts), 0);
        for (int i = 0; i < npts; ++i)
            move[size_t(i)] = pt_group->containsIndex(i);
    }

    // Vector attributes of points.
    std::vector<int> vecs, nmls;
    UT_Matrix4 inv(mat);
    if (!just_P)
    {
        const GB_AttributeDict &dict = pointAttribs();
        for (int i = 0; i < dict.entries(); ++i)
        {
            const GB_Attribute *a = dict.getAttrib(i);
            // Storage type decides what turns: values stored as plain floats, as
            // addDiffuseAttribute stores colours, are left alone.
            if (a->getType() != GB_ATTRIB_VECTOR || a->getSize() != 12)
                continue;
            if (std::strcmp(a->getName(), getStdAttributeName(GEO_ATTRIBUTE_NORMAL)) == 0)
                nmls.push_back(a->getOffset());
            else
                vecs.push_back(a->getOffset());
        }
        // A non-zero result means there is no inverse, as with a scale of 0 along one axis; the
        // normals then keep their values.
        if (!nmls.empty() && inv.invert() != 0)
            nmls.clear();
    }

    for (int i = 0; i < npts; ++i)
    {
        if (!move.empty() && !move[size_t(i)])
            continue;
        GEO_Point *pt = points()(i);
        UT_Vector4 &p = pt->getPos();
        const UT_Vector3 q = rowVecMult(UT_Vector3(p), mat);
        // Only x, y and z are replaced, because w can hold a rational curve's weight.
        p.assign(q.x(), q.y(), q.z(), p.w());
        for (int off : vecs)
        {
            UT_Vector3 *v = pt->castAttribData<UT_Vector3>(off);
            const fpreal32 l = v->length();
            *v = rowVecMult3(*v, mat);
            // Scaling by 2 takes (3, 0, 0) to (6, 0, 0), and the factor 3 / 6 restores length 3. A
            // vector flattened to zero stays zero, which avoids a division by zero.
            if (keep_vector_lengths)
            {
                const fpreal32 nl = v->length();
                if (nl > 0)
                    *v *= l / nl;
            }
        }
        for (int off : nmls)
        {
            UT_Vector3 *v = pt->castAttribData<UT_Vector3>(off);
            const fpreal32 l = v->length();
            *v = colVecMult3(inv, *v);
            const fpreal32 nl = v->length();
            if (keep_vector_lengths && nl > 0)
                *v *= l / nl;
        }
    }

    // Local transforms of the quadrics; faces and hulls turn inside out
    // under a mirroring matrix so that their normals keep facing out.
    const UT_Matrix3 m3(mat);
    // Scaling x by -1 gives a negative determinant and flips; scaling both x and y by -1 is a half
    // turn with a positive one and does not.
    const bool flip = neg_determinant_flip && m3.determinant() < 0;
    for (int i = 0, n = getNumPrimitives(); i < n; ++i)
    {
        GEO_Primitive *prim = primitives()(i);
        if (prim_group && !prim_group->containsIndex(i))
            continue;
        // The face bit in the id spares faces the dynamic_cast, which then separates quadrics from
        // the other kinds.
        GEO_Quadric *q = (prim->getPrimitiveId() & GEOPRIMFACE)
                             ? nullptr
                             : dynamic_cast<GEO_Quadric *>(prim);
        if (q)
        {
            const GEO_Point *c = q->getVertexCount() ? q->getVertex(0).getPt() : nullptr;
            // With only a point group, a quadric follows its centre, the point of vertex 0, and
            // stays put when it has none.
            if (!prim_group && pt_group && !(c && pt_group->containsIndex(c->getNum())))
                continue;
            // The local transform applies first and the matrix after it, in row-vector order. A
            // mirror ends up inside this product, so quadrics are not reversed.
            q->setTransform(q->getTransform() * m3);
        }
        else if (flip && !(pt_group && !prim_group))
            prim->reverse();
    }
    // Needs the moved points and reversed faces, and replaces the normals turned above.
    if (update_ptnormals)
        computePointNormals();
}

// Gathers one sum per point, then normalises it. Area 4 facing x and area 3 facing z give (4, 0,
// 3) of length 5, so the normal is (0.8, 0, 0.6).
void
GEO_Detail::computePointNormals()
{
    const int off = pointAttribs().getOffset(getStdAttributeName(GEO_ATTRIBUTE_NORMAL), 12,
                                             GB_ATTRIB_VECTOR);
    if (off < 0)
        return;
    std::vector<UT_Vector3> sum(size_t(getNumPoints()), UT_Vector3(0, 0, 0));
    for (int i = 0, n = getNumPrimitives(); i < n; ++i)
    {
        const GEO_Primitive *prim = primitives()(i);
        // Area-weighted: the unit normal times the area.
        const UT_Vector3 nml = prim->computeNormal() * prim->calcArea();
        for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
            if (const GEO_Point *pt = prim->getVertex(v).getPt())
                sum[size_t(pt->getNum())] += nml;
    }
    for (int i = 0, n = getNumPoints(); i < n; ++i)
    {
        // A point used by no primitive, or whose normals cancel out, gets the zero vector.
        UT_Vector3 nml = sum[size_t(i)];
        const fpreal32 l = nml.length();
        *points()(i)->castAttribData<UT_Vector3>(off) = l > 0 ? nml / l : nml;
    }
}

void
GEO_Detail::sortAllAttributes(const GEO_Detail &model)
{
    pointAttribs().matchLayout(model.pointAttribs());
    vertexAttribs().matchLayout(model.vertexAttribs());
    primitiveAttribs().matchLayout(model.primitiveAttribs());
    attribs().matchLayout(model.attribs());
}

namespace
{
// Sets off and n only on success. n counts 4-byte components up to 3: 8 bytes give 2, and 16 bytes
// give 3, ignoring the fourth.
bool
attribBox(const GB_AttributeDict &dict, const char *name, int &off, int &n)
{
    const GB_Attribute *a = dict.find(name);
    if (!a || (a->getType() != GB_ATTRIB_FLOAT && a->getType() != GB_ATTRIB_VECTOR) ||
        a->getSize() < 4)
        return false;
    off = a->getOffset();
    n = std::min(3, a->getSize() / 4);
    return true;
}

// The zeros supply missing components: a two-component (0.2, 0.7) enters the box as (0.2, 0.7, 0).
void
enlarge(UT_BoundingBox &box, const void *record, int off, int n)
{
    fpreal32 v[3] = {0, 0, 0};
    std::memcpy(v, static_cast<const char *>(record) + off, size_t(n) * 4);
    box.enlargeBounds(v[0], v[1], v[2]);
}
} // namespace

// Resets the box before looking up the name, so a failed lookup does not leave old bounds in it.
bool
GEO_Detail::getPointAttribBBox(const char *name, UT_BoundingBox *bbox,
                               const GB_PointGroup *group) const
{
    bbox->initBounds();
    int off, n;
    if (!attribBox(pointAttribs(), name, off, n))
        return false;
    bool found = false;
    for (int i = 0, np = getNumPoints(); i < np; ++i)
        if (!group || group->containsIndex(i))
        {
            enlarge(*bbox, points()(i)->getAttribData(), off, n);
            found = true;
        }
    return found;
}

// The group is tested per primitive, then all its vertices count. A point shared by two primitives
// adds a value from each, and primitives without vertices alone give false.
bool
GEO_Detail::getVertexAttribBBox(const char *name, UT_BoundingBox *bbox,
                                const GB_PrimitiveGroup *group) const
{
    bbox->initBounds();
    int off, n;
    if (!attribBox(vertexAttribs(), name, off, n))
        return false;
    bool found = false;
    for (int i = 0, np = getNumPrimitives(); i < np; ++i)
    {
        if (group && !group->containsIndex(i))
            continue;
        const GEO_Primitive *prim = primitives()(i);
        for (int v = 0, nv = prim->getVertexCount(); v < nv; ++v)
        {
            enlarge(*bbox, prim->getVertex(v).getAttribData(), off, n);
            found = true;
        }
    }
    return found;
}
