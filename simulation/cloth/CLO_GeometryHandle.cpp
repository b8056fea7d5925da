/*
 * Gathers the triangles of several simulation objects into one world-space detail for the solver
 * and writes the result back to each object. Construction picks an input and a current geometry
 * per object, collects the hard point constraints as fused sets, merges the triangles, collapses
 * each fused set to one point and locks the objects' own copies for writing. Maps between (object,
 * element) and merged numbers are built during the merge, and saving and the lookup methods rely
 * on them. The per-object arrays share the index of myObjects, so an object without geometry is
 * removed before anything is stored for it.
 */
#include "CLO_GeometryHandle.h"

#include "CLO_FuseInfo.h"
#include "GB_AttributeDict.h"
#include "GB_GroupList.h"
#include "GB_PointGroup.h"
#include "GB_PrimitiveGroup.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GOP_Manager.h"
#include "GU_Detail.h"
#include "SIM_ConAnchorObjPointPos.h"
#include "SIM_ConRel.h"
#include "SIM_ConstraintIterator.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Geometry.h"
#include "SIM_GeometryCopy.h"
#include "SIM_Object.h"
#include "SIM_Position.h"
#include "UT_Matrix4.h"
#include "UT_StringArray.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Two ints on each merged point and primitive, the object index and the element's number there.
// They survive the renumbering done by merging and fusing, and are destroyed once the maps have
// been built.
const char *const theMapAttrib = "__clo_geometryhandle_create_gdp__";
const char *const theMergeGroup = "__clo_geometryhandle_createmygdp__";
const char *const theSaveGroup = "__clo_geometryhandle_save__";

// Accepts the attribute as a vector or as three plain floats; the result is negative when neither
// is found.
int
vecOffset(const GB_AttributeDict &d, const char *name)
{
    int off = d.getOffset(name, 12, GB_ATTRIB_VECTOR);
    if (off < 0)
        off = d.getOffset(name, 12, GB_ATTRIB_FLOAT);
    return off;
}

// Compares the connectivity only, not the positions. Triangles must use the same point numbers in
// the same order, while for other primitives it is enough that neither is a triangle.
bool
testGeomMatch(const GU_Detail &a, const GU_Detail &b)
{
    if (a.getNumPoints() != b.getNumPoints() || a.getNumPrimitives() != b.getNumPrimitives())
        return false;
    for (int i = 0; i < a.getNumPrimitives(); ++i)
    {
        const GEO_Primitive &pa = *a.primitives()(i);
        const GEO_Primitive &pb = *b.primitives()(i);
        const bool ta = SIMisTri(pa), tb = SIMisTri(pb);
        if (ta != tb)
            return false;
        if (ta)
            for (int v = 0; v < 3; ++v)
                if (pa.getVertex(v).getPt()->getNum() != pb.getVertex(v).getPt()->getNum())
                    return false;
    }
    return true;
}

UT_Vector3
pos3(const GEO_Point *p)
{
    const UT_Vector4 &v = p->getPos();
    return UT_Vector3(v.x(), v.y(), v.z());
}
} // namespace

CLO_GeometryHandle::CLO_GeometryHandle(SIM_ObjectArray &objects, const SIM_Time &time,
                                       const UT_StringArray *groups)
    : myGdp(nullptr)
{
    // The array works in both directions: initialize drops objects without geometry, and the
    // caller gets the shortened list back so that its indices agree with those of this handle.
    myObjects = objects;
    initialize(time, groups);
    objects = myObjects;
}

