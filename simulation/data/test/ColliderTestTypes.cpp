/*
 * Implements a collider that picks its leaf iterator by option and a solver that moves points
 * along their velocities with a fixed bounce. The solver writes each step's result to the object's
 * geometry data, which is also where the collider gets its triangles. registerColliderTestTypes
 * makes both types known to the data factories.
 */
#include "ColliderTestTypes.h"

#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_BVLeafIterator.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_TriangulatedGeometry.h"
#include "SimSweepLeafIterator.h"
#include "UT_DMatrix3.h"

// Returns null when the object has no geometry or, in the rigid case, no triangulation. The rigid
// branch does not use the step length; the other passes it on to the sweep.
BV_LeafIterator *
SIM_TestColliderBFA::createLeafIt(const SIM_Object &object, const SIM_Time &steplength,
                                  bool staticboxes) const
{
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return nullptr;
    if (getOptions().getOptionB("rigid"))
    {
        // Rigid geometry in its own frame: the placements come with the
        // tree intersection.
        const SIM_TriangulatedGeometry *tri = SIM_TriangulatedGeometry::getUpToDate(*geo);
        if (!tri)
            return nullptr;
        return new SIM_BVLeafIterator(*tri, UT_DMatrix4(1.0), staticboxes);
    }
    return SimSweepLeafIterator::forObject(*this, object, (fpreal32)steplength, staticboxes);
}

SIM_IMPLEMENT_DATATYPE(SIM_TestColliderBFA, SIM_ColliderBFA, "Test Triangle Collider",
                       SIM_Data::getEmptyDopDescription())

int
SIM_TestParticleSolver::solveSingleObjectSubclass(SIM_Engine &, SIM_Object &object,
                                                  SIM_ObjectArray &, const SIM_Time &timestep,
                                                  bool)
{
    const SIM_Geometry *geo = object.getGeometry();
    if (!geo)
        return 0;
    GU_DetailHandle src = geo->getGeometry();
    const GU_Detail *s = src.readLock();
    if (!s)
        return 0;
    // A new detail: the old one stays with the cached state.
    GU_Detail *moved = new GU_Detail();
    // The copy is made under the read lock, as s is valid only until the unlock below.
    moved->merge(*s);
    src.unlock(s);
    // Without a velocity attribute v is negative and the loop is skipped, but the object still
    // receives the unchanged copy as its geometry.
    const int v = moved->findVelocityAttribute(GEO_POINT_DICT);
    for (int i = 0; v >= 0 && i < moved->getNumPoints(); ++i)
    {
        GEO_Point *pt = moved->points()(i);
        const fpreal32 *d = pt->castAttribData<fpreal32>(v);
        const UT_Vector4 &p = pt->getPos();
        // One straight step: a velocity of 2 m/s over 0.5 s moves the point 1 m. The velocity
        // attribute itself is left as it was.
        pt->setPos(UT_Vector3(p.x() + d[0] * (fpreal32)timestep, p.y() + d[1] * (fpreal32)timestep,
                              p.z() + d[2] * (fpreal32)timestep));
    }
    GU_DetailHandle gdh;
    gdh.allocateAndSet(moved, true);
    SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        object.createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    // If the data could not be created or is of another type, the object keeps its old geometry.
    if (g)
        g->setOwnGeometry(gdh);
    return 0;
}

void
SIM_TestParticleSolver::getPointImpulseMassMatrixSubclass(const SIM_Object &, int,
                                                          UT_DMatrix3 &m) const
{
    m = UT_DMatrix3(1.0);
}

// Gives the same values as getPropertyAtPositionSubclass; keep the two in step, or a contact's
// response would depend on which of them is asked. Anything but bounce, friction included, is 0.
fpreal64
SIM_TestParticleSolver::getPropertyAtPointSubclass(const SIM_Object &, int,
                                                   const SIM_Property &p) const
{
    return p == SIM_PROPERTY_BOUNCE ? 0.5 : 0.0;
}

fpreal64
SIM_TestParticleSolver::getPropertyAtPositionSubclass(const SIM_Object &, const UT_Vector3 &,
                                                      const SIM_Property &p) const
{
    return p == SIM_PROPERTY_BOUNCE ? 0.5 : 0.0;
}

SIM_IMPLEMENT_DATATYPE(SIM_TestParticleSolver, SIM_SingleSolver, "Test Particle Solver",
                       SIM_Data::getEmptyDopDescription())

void
registerColliderTestTypes()
{
    // This runs at every call, while the static creators below are built at the first call only,
    // so each test's fixture can call the function again.
    initializeSIM();
    static SIM_DataFactoryCreator collider(SIM_TestColliderBFA::createDataFactory);
    static SIM_DataFactoryCreator solver(SIM_TestParticleSolver::createDataFactory);
}
