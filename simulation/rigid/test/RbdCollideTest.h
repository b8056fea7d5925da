#ifndef RBDCOLLIDETEST_H
#define RBDCOLLIDETEST_H

// The rigid-body fixture with the collision types known too, and helpers
// for placed bodies with box meshes, volumes and collider labels.

#include "RBD_ColliderSDF.h"
#include "RbdTest.h"
#include "UT_Quaternion.h"

#include <vector>

class SIM_SDF;

class RbdCollideTest : public RbdTest
{
protected:
    RbdCollideTest();

    // The closed box mesh lo .. hi: 8 shared points, 6 outward quads.
    static GU_Detail *makeBoxMesh(const UT_Vector3 &lo, const UT_Vector3 &hi);
    // Points only, no primitives.
    static GU_Detail *makePoints(const std::vector<UT_Vector3> &points);

    // A new object holding gdp (when given) as its geometry, with the
    // collider label when given, and its record.
    RBD_Object *body(const char *name, GU_Detail *gdp, const char *label = nullptr);
    // The object's geometry gets a "Volume" of the given mode (0 from the
    // mesh with the divisions, 4 the plane of its first polygon), built now.
    SIM_SDF *attachVolume(RBD_Object *record, int mode, int divisions = 10);
    // Places a record: t, p, orient and linear velocity.
    static void place(RBD_Object *r, const UT_Vector3 &t, const UT_Vector3 &p = UT_Vector3(0, 0, 0),
                      const UT_Quaternion &q = UT_Quaternion(0, 0, 0, 1),
                      const UT_Vector3 &vel = UT_Vector3(0, 0, 0));
    static UT_Quaternion quatAbout(const UT_Vector3 &axis, fpreal32 degrees);
    // The queue's records in the order it serves them; the queue is
    // emptied and the records deleted.
    static std::vector<SIM_Isect> drain(RBD_IsectQueue &queue);
};

#endif