CLO_GeometryHandle::~CLO_GeometryHandle()
{
    delete myGdp;
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        // Gives back the geometry that initialize locked on the object's copy.
        SIM_GeometryCopy *copy = static_cast<SIM_GeometryCopy *>(SIM_Data::castPointerToType(
            myObjects(i)->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
        if (copy)
            copy->releaseGeometry();
    }
}

void
CLO_GeometryHandle::initialize(const SIM_Time &time, const UT_StringArray *groups)
{
    std::vector<clo_Source> sources;
    // No increment here: removing an object moves the next one into slot i, which must then be
    // visited as well.
    for (unsigned i = 0; i < myObjects.entries();)
    {
        SIM_Object *obj = myObjects(i);
        const SIM_Geometry *input = static_cast<const SIM_Geometry *>(
            SIM_Data::castConstPointerToType(obj->getConstNamedSubData("InputGeometry"),
                                             "SIM_Geometry"));
        const SIM_Geometry *current = obj->getGeometry();
        clo_Source s;
        if (input)
        {
            s.myInputHandle = input->getGeometry();
            // A geometry with an empty handle counts as absent, so the choice below sees only data
            // that can be read.
            if (s.myInputHandle.isNull())
                input = nullptr;
        }
        if (current)
        {
            s.myCurrentHandle = current->getGeometry();
            if (s.myCurrentHandle.isNull())
                current = nullptr;
        }
        if (input && current)
        {
            const GU_Detail *a = s.myInputHandle.readLock();
            const GU_Detail *b = s.myCurrentHandle.readLock();
            // If the topology differs, the current state no longer fits the input point by point;
            // it is dropped and the object starts again from its input.
            const bool match = a && b && testGeomMatch(*a, *b);
            s.myInputHandle.unlock(a);
            s.myCurrentHandle.unlock(b);
            if (!match)
                current = nullptr;
        }
        // With both present and matching, the input supplies topology and attributes and the
        // current geometry the positions and velocities. The flag makes the object's copy take
        // over the input again before it is locked for writing.
        if (input && current)
            s.myRefresh = true;
        else if (input)
        {
            SIM_Data *copy = obj->createNamedSubData("Geometry", "SIM_GeometryCopy", 0);
            if (copy)
                copy->makeEqual(input, SIM_SUBDATA_CLEAR_AND_SHARE);
            // Reading both roles from the input makes the object start at its input shape.
            current = input;
            s.myCurrentHandle = s.myInputHandle;
        }
        else if (current)
        {
            // Without an input the current geometry plays both roles.
            input = current;
            s.myInputHandle = s.myCurrentHandle;
        }
        else
        {
            myObjects.removeAt(i);
            continue;
        }
        UT_DMatrix4 M(1.0);
        if (const SIM_Position *p = obj->getPosition())
            p->getTransform(M);
        UT_DMatrix4 g;
        current->getTransform(g);
        // Transforms act on row vectors, so the geometry's own transform comes first and the
        // object's position second.
        s.myCurrentXform = g * M;
        input->getTransform(g);
        s.myInputXform = g * M;
        // Kept for saving, which brings world-space results back into the space of the input
        // geometry.
        UT_DMatrix4 inv = s.myInputXform;
        inv.invert();
        myInverseXforms.push_back(inv);
        s.myInput = s.myInputHandle.readLock();
        // When both roles share one handle it is locked once, and the two pointers are equal. The
        // unlocking loop below depends on that to avoid releasing it twice.
        s.myCurrent = s.myCurrentHandle == s.myInputHandle ? s.myInput
                                                            : s.myCurrentHandle.readLock();
        sources.push_back(s);
        ++i;
    }

    CLO_FuseInfo fuse;
    // Runs before the merge, which looks up every merged point in these sets, and while the read
    // locks are held, since it checks the point numbers against the inputs.
    setupFuseInfo(fuse, time, sources);
    std::vector<char> needRest;
    if (!isNull())
        createMyGdp(sources, fuse, groups, needRest);

    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        clo_Source &s = sources[i];
        // The merge has copied what it needs, so the read locks are returned before the object's
        // geometry is replaced or locked for writing.
        if (s.myCurrent != s.myInput)
            s.myCurrentHandle.unlock(s.myCurrent);
        s.myInputHandle.unlock(s.myInput);
        SIM_Object *obj = myObjects(i);
        SIM_GeometryCopy *copy = static_cast<SIM_GeometryCopy *>(
            SIM_Data::castPointerToType(obj->getNamedSubData("Geometry"), "SIM_GeometryCopy"));
        if (!copy)
            copy = static_cast<SIM_GeometryCopy *>(SIM_Data::castPointerToType(
                obj->createNamedSubData("Geometry", "SIM_GeometryCopy", SIM_SUBDATA_COPY_REPLACED),
                "SIM_GeometryCopy"));
        if (!copy)
        {
            // An empty handle holds the place, so that later handles keep the index of their
            // object; saving skips it.
            myWriteHandles.emplace_back();
            continue;
        }
        // The solved positions come back only in saveToOriginalGdps; until then the refreshed copy
        // shows the input.
        if (s.myRefresh)
            if (const SIM_Data *input = obj->getConstNamedSubData("InputGeometry"))
                if (SIM_Data::castConstPointerToType(input, "SIM_Geometry"))
                    copy->makeEqual(input, SIM_SUBDATA_SHARE);
        myWriteHandles.push_back(copy->lockGeometry());
    }
    if (!isNull())
        initializeMatrixPattern(time);
}

