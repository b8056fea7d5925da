/*
 * Finds the contacts of two rigid objects' triangles as they move from their stashed placements to
 * their current ones. intersectRBDObjects first recurses into the glue sub-objects of either side,
 * then lets the base collider's getCollisions gather the events of the pair itself. makeRecord
 * turns each event into a record for the caller's queue, which is trimmed by the same helper that
 * the volume collider uses. The leaf methods describe the triangles to the base class.
 */
#include "RBD_ColliderBFA.h"

#include "RBD_Object.h"
#include "RBD_State.h"
#include "SIM_BVLeafIterator.h"
#include "SIM_BVTree.h"
#include "SIM_DopDescription.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_TriangulatedGeometry.h"
#include "UT_Matrix4.h"
#include "UT_RefArray.h"

RBD_ColliderBFA::RBD_ColliderBFA(const SIM_DataFactory *factory) : SIM_ColliderBFA(factory) {}

RBD_ColliderBFA::~RBD_ColliderBFA() = default;

BV_LeafIterator *
RBD_ColliderBFA::createLeafIt(const SIM_Object &object, const SIM_Time &, bool) const
{
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return nullptr;
    // Geometry that yields no triangulation ends like missing geometry, with a null iterator.
    const SIM_TriangulatedGeometry *tri = SIM_TriangulatedGeometry::getUpToDate(*geo);
    if (!tri)
        return nullptr;
    const UT_DMatrix4 identity(1.0);
    // Both transforms are identity, so the leaves stay in the geometry's frame; in this class the
    // placement enters through the matrices that intersectRBDObjects passes to getCollisions.
    return new SIM_BVLeafIterator(*tri, identity, identity, true);
}

void
RBD_ColliderBFA::convertLeafToPrim(const BV_LeafIterator &, int leaf, int &prim,
                                   int &secondary) const
{
    prim = leaf;
    secondary = -1;
}

fpreal32
RBD_ColliderBFA::getLeafRadius(const BV_LeafIterator &, int) const
{
    return 0.001f;
}

SIM_Isect *
RBD_ColliderBFA::makeRecord(const SIM_Isect &event, int indexA, int indexB)
{
    // A copy, because the event belongs to the caller's array while the record must outlive it in
    // the queue.
    SIM_Isect *isect = new SIM_Isect(event);
    isect->first.objectId = indexA;
    isect->second.objectId = indexB;
    isect->normal = -isect->normal;
    // face-point and edge-edge events are ordered by their time
    const int a = event.first.featureType, b = event.second.featureType;
    // A face-point event at time 0.02 leaves with depth 0.02, whatever its depth was; other
    // feature pairs keep theirs.
    if ((a == SIM_Isect::SIM_FEATURE_FACE && b == SIM_Isect::SIM_FEATURE_POINT) ||
        (a == SIM_Isect::SIM_FEATURE_POINT && b == SIM_Isect::SIM_FEATURE_FACE) ||
        (a == SIM_Isect::SIM_FEATURE_EDGE && b == SIM_Isect::SIM_FEATURE_EDGE))
        isect->depth = isect->time;
    return isect;
}

void
RBD_ColliderBFA::intersectRBDObjects(RBD_IsectQueue &queue, RBD_Object &a, RBD_Object &b,
                                     bool stopAtFirst, bool deepestOnly, fpreal32 tolerance,
                                     const SIM_Time &starttime, const SIM_Time &endtime,
                                     SIM_ImpactApplyType impactapplytype, int impactflags,
                                     int indexA, int indexB) const
{
    // With a tolerance above zero, a deepest-only search leaves all its records in the queue;
    // otherwise just the front one is kept.
    const bool trim = stopAtFirst || (deepestOnly && tolerance == 0);
    for (int k = a.getNumGlueSubObjects() - 1; k >= 0; --k)
    {
        // Only the outermost sub-object names the record: an index of -1 becomes k, and deeper
        // levels pass that number on unchanged.
        intersectRBDObjects(queue, *a.getNthGlueSubObject(k), b, stopAtFirst, deepestOnly,
                            tolerance, starttime, endtime, impactapplytype, impactflags,
                            indexA == -1 ? k : indexA, indexB);
        if (trim)
            RBD_ColliderSDF::trimToDeepest(queue);
        // One record is enough for this mode, so the remaining sub-objects and the pair itself are
        // skipped.
        if (stopAtFirst && !queue.isEmpty())
            return;
    }
    for (int k = b.getNumGlueSubObjects() - 1; k >= 0; --k)
    {
        intersectRBDObjects(queue, a, *b.getNthGlueSubObject(k), stopAtFirst, deepestOnly,
                            tolerance, starttime, endtime, impactapplytype, impactflags, indexA,
                            indexB == -1 ? k : indexB);
        if (trim)
            RBD_ColliderSDF::trimToDeepest(queue);
        if (stopAtFirst && !queue.isEmpty())
            return;
    }

    UT_DMatrix4 starta, startb, enda, endb;
    a.getStashedTransform(starta);
    b.getStashedTransform(startb);
    a.state->getTransform(enda);
    b.state->getTransform(endb);
    UT_RefArray<SIM_Isect> events;
    getCollisions(events, *a.object, *b.object, 1, starttime, endtime, false,
                  false, &starta, &startb, &enda, &endb);
    for (unsigned i = 0; i < events.entries(); ++i)
    {
        SIM_Isect *isect = makeRecord(events(i), indexA, indexB);
        // A negative result means the queue did not take the record, which is then still owned
        // here.
        if (queue.insert(isect) < 0)
            delete isect;
    }
    if (trim)
        RBD_ColliderSDF::trimToDeepest(queue);
}

const SIM_DopDescription *
RBD_ColliderBFA::getDopDescription()
{
    static SIM_DopDescription theDescription(true, "thinplatecollider",
                                             "ThinPlate/ThinPlate Collider", "ThinPlate",
                                             "RBD_ColliderBFA", SIM_Data::getEmptyTemplateList());
    // The guides are borrowed from the bounding-volume tree's description and set again on each
    // call, while the description itself is built once.
    theDescription.setGuideTemplates(SIM_BVTree::getBVTreeDopDescription()->getGuideTemplates());
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(RBD_ColliderBFA, SIM_ColliderBFA, "ThinPlate/ThinPlate Collider (Bridson)",
                       getDopDescription())
