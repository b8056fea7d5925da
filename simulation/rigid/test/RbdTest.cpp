/*
 * Provides the base fixture: it registers the types, owns an engine, and makes data, objects,
 * records and meshes for tests. Loose data from make() is kept alive by a reference stored in
 * myHeld until the destructor gives it back. Objects are created in the engine's simulation, and
 * attachGeometry() hands them a mesh such as makeDetail() builds.
 */
#include "RbdTest.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "RBD_Object.h"
#include "RBD_SphereEdgeTree.h"
#include "RBD_SpherePointTree.h"
#include "RBD_State.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_SimulationState.h"

namespace
{
void
registerRigidTypes()
{
    // The core types come first. This runs for each test, but the static creators are constructed
    // on the first call only.
    initializeSIM();
    static SIM_DataFactoryCreator state(RBD_State::createDataFactory);
    static SIM_DataFactoryCreator pointTree(RBD_SpherePointTree::createDataFactory);
    static SIM_DataFactoryCreator edgeTree(RBD_SphereEdgeTree::createDataFactory);
}
} // namespace

void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, fpreal32 tol)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

RbdTest::RbdTest()
{
    registerRigidTypes();
    myEngine = new RbdEngine();
}

RbdTest::~RbdTest()
{
    // The engine goes last, since the held data was created through it and must be released while
    // it still exists.
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    for (SIM_Data *d : myHeld)
        d->decrementReferenceCount();
    delete myEngine;
}

SIM_Data *
RbdTest::make(const char *type)
{
    SIM_Data *d = myEngine->newData(type);
    EXPECT_NE(d, nullptr) << type;
    if (d)
    {
        // The fixture's own reference, matched by one decrement in the destructor. Failed
        // creations are not stored, so that loop needs no null check.
        d->incrementReferenceCount();
        myHeld.push_back(d);
    }
    return d;
}

RBD_State *
RbdTest::makeState()
{
    return static_cast<RBD_State *>(SIM_Data::castPointerToType(make("RBD_State"), "RBD_State"));
}

SIM_Object *
RbdTest::newObject(const char *name)
{
    SIM_Object *obj = myEngine->getSimulationObjects().newObject(false, -1);
    obj->setName(name);
    // Marks the object as being solved, without the test having to run a solver.
    obj->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
    return obj;
}

RBD_Object *
RbdTest::newRecord(const char *name)
{
    return new RBD_Object(nullptr, newObject(name));
}

SIM_Geometry *
RbdTest::attachGeometry(SIM_Object *object, GU_Detail *gdp)
{
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        object->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    EXPECT_NE(geo, nullptr);
    if (geo)
        geo->setOwnGeometry(gdp);
    return geo;
}

GU_Detail *
RbdTest::makeDetail(const std::vector<UT_Vector3> &points,
                    const std::vector<std::vector<int>> &polys)
{
    GU_Detail *gdp = new GU_Detail();
    std::vector<GEO_Point *> pts;
    for (const UT_Vector3 &p : points)
    {
        GEO_Point *pt = gdp->insertPoint();
        pt->setPos(p);
        pts.push_back(pt);
    }
    for (const std::vector<int> &poly : polys)
    {
        GEO_PrimPoly *prim = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
        // Vertices refer to points by index into the list just inserted, so polygons that repeat
        // an index share the point. Indices are not range-checked.
        for (int i : poly)
            prim->appendVertex(pts[(size_t)i]);
        prim->close();
    }
    return gdp;
}

GU_Detail *
RbdTest::makeCubeSquares()
{
    // separate points per face, so every square is its own primitive
    std::vector<UT_Vector3> pts;
    std::vector<std::vector<int>> polys;
    // Each square runs clockwise seen from outside: the first goes along x and then y at z = 0,
    // whose cross product is +z, into the cube.
    const int faces[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}}};
    for (const auto &f : faces)
    {
        std::vector<int> poly;
        for (const auto &c : f)
        {
            // The index is read before the point is added, so the second square gets points 4 to 7
            // and the cube ends up with 24.
            poly.push_back((int)pts.size());
            pts.emplace_back(fpreal32(c[0]), fpreal32(c[1]), fpreal32(c[2]));
        }
        polys.push_back(poly);
    }
    return makeDetail(pts, polys);
}