void
CLO_GeometryHandle::setupFuseInfo(CLO_FuseInfo &fuse, const SIM_Time &time,
                                  const std::vector<clo_Source> &sources)
{
    // Only hard relations whose anchors on both sides are points take part; other constraints
    // leave the mesh unfused.
    const SIM_DataFilterByType hard("SIM_ConRelHard");
    const SIM_DataFilterByType anchor("SIM_ConAnchorObjPointPos");
    for (unsigned i = 0; i < myObjects.entries(); ++i)
    {
        const SIM_Object &obj = *myObjects(i);
        SIM_ConstraintIterator::initConstraints(obj, time);
        for (SIM_ConstraintIterator it(obj, &hard, &anchor, &anchor, time); !it.atEnd();
             it.advance())
        {
            const SIM_ConAnchor *goal = it.getGoalAnchor();
            const SIM_Object *other = goal ? goal->getReferencedObject(time) : nullptr;
            const int j = other ? getObjId(*other) : -1;
            // The goal has no object, or one outside this solve, so there is no point here to fuse
            // with.
            if (j < 0)
                continue;
            const int p = static_cast<const SIM_ConAnchorObjPointPos *>(
                              SIM_Data::castConstPointerToType(it.getCurrentAnchor(),
                                                               "SIM_ConAnchorObjPointPos"))
                              ->getPoint();
            const int q = static_cast<const SIM_ConAnchorObjPointPos *>(
                              SIM_Data::castConstPointerToType(goal, "SIM_ConAnchorObjPointPos"))
                              ->getPoint();
            if (p < 0 || q < 0)
                continue;
            // A point beyond its object would grow the lookup rows to it.
            if (p >= sources[i].myInput->getNumPoints() ||
                q >= sources[(size_t)j].myInput->getNumPoints())
            {
                it.getConRel()->addError(&obj, 0,
                                         "Fused point outside its cloth object ignored",
                                         UT_ERROR_WARNING);
                continue;
            }
            fuse.add(CLO_PointId((int)i, p), CLO_PointId(j, q));
        }
    }
}

