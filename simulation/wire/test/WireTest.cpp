/*
 * Shared fixture code for the wire tests: it starts an engine, makes objects in it and builds
 * small polyline details with constant attributes on them. The geometry builders return a raw
 * GU_Detail, so the caller must hand it to an owner, for example through attachGeometry. Checks
 * inside the helpers report through gtest, and most of what they build is then read by the solver
 * functions under test.
 */
#include "WireTest.h"

#include "GB_AttribType.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_SimulationState.h"
#include "WIRE_Initialize.h"

void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, fpreal32 tol)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

WireTest::WireTest()
{
    initializeSIM();
    initializeWIRE();
    myEngine = new WireEngine();
}

WireTest::~WireTest()
{
    // The solve info is reached through a static call and not through the engine, so it is cleared
    // on its own, while the engine's objects still exist.
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    delete myEngine;
}

SIM_Object *
WireTest::newObject(const char *name)
{
    SIM_Object *obj = myEngine->getSimulationObjects().newObject(false, -1);
    obj->setName(name);
    obj->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
    return obj;
}

GU_Detail *
WireTest::makeWire(const std::vector<UT_Vector3> &points, const std::vector<WirePrim> &prims)
{
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> pts;
    for (const UT_Vector3 &p : points)
    {
        GEO_Point *pt = gdp->insertPoint();
        pt->setPos(p);
        pts.push_back(pt);
    }
    for (const WirePrim &w : prims)
    {
        GEO_PrimPoly *prim = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        // Each index must lie in [0, points.size()). Two primitives that name the same index share
        // one point, which is how connected wires are made.
        for (int i : w.points)
            prim->appendVertex(pts[(size_t)i]);
        if (w.closed)
            prim->close();
        else
            prim->open();
    }
    return gdp;
}

GU_Detail *
WireTest::makeLine(int n, const UT_Vector3 &start, const UT_Vector3 &step)
{
    std::vector<UT_Vector3> pts;
    WirePrim prim{{}, false};
    // The bound is inclusive because n segments need n + 1 points: n = 2 from the origin with step
    // (1, 0, 0) gives x = 0, 1, 2 and the vertex list 0, 1, 2.
    for (int i = 0; i <= n; ++i)
    {
        pts.push_back(start + step * fpreal32(i));
        prim.points.push_back(i);
    }
    return makeWire(pts, {prim});
}

void
WireTest::attachGeometry(SIM_Object *object, const char *name, GU_Detail *gdp)
{
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        object->createNamedSubData(name, "SIM_GeometryCopy", 0), "SIM_Geometry"));
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_NE(geo, nullptr);
    geo->setOwnGeometry(gdp);
}

SIM_Data *
WireTest::subData(SIM_Object *object, const char *name, const char *type)
{
    SIM_Data *d = object->createNamedSubData(name, type, 1);
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_NE(d, nullptr) << type;
    return d;
}

void
WireTest::addFloat(GU_Detail *gdp, int cls, const char *name, fpreal32 value)
{
    GB_AttributeDict *dicts[4] = {&gdp->pointAttribs(), &gdp->vertexAttribs(),
                                  &gdp->primitiveAttribs(), &gdp->attribs()};
    const int off = dicts[cls]->append(name, 4, GB_ATTRIB_FLOAT, &value);
    ASSERT_GE(off, 0);
    // The value passed to append serves as the attribute's default; for the detail class it is
    // also written straight into the storage at the returned offset.
    if (cls == 3)
        *reinterpret_cast<fpreal32 *>(static_cast<char *>(gdp->getDetailAttribData()) + off) =
            value;
}

void
WireTest::addPointVector(GU_Detail *gdp, const char *name, const UT_Vector3 &value)
{
    ASSERT_GE(gdp->pointAttribs().append(name, 12, GB_ATTRIB_VECTOR, value.data()), 0);
}
