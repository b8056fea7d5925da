/*
 * Builds the small simulations that the cloth tests run on: an engine, solving objects with a
 * cloth state, geometry and point-to-point ties. Details come from makeDetail or makeSheet and are
 * handed to an object through attachGeometry, which passes on their ownership. Loose data made by
 * name is kept alive by a reference in myHeld until the fixture ends. Teardown has to release
 * those references before the engine is deleted.
 */
#include "CloTest.h"

#include "CLO_Initialize.h"
#include "SIM_Initialize.h"
#include "SIM_ObjectSolveInfo.h"
#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "SIM_ConAnchor.h"
#include "SIM_Constraint.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SIM_Relationship.h"
#include "SIM_SimulationState.h"

#include <string>

void
expectNear(const UT_Vector3 &a, const UT_Vector3 &b, float tol)
{
    // Compares by component, so a failure names the one that differs; a tolerance of 0 asks for
    // equal values.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

void
expectNear(const UT_Matrix3 &a, const UT_Matrix3 &b, float tol)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a(i, j), b(i, j), tol) << "entry " << i << "," << j;
}

CloTest::CloTest()
{
    // The types are registered before the engine is made, so that it can create them by name.
    initializeSIM();
    initializeCLO();
    myEngine = new CloEngine();
}

CloTest::~CloTest()
{
    // Solve infos and held references go first, while the engine that made the data still exists.
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    for (SIM_Data *d : myHeld)
        d->decrementReferenceCount();
    delete myEngine;
}

SIM_Data *
CloTest::make(const char *type)
{
    SIM_Data *d = myEngine->newData(type);
    EXPECT_NE(d, nullptr) << type;
    // The expectation above does not end the test, so a null result has to be kept out of the list
    // that the destructor walks.
    if (d)
    {
        d->incrementReferenceCount();
        myHeld.push_back(d);
    }
    return d;
}

SIM_Object *
CloTest::newObject(const char *name)
{
    SIM_Object *obj = myEngine->getSimulationObjects().newObject(false, -1);
    obj->setName(name);
    obj->setSolveState(SIM_Object::SIM_SOLVESTATE_SOLVING);
    obj->createNamedSubData("State", "CLO_State", 0);
    return obj;
}

SIM_Geometry *
CloTest::attachGeometry(SIM_Object *object, const char *name, GU_Detail *gdp)
{
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        object->createNamedSubData(name, "SIM_GeometryCopy", 0), "SIM_Geometry"));
    EXPECT_NE(geo, nullptr);
    if (geo)
        geo->setOwnGeometry(gdp);
    return geo;
}

void
CloTest::tie(SIM_Object *a, int p, SIM_Object *b, int q, const char *reltype)
{
    // The counter gives each tie of a test its own relationship name: tie0, tie1 and so on.
    const std::string name = "tie" + std::to_string(myTies++);
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(name.c_str(), 0);
    SIM_Constraint *c = static_cast<SIM_Constraint *>(
        rel->createNamedSubData("Constraint", "SIM_Constraint", 0));
    c->createNamedSubData("Rel", reltype, 0);
    // The current anchor sits on point p of a, the goal anchor on point q of b.
    const struct
    {
        const char *anchor;
        SIM_Object *obj;
        int pt;
    } ends[] = {{"CurrentAnchor", a, p}, {"GoalAnchor", b, q}};
    for (const auto &e : ends)
    {
        SIM_ConAnchor *anchor = static_cast<SIM_ConAnchor *>(SIM_Data::castPointerToType(
            c->createNamedSubData(e.anchor, "SIM_ConAnchorObjPointNumPos", 0), "SIM_ConAnchor"));
        // Defaults are filled in first, so that they cannot replace the object and point set next.
        anchor->initializeFromParmDefaults();
        anchor->getOptions().setOptionS("object", e.obj->getName().buffer());
        anchor->getOptions().setOptionI("pointnum", e.pt);
    }
    rel->addGroup(a);
    // A tie between two points of one object adds that object only once.
    if (b != a)
        rel->addGroup(b);
}

GU_Detail *
CloTest::makeDetail(const std::vector<UT_Vector3> &points,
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
        // The numbers index the points made above and are not range checked.
        for (int i : poly)
            prim->appendVertex(pts[(size_t)i]);
        prim->close();
    }
    return gdp;
}

GU_Detail *
CloTest::makeSheet(int nx, int ny, float size)
{
    std::vector<UT_Vector3> pts;
    // Row by row with x running fastest, so point (r, c) has number r * (nx + 1) + c; in a 2 x 2
    // sheet the middle point is 1 * 3 + 1 = 4.
    for (int r = 0; r <= ny; ++r)
        for (int c = 0; c <= nx; ++c)
            pts.emplace_back(size * (float)c, size * (float)r, 0.0f);
    std::vector<std::vector<int>> tris;
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c)
        {
            // For nx = 2, r = 0 and c = 1 the corners are a = 1, b = 2, d = 4 and e = 5, giving
            // triangles (1, 2, 5) and (1, 5, 4).
            const int a = r * (nx + 1) + c, b = a + 1, d = a + nx + 1, e = d + 1;
            tris.push_back({a, b, e});
            tris.push_back({a, e, d});
        }
    return makeDetail(pts, tris);
}