void
CLO_GeometryHandle::createMyGdp(const std::vector<clo_Source> &sources, CLO_FuseInfo &fuse,
                                const UT_StringArray *groups, std::vector<char> &needRestAngles)
{
    myGdp = new GU_Detail;
    const float zero3[3] = {0, 0, 0};
    const int minus2[2] = {-1, -1};
    const float zero = 0;
    const int izero = 0;
    const int vOff = myGdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero3);
    const int nobj = (int)sources.size();
    needRestAngles.assign((size_t)nobj, 0);

    for (int i = 0; i < nobj; ++i)
    {
        const clo_Source &src = sources[(size_t)i];
        // Remembers where this object's elements begin in the merged detail; the loops below start
        // there and leave earlier objects alone.
        const int np0 = myGdp->getNumPoints();
        const int nq0 = myGdp->getNumPrimitives();

        GU_Detail work;
        // The tags and the temporary group go on a private copy, because the input is only locked
        // for reading.
        work.duplicate(*src.myInput, 0);
        const int wPtMap = work.pointAttribs().append(theMapAttrib, 8, GB_ATTRIB_INT, minus2);
        const int wPrMap = work.primitiveAttribs().append(theMapAttrib, 8, GB_ATTRIB_INT, minus2);
        for (int p = 0; p < work.getNumPoints(); ++p)
        {
            int *m = work.points()(p)->castAttribData<int>(wPtMap);
            m[0] = i;
            m[1] = p;
        }
        for (int q = 0; q < work.getNumPrimitives(); ++q)
        {
            int *m = work.primitives()(q)->castAttribData<int>(wPrMap);
            m[0] = i;
            m[1] = q;
        }
        GOP_Manager gop;
        const char *pattern = groups && i < (int)groups->entries() ? (*groups)(i).buffer() : "";
        const GB_PrimitiveGroup *parsed =
            gop.parsePrimitiveGroups(pattern ? pattern : "", &work, 1, 1, false, 0);
        GB_Group *tris = work.primitiveGroups().newGroup(theMergeGroup, 1);
        for (int q = 0; q < work.getNumPrimitives(); ++q)
        {
            const GEO_Primitive *prim = work.primitives()(q);
            // Without a parsed group every triangle is taken. Other primitives are left out in
            // either case, and their entries in the maps stay at -1.
            if ((!parsed || parsed->contains(prim)) && SIMisTri(*prim))
                tris->add(prim);
        }
        if (parsed)
            gop.destroyAdhocGroup(parsed);
        myGdp->merge(work, static_cast<GB_PrimitiveGroup *>(tris), 1, 0, nullptr, true);
        work.primitiveGroups().destroy(tris);

        // The merge carries the temporary group along. It limits the transform to the triangles
        // just added and is destroyed at once, so that the next object's transform does not reach
        // them.
        if (GB_Group *g = myGdp->primitiveGroups().find(theMergeGroup))
        {
            myGdp->transform(UT_Matrix4(src.myInputXform), static_cast<GB_PrimitiveGroup *>(g),
                             nullptr, 0, 1, 1, 1, 0, nullptr);
            myGdp->primitiveGroups().destroy(g);
        }
        // Looked up after the merge, because the tag attribute comes into the merged detail only
        // with the first object.
        const int ptMap = myGdp->pointAttribs().getOffset(theMapAttrib, 8, GB_ATTRIB_INT);
        const int prMap = myGdp->primitiveAttribs().getOffset(theMapAttrib, 8, GB_ATTRIB_INT);

        for (int k = np0; k < myGdp->getNumPoints(); ++k)
        {
            const int *m = myGdp->points()(k)->castAttribData<int>(ptMap);
            CLO_FuseInfo::cloFusedPoint *rec = fuse.lookup(CLO_PointId(m[0], m[1]));
            if (!rec)
                continue;
            // The first merged point of a set creates the group and names it after its own number,
            // so point 12 gives the suffix fuse_12__. Members from later objects find the group
            // through the same record and join it.
            if (!rec->myGroup)
            {
                char name[64];
                std::snprintf(name, sizeof(name), "__clo_geometryhandle_fuse_%d__", k);
                rec->myGroup = static_cast<GB_PointGroup *>(myGdp->pointGroups().newGroup(name, 1));
            }
            if (rec->myGroup)
                rec->myGroup->add(myGdp->points()(k));
        }

        const GU_Detail &cur = *src.myCurrent;
        const GB_AttributeDict &cv = cur.vertexAttribs();
        // Rest coordinates and rest angles are chosen in the same order: the input's own, which
        // came with the merge, then those of the current geometry, then computed ones.
        const bool workUV = work.vertexAttribs().getOffset("clothuv", 12, GB_ATTRIB_FLOAT) >= 0;
        const bool workRest = work.vertexAttribs().getOffset("restangle", 4, GB_ATTRIB_FLOAT) >= 0;
        const int curUV = cv.getOffset("clothuv", 12, GB_ATTRIB_FLOAT);
        const int curRest = cv.getOffset("restangle", 4, GB_ATTRIB_FLOAT);
        const int curErr = cv.getOffset("clotherror", 4, GB_ATTRIB_INT);
        const int uvOff = myGdp->vertexAttribs().append("clothuv", 12, GB_ATTRIB_FLOAT, zero3);
        const int restOff = myGdp->vertexAttribs().append("restangle", 4, GB_ATTRIB_FLOAT, &zero);
        int errOff = myGdp->vertexAttribs().getOffset("clotherror", 4, GB_ATTRIB_INT);
        // The error attribute is added only once some object's current geometry carries it; that
        // keeps errOff valid wherever curErr is.
        if (errOff < 0 && curErr >= 0)
            errOff = myGdp->vertexAttribs().append("clotherror", 4, GB_ATTRIB_INT, &izero);

        const int curV = vecOffset(cur.pointAttribs(), "v");
        const UT_Matrix4T<double> &cx = src.myCurrentXform;
        for (int k = np0; k < myGdp->getNumPoints(); ++k)
        {
            GEO_Point *pt = myGdp->points()(k);
            const int p = pt->castAttribData<int>(ptMap)[1];
            // A point without a counterpart keeps the transformed input position.
            if (p < 0 || p >= cur.getNumPoints())
                continue;
            const GEO_Point *c = cur.points()(p);
            const UT_Vector4T<double> w(c->getPos().x(), c->getPos().y(), c->getPos().z(),
                                        c->getPos().w());
            // Works in double precision and rounds once at the end, which keeps accuracy for
            // objects far from the origin.
            const UT_Vector4T<double> wp = rowVecMult(w, cx);
            pt->setPos((float)wp.x(), (float)wp.y(), (float)wp.z(), (float)wp.w());
            if (curV >= 0 && vOff >= 0)
            {
                const float *cvv = c->castAttribData<float>(curV);
                const UT_Vector3T<double> v(cvv[0], cvv[1], cvv[2]);
                // Velocities are directions, so only the 3x3 part of the transform applies and the
                // translation must not be added.
                const UT_Vector3T<double> wv = rowVecMult3(v, cx);
                float *mv = pt->castAttribData<float>(vOff);
                mv[0] = (float)wv.x();
                mv[1] = (float)wv.y();
                mv[2] = (float)wv.z();
            }
        }

        for (int j = nq0; j < myGdp->getNumPrimitives(); ++j)
        {
            GEO_Primitive *prim = myGdp->primitives()(j);
            const int q = prim->castAttribData<int>(prMap)[1];
            if (q >= 0 && q < cur.getNumPrimitives())
            {
                const GEO_Primitive *t = cur.primitives()(q);
                for (int v = 0; v < 3 && v < t->getVertexCount(); ++v)
                {
                    GEO_Vertex &mv = prim->getVertex(v);
                    const GEO_Vertex &tv = t->getVertex(v);
                    if (!workUV && curUV >= 0)
                        std::memcpy(mv.castAttribData<float>(uvOff),
                                    tv.castAttribData<float>(curUV), 12);
                    if (!workRest && curRest >= 0)
                        *mv.castAttribData<float>(restOff) = *tv.castAttribData<float>(curRest);
                    // Unlike the rest data this is taken from the current geometry even when the
                    // input has the attribute, since it belongs to the running state.
                    if (curErr >= 0)
                        *mv.castAttribData<int>(errOff) = *tv.castAttribData<int>(curErr);
                }
            }
            if (!workUV && curUV < 0)
            {
                // Rest coordinates from the current world shape.
                const UT_Vector3 n = prim->computeNormal();
                const UT_Vector3 p0 = pos3(prim->getVertex(0).getPt());
                UT_Vector3 e1 = pos3(prim->getVertex(1).getPt()) - p0;
                e1.normalize();
                // e1 follows the first edge, and e2 lies in the triangle's plane at a right angle
                // to it, because n is perpendicular to both. The pair gives each triangle a flat
                // frame of its own.
                UT_Vector3 e2 = e1.cross(n);
                e2.normalize();
                float *uv0 = prim->getVertex(0).castAttribData<float>(uvOff);
                uv0[0] = uv0[1] = uv0[2] = 0;
                for (int v = 1; v < 3; ++v)
                {
                    const UT_Vector3 d = pos3(prim->getVertex(v).getPt()) - p0;
                    float *uv = prim->getVertex(v).castAttribData<float>(uvOff);
                    // Vertex 1 ends up at (edge length, 0): for an edge of length 2 it gets (2, 0,
                    // 0). As the coordinates are true distances, the triangle is unstretched in
                    // its present shape.
                    uv[0] = d.dot(e1);
                    uv[1] = d.dot(e2);
                    uv[2] = 0;
                }
            }
        }
        // Only noted here; the angles are computed at the end, after points have been fused and
        // the edge data exists.
        if (!workRest && curRest < 0)
            needRestAngles[(size_t)i] = 1;
    }

    // Fused sets: one point at the weighted mean of the set.
    const int massOff = myGdp->pointAttribs().getOffset("mass", 4, GB_ATTRIB_FLOAT);
    for (CLO_FuseInfo::cloFusedPoint &rec : fuse.getSets())
    {
        // Drops members that do not exist in their input, since the maps below are indexed by
        // these numbers without another check. A removal moves the next member into slot k, so k
        // advances only when one is kept.
        for (unsigned k = 0; k < rec.entries();)
        {
            const CLO_PointId &p = rec(k);
            if (p.mySecond < 0 || p.myFirst < 0 || p.myFirst >= nobj ||
                p.mySecond >= sources[(size_t)p.myFirst].myInput->getNumPoints())
                rec.removeAt(k);
            else
                ++k;
        }
        GB_PointGroup *group = rec.myGroup;
        // A set with fewer than two members has nothing to collapse.
        if (rec.entries() > 1 && group)
        {
            double wsum = 0, w0 = 0;
            UT_Vector3T<double> P(0, 0, 0), V(0, 0, 0), P0(0, 0, 0), V0(0, 0, 0);
            for (int k = 0; k < myGdp->getNumPoints(); ++k)
            {
                GEO_Point *pt = myGdp->points()(k);
                if (!group->contains(pt))
                    continue;
                // Weights by mass if the attribute exists and equally otherwise. Masses 1 and 3 at
                // x = 0 and x = 4 meet at x = 3, and their velocities average in the same way,
                // which keeps the momentum.
                const double w = massOff >= 0 ? *pt->castAttribData<float>(massOff) : 1.0;
                const UT_Vector3T<double> x(pt->getPos().x(), pt->getPos().y(), pt->getPos().z());
                UT_Vector3T<double> v(0, 0, 0);
                if (vOff >= 0)
                {
                    const float *pv = pt->castAttribData<float>(vOff);
                    v = UT_Vector3T<double>(pv[0], pv[1], pv[2]);
                }
                P += w * x;
                V += w * v;
                wsum += w;
                // The unweighted sums run along in the same pass, ready for the fallback below.
                P0 += x;
                V0 += v;
                w0 += 1;
            }
            // Without positive total weight, the plain mean.
            if (!(wsum > 0))
            {
                P = P0;
                V = V0;
                wsum = w0;
            }
            // Still zero if no merged point was in the group; there is then nothing to move and no
            // division.
            if (wsum > 0)
            {
                P *= 1.0 / wsum;
                V *= 1.0 / wsum;
                for (int k = 0; k < myGdp->getNumPoints(); ++k)
                {
                    GEO_Point *pt = myGdp->points()(k);
                    if (!group->contains(pt))
                        continue;
                    // Every member gets the same position and velocity first, so the result does
                    // not depend on which point survives the consolidation.
                    pt->setPos((float)P.x(), (float)P.y(), (float)P.z(), 1.0f);
                    if (vOff >= 0)
                    {
                        float *pv = pt->castAttribData<float>(vOff);
                        pv[0] = (float)V.x();
                        pv[1] = (float)V.y();
                        pv[2] = (float)V.z();
                    }
                }
                // The distance is the largest float, so it never keeps members of the group apart.
                // Points are renumbered here, which is why the maps are built only after this
                // loop.
                myGdp->consolidatePoints(3.4028235e38f, group, 1, 0);
            }
        }
        if (group)
            myGdp->pointGroups().destroy(group);
        // The group has just been destroyed, so the record must not keep pointing at it.
        rec.myGroup = nullptr;
    }

    const int ptMap = myGdp->pointAttribs().getOffset(theMapAttrib, 8, GB_ATTRIB_INT);
    const int prMap = myGdp->primitiveAttribs().getOffset(theMapAttrib, 8, GB_ATTRIB_INT);
    myPointMaps.assign((size_t)nobj, UT_IntArray());
    myPrimMaps.assign((size_t)nobj, UT_IntArray());
    for (int i = 0; i < nobj; ++i)
    {
        // Sized by the input geometry rather than by what was merged; -1 stays where an element
        // takes no part in the solve.
        myPointMaps[(size_t)i].entries((unsigned)sources[(size_t)i].myInput->getNumPoints());
        myPointMaps[(size_t)i].constant(-1);
        myPrimMaps[(size_t)i].entries((unsigned)sources[(size_t)i].myInput->getNumPrimitives());
        myPrimMaps[(size_t)i].constant(-1);
    }
    for (int j = 0; j < myGdp->getNumPrimitives(); ++j)
    {
        const int *m = myGdp->primitives()(j)->castAttribData<int>(prMap);
        myPrimMaps[(size_t)m[0]](m[1]) = j;
        // Appended in the order of the merged primitives, so the index in myPrimIds is the merged
        // primitive number.
        myPrimIds.emplace_back(m[0], m[1]);
    }
    myPointLists.assign((size_t)myGdp->getNumPoints(), {});
    for (int k = 0; k < myGdp->getNumPoints(); ++k)
    {
        const int *m = myGdp->points()(k)->castAttribData<int>(ptMap);
        std::vector<UT_Pair<int, int>> &list = myPointLists[(size_t)k];
        // A merged point carries the tag of just one member, but the lookup leads from any member
        // to the whole set.
        const CLO_FuseInfo::cloFusedPoint *rec = fuse.lookup(CLO_PointId(m[0], m[1]));
        if (rec && rec->entries() > 0)
        {
            for (unsigned e = 0; e < rec->entries(); ++e)
            {
                // If the set (0, 5), (1, 2) became merged point 7, list 7 holds both pairs, and
                // point 5 of object 0 and point 2 of object 1 both map to 7. A member that was not
                // merged itself is mapped as well.
                list.push_back((*rec)(e));
                myPointMaps[(size_t)(*rec)(e).myFirst]((*rec)(e).mySecond) = k;
            }
        }
        else
        {
            list.emplace_back(m[0], m[1]);
            myPointMaps[(size_t)m[0]](m[1]) = k;
        }
    }
    // The maps now hold this information, and removing the tags keeps them out of the attribute
    // data copied back on saving.
    myGdp->pointAttribs().destroy(theMapAttrib);
    myGdp->primitiveAttribs().destroy(theMapAttrib);

    // Edges are built on the fused mesh, so that triangles of different objects joined at their
    // points can be neighbours. Rest angles follow for the objects that brought none.
    initializeEdgeData();
    for (int i = 0; i < nobj; ++i)
        if (needRestAngles[(size_t)i])
            initializeRestAngles(i);
}

