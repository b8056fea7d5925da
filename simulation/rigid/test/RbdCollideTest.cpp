/*
 * Builds bodies for collision tests on top of the rigid-body fixture. body() makes an object with
 * optional geometry and label and wraps it in a record; attachVolume() then hangs a volume on that
 * record's geometry, so the body must have been given a mesh first. place() writes the pose
 * straight into the record's state options, and drain() turns a contact queue into plain values a
 * test can inspect.
 */
#include "RbdCollideTest.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "RBD_ColliderBFA.h"
#include "RBD_ColliderSDF.h"
#include "RBD_Object.h"
#include "RBD_State.h"
#include "RBD_Visualization.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Options.h"
#include "SIM_SDF.h"

#include <cmath>

RbdCollideTest::RbdCollideTest()
{
    // Function-local statics, so the three creators are constructed once per process although this
    // constructor runs for each test. The base constructor has already made an engine, which is
    // why one is deleted before the new one is made.
    static SIM_DataFactoryCreator sdf(RBD_ColliderSDF::createDataFactory);
    static SIM_DataFactoryCreator bfa(RBD_ColliderBFA::createDataFactory);
    static SIM_DataFactoryCreator vis(RBD_Visualization::createDataFactory);
    // An engine that knows them.
    delete myEngine;
    myEngine = new RbdEngine();
}

GU_Detail *
RbdCollideTest::makeBoxMesh(const UT_Vector3 &lo, const UT_Vector3 &hi)
{
    // The bits of k pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Point 5 (binary 101)
    // is (hi.x, lo.y, hi.z), and the last face {1, 3, 7, 5} holds the points with bit 0 set, the
    // side x = hi. Renumbering the points would break the face lists.
    std::vector<UT_Vector3> pts;
    for (int k = 0; k < 8; ++k)
        pts.emplace_back((k & 1) ? hi.x() : lo.x(), (k & 2) ? hi.y() : lo.y(),
                         (k & 4) ? hi.z() : lo.z());
    // counter-clockwise seen from outside
    return makeDetail(pts, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                            {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

GU_Detail *
RbdCollideTest::makePoints(const std::vector<UT_Vector3> &points)
{
    return makeDetail(points, {});
}

RBD_Object *
RbdCollideTest::body(const char *name, GU_Detail *gdp, const char *label)
{
    SIM_Object *obj = newObject(name);
    if (gdp)
        attachGeometry(obj, gdp);
    if (label)
    {
        SIM_Data *c = obj->createNamedSubData("Colliders", "SIM_ColliderLabel", 0);
        EXPECT_NE(c, nullptr);
        if (SIM_OptionsUser *o = dynamic_cast<SIM_OptionsUser *>(c))
            o->getOptions().setOptionS("colliderlabel", label);
    }
    return new RBD_Object(nullptr, obj);
}

SIM_SDF *
RbdCollideTest::attachVolume(RBD_Object *record, int mode, int divisions)
{
    SIM_Geometry *geo = const_cast<SIM_Geometry *>(record->geometry);
    SIM_SDF *sdf = static_cast<SIM_SDF *>(
        SIM_Data::castPointerToType(geo->createNamedSubData("Volume", "SIM_SDF", 0), "SIM_SDF"));
    EXPECT_NE(sdf, nullptr);
    if (!sdf)
        return nullptr;
    // The options come before buildSDF, which builds at once.
    sdf->getOptions().setOptionI("mode", mode);
    sdf->getOptions().setOptionV3("div", UT_Vector3((fpreal32)divisions, (fpreal32)divisions,
                                                    (fpreal32)divisions));
    sdf->buildSDF(geo);
    return sdf;
}

void
RbdCollideTest::place(RBD_Object *r, const UT_Vector3 &t, const UT_Vector3 &p,
                      const UT_Quaternion &q, const UT_Vector3 &vel)
{
    SIM_Options &o = r->state->getOptions();
    o.setOptionV3("t", t);
    o.setOptionV3("p", p);
    o.setOptionQ("orient", q);
    o.setOptionV3("vel", vel);
}

UT_Quaternion
RbdCollideTest::quatAbout(const UT_Vector3 &axis, fpreal32 degrees)
{
    UT_Quaternion q;
    // The angle is passed in radians: 90 degrees become about 1.5708.
    q.updateFromAngleAxis(degrees * fpreal32(M_PI / 180.0), axis);
    return q;
}

std::vector<SIM_Isect>
RbdCollideTest::drain(RBD_IsectQueue &queue)
{
    std::vector<SIM_Isect> out;
    while (!queue.isEmpty())
    {
        // A removed record belongs to this loop, so it is copied before it is deleted.
        SIM_Isect *r = queue.remove(0);
        out.push_back(*r);
        delete r;
    }
    return out;
}