void
CLO_GeometryHandle::saveToOriginalGdps(bool energy, bool internalForces, bool externalForces,
                                       bool fuseMap)
{
    const int nobj = getNumObjects();
    std::vector<GU_Detail *> gdps((size_t)nobj, nullptr);
    for (int i = 0; i < nobj; ++i)
    {
        // Objects without a writable copy keep a null entry here, and the loops below pass over
        // them.
        if (myWriteHandles[(size_t)i].isNull())
            continue;
        gdps[(size_t)i] = myWriteHandles[(size_t)i].writeLock();
        // Attribute data is copied below as one block of bytes per element, so each object's
        // attributes must first be put in the order of the merged detail.
        if (gdps[(size_t)i] && myGdp)
            gdps[(size_t)i]->sortAllAttributes(*myGdp);
    }
    if (myGdp)
    {
        const int ptSize = myGdp->pointAttribs().getAllocSize();
        const int vxSize = myGdp->vertexAttribs().getAllocSize();
        for (int k = 0; k < myGdp->getNumPoints(); ++k)
        {
            const GEO_Point *src = myGdp->points()(k);
            // A fused point is written to each of its members, so the objects stay joined at that
            // place after saving.
            for (const UT_Pair<int, int> &id : myPointLists[(size_t)k])
            {
                GU_Detail *g = gdps[(size_t)id.myFirst];
                // Only points of the object's own range.
                if (!g || id.mySecond < 0 || id.mySecond >= g->getNumPoints())
                    continue;
                GEO_Point *dst = g->points()(id.mySecond);
                // The position is still in world space; the transform further down takes it back
                // to the object's space.
                dst->setPos(src->getPos());
                // Either side may have no attribute data, and the copy stops at the smaller record
                // so that it neither reads nor writes past the end.
                if (src->getAttribData() && dst->getAttribData())
                    dst->copyAttributeData(*src,
                                           std::min(ptSize, g->pointAttribs().getAllocSize()));
            }
        }
        for (int j = 0; j < myGdp->getNumPrimitives(); ++j)
        {
            const UT_Pair<int, int> &id = myPrimIds[(size_t)j];
            GU_Detail *g = gdps[(size_t)id.myFirst];
            if (!g || id.mySecond < 0 || id.mySecond >= g->getNumPrimitives())
                continue;
            const GEO_Primitive *src = myGdp->primitives()(j);
            GEO_Primitive *dst = g->primitives()(id.mySecond);
            // the smaller record: the object may carry attributes of its own
            static_cast<GB_Element &>(*dst).copyAttributeData(
                *src, std::min(myGdp->primitiveAttribs().getAllocSize(),
                               g->primitiveAttribs().getAllocSize()));
            // Stops at the smaller vertex count, in case the two primitives differ.
            const int nv = std::min(src->getVertexCount(), dst->getVertexCount());
            for (int v = 0; v < nv; ++v)
                dst->getVertex(v).copyAttributeData(
                    src->getVertex(v), std::min(vxSize, g->vertexAttribs().getAllocSize()));
        }
    }
    const float zero3[3] = {0, 0, 0};
    const float zero = 0;
    const int izero = 0;
    for (int i = 0; i < nobj; ++i)
    {
        GU_Detail *g = gdps[(size_t)i];
        if (!g)
            continue;
        GB_Group *grp = g->primitiveGroups().newGroup(theSaveGroup, 1);
        if (grp)
        {
            const UT_IntArray &pm = myPrimMaps[(size_t)i];
            // Collects the primitives that took part in the solve. The others received no
            // world-space data and must not go through the inverse transform.
            for (int q = 0; q < g->getNumPrimitives() && q < (int)pm.entries(); ++q)
                if (pm(q) >= 0)
                    grp->add(g->primitives()(q));
            g->transform(UT_Matrix4(myInverseXforms[(size_t)i]),
                         static_cast<GB_PrimitiveGroup *>(grp), nullptr, 0, 1, 1, 1, 0, nullptr);
            g->primitiveGroups().destroy(grp);
        }
        GB_AttributeDict &pa = g->pointAttribs();
        // From here on, output attributes that were asked for are added with zero defaults, and
        // the rest are destroyed, so that values carried by the geometry from earlier do not stay
        // on it.
        if (energy)
        {
            g->primitiveAttribs().append("Estretch", 4, GB_ATTRIB_FLOAT, &zero);
            g->primitiveAttribs().append("Eshear", 4, GB_ATTRIB_FLOAT, &zero);
            g->vertexAttribs().append("Ebend", 4, GB_ATTRIB_FLOAT, &zero);
        }
        else
        {
            g->primitiveAttribs().destroy("Estretch");
            g->primitiveAttribs().destroy("Eshear");
            g->vertexAttribs().destroy("Ebend");
        }
        for (const char *n : {"fstretch", "fshear", "fbend", "fstretchdamp", "fsheardamp",
                              "fbenddamp", "fstretchbiphasic"})
        {
            if (internalForces)
                pa.append(n, 12, GB_ATTRIB_VECTOR, zero3);
            else
                pa.destroy(n);
        }
        for (const char *n : {"fconstraint", "fexternal", "fcollide", "ffriction"})
        {
            if (externalForces)
                pa.append(n, 12, GB_ATTRIB_VECTOR, zero3);
            else
                pa.destroy(n);
        }
        if (fuseMap)
        {
            const int off = pa.append("simfusemap", 4, GB_ATTRIB_INT, &izero);
            // Each point gets its merged number, so points with equal values of zero or more were
            // fused, and -1 marks a point outside the solve.
            if (off >= 0)
                for (int p = 0; p < g->getNumPoints(); ++p)
                    *g->points()(p)->castAttribData<int>(off) = getSimPointId(i, p);
        }
        else
            pa.destroy("simfusemap");
    }
    // Unlocks only after every object is finished, because a single merged point may write into
    // several of them.
    for (int i = 0; i < nobj; ++i)
        if (gdps[(size_t)i])
            myWriteHandles[(size_t)i].unlock(gdps[(size_t)i]);
}

int
CLO_GeometryHandle::getObjId(const SIM_Object &object) const
{
    // Compares object ids rather than addresses; setupFuseInfo treats a negative result as an
    // object outside the solve.
    return myObjects.findPositionById(object.getObjectId());
}

int
CLO_GeometryHandle::getObjNumPoints(int obj) const
{
    // Counts the points of the input, including those outside the solve; an unknown object has
    // none.
    return obj >= 0 && obj < (int)myPointMaps.size() ? (int)myPointMaps[(size_t)obj].entries()
                                                      : 0;
}

int
CLO_GeometryHandle::getObjNumPrims(int obj) const
{
    return obj >= 0 && obj < (int)myPrimMaps.size() ? (int)myPrimMaps[(size_t)obj].entries() : 0;
}

int
CLO_GeometryHandle::getSimPointId(int obj, int pt) const
{
    // An unknown object has a point count of 0, so this test also rejects a bad obj. A valid point
    // outside the solve gives -1 as well, through its map entry.
    if (pt < 0 || pt >= getObjNumPoints(obj))
        return -1;
    return myPointMaps[(size_t)obj](pt);
}

int
CLO_GeometryHandle::getSimPrimId(int obj, int prim) const
{
    // Handles a bad object and a primitive outside the solve in the same way as getSimPointId.
    if (prim < 0 || prim >= getObjNumPrims(obj))
        return -1;
    return myPrimMaps[(size_t)obj](prim);
}

void
CLO_GeometryHandle::getPrimIds(int simPrim, int &obj, int &prim) const
{
    // Both results are set before the range check, so the caller gets -1 for an unknown primitive
    // instead of an old value.
    obj = prim = -1;
    if (simPrim < 0 || simPrim >= (int)myPrimIds.size())
        return;
    obj = myPrimIds[(size_t)simPrim].myFirst;
    prim = myPrimIds[(size_t)simPrim].mySecond;
}

void
CLO_GeometryHandle::getFirstPointIds(int simPt, int &obj, int &pt) const
{
    obj = pt = -1;
    if (simPt < 0 || simPt >= (int)myPointLists.size() || myPointLists[(size_t)simPt].empty())
        return;
    // The list was copied from a sorted set, so this is the member with the lowest object index
    // and then the lowest point number. An unfused point has only itself.
    obj = myPointLists[(size_t)simPt].front().myFirst;
    pt = myPointLists[(size_t)simPt].front().mySecond;
}

int
CLO_GeometryHandle::getNumFusedPoints(int simPt) const
{
    if (simPt < 0 || simPt >= (int)myPointLists.size())
        return 0;
    // An ordinary point counts itself and gives 1; values above 1 mean that it stands for several
    // object points.
    return (int)myPointLists[(size_t)simPt].size();
}
