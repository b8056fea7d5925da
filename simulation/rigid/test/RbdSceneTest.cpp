/*
 * Builds small rigid-body scenes, steps them and reads the results back by object name. start()
 * stores a build callback that the engine runs during its reset to time 0; inside it a test adds
 * boxes and a ground, then relationships between them. The first box creates the solver and later
 * boxes share it, while mySolved and myAll record who is solved and who merely takes part.
 * collideAll() works from those two lists, so it has to follow the bodies it should cover. After
 * stepTo() the accessors look objects up afresh in the engine.
 */
#include "RbdSceneTest.h"
#include "RbdTest.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "RBD_Initialize.h"
#include "RBD_Solver.h"
#include "RBD_State.h"
#include "SIM_ConAnchor.h"
#include "SIM_Constraint.h"
#include "SIM_Geometry.h"
#include "SIM_Initialize.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_ObjectSolveInfo.h"
#include "SIM_OptionsUser.h"
#include "SIM_PhysicalParms.h"
#include "SIM_Position.h"
#include "SIM_Relationship.h"
#include "SIM_SDF.h"
#include "SIM_SimulationState.h"

#include <sstream>

namespace
{
// Gives write access to the options held by the data itself, so a change made through the
// reference needs no copying back. The data must not be null.
SIM_Options &
optionsOf(SIM_Data *data)
{
    return const_cast<SIM_Options &>(*data->getOptionsPointer());
}
} // namespace

RbdSceneTest::RbdSceneTest()
{
    // Types are registered before the engine is constructed, the same order the scene needs when
    // it later creates data by type name.
    initializeSIM();
    initializeRBD();
    myEngine = new RbdSceneEngine();
}

RbdSceneTest::~RbdSceneTest()
{
    // The solve info is reached through a static call, not through the engine, so deleting the
    // engine is not relied on to clear it. It goes first, while the engine's objects still exist.
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    delete myEngine;
}

void
RbdSceneTest::restart()
{
    // Same order as in the destructor. The lists and the solver pointer refer to data of the old
    // engine and must be dropped with it; a null mySolverData makes the next addBox create a
    // solver again. mySolverOptions is kept, so that solver gets the same settings.
    SIM_ObjectSolveInfo::clearAllSolveInfo();
    delete myEngine;
    myEngine = new RbdSceneEngine();
    mySolved.clear();
    myAll.clear();
    mySolverData = nullptr;
}

void
RbdSceneTest::start(const std::function<void()> &build)
{
    // Only stored here: the reset below reaches preSimulationStep, which swaps the callback out
    // before running it, so later steps do not build the scene again.
    myEngine->myBuild = build;
    myEngine->setSimulationTime(0, false, false);
}

GU_Detail *
RbdSceneTest::makeDetail(const std::vector<UT_Vector3> &points,
                         const std::vector<std::vector<int>> &polys)
{
    return RbdTest::makeDetail(points, polys);
}

GU_Detail *
RbdSceneTest::makeBox(const UT_Vector3 &size)
{
    // Every face a grid of 4 x 4 quads, so that the collider's sample
    // points cover the faces and not only the corners.
    const int n = 4;
    const UT_Vector3 h = size * 0.5f;
    std::vector<UT_Vector3> pts;
    std::vector<std::vector<int>> polys;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
        {
            // The cyclic choice keeps u, v and axis right-handed, so u cross v points along +axis.
            // For axis 1 (y), u is 2 (z) and v is 0 (x). The winding below depends on this.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // Points are not shared between faces: each face adds 25 of its own, so the third face
            // starts at 50 and the whole box has 150 points and 96 quads.
            const int base = (int)pts.size();
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i)
                {
                    UT_Vector3 p;
                    p(axis) = (fpreal32)side * h(axis);
                    // Maps i = 0 .. 4 to -1, -0.5, 0, 0.5 and 1 times the half size, so the grid
                    // reaches the box's edges exactly.
                    p(u) = h(u) * (2.0f * (fpreal32)i / n - 1);
                    p(v) = h(v) * (2.0f * (fpreal32)j / n - 1);
                    pts.push_back(p);
                }
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    // Rows are n + 1 = 5 points long. With base 0, j = 1 and i = 2 the quad is a =
                    // 7, b = 8, c = 13, d = 12: the next point in the row, then the same pair one
                    // row up.
                    const int a = base + j * (n + 1) + i;
                    const int b = a + 1, c = a + n + 2, d = a + n + 1;
                    // outward: counter-clockwise seen from outside
                    if (side > 0)
                        polys.push_back({a, b, c, d});
                    else
                        polys.push_back({a, d, c, b});
                }
        }
    return makeDetail(pts, polys);
}

SIM_Object *
RbdSceneTest::addBox(const Body &body)
{
    SIM_Object *o = myEngine->addSimulationObject(true);
    o->setName(body.name.c_str());
    // The first box makes the solver and applies mySolverOptions, so options added to that list
    // after the first addBox have no effect until restart(). Later boxes are given the same solver
    // data.
    if (!mySolverData)
    {
        mySolverData = o->createNamedSubData("Solver", "RBD_Solver", 0);
        for (const auto &opt : mySolverOptions)
        {
            SIM_Options &so = optionsOf(mySolverData);
            // The values are held as doubles, so each is converted to the type the solver's option
            // already has. Anything neither real nor boolean is set as an integer, dropping the
            // fraction: 2.7 becomes 2.
            if (so.getOptionType(opt.first.c_str()) == UT_OPTION_FPREAL)
                so.setOptionF(opt.first.c_str(), opt.second);
            else if (so.getOptionType(opt.first.c_str()) == UT_OPTION_BOOL)
                so.setOptionB(opt.first.c_str(), opt.second != 0);
            else
                so.setOptionI(opt.first.c_str(), (int64)opt.second);
        }
    }
    else
        o->setNamedSubData("Solver", mySolverData, 0);

    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    if (body.cornersOnly)
    {
        // Corner k takes +x, +y and +z for its bits 0, 1 and 2, the negative half size otherwise;
        // the six quads rely on that numbering.
        const UT_Vector3 h = body.size * 0.5f;
        std::vector<UT_Vector3> corners;
        for (int k = 0; k < 8; ++k)
            corners.emplace_back(k & 1 ? h.x() : -h.x(), k & 2 ? h.y() : -h.y(),
                                 k & 4 ? h.z() : -h.z());
        geo->setOwnGeometry(makeDetail(corners, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}));
    }
    else
        geo->setOwnGeometry(makeBox(body.size));
    // The volume only gets its mode here; unlike the sampled default it is a box shape that does
    // not depend on the mesh's points.
    if (body.implicitBox)
        optionsOf(geo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF"))
            .setOptionI("mode", 2);
    if (body.edgeTree)
        geo->createNamedSubData("SphereTree", "RBD_SphereEdgeTree", 0);

    SIM_Data *state = o->createNamedSubData("Position", "RBD_State", 0);
    // Collected in a separate set and handed over in one call, so options not named here are left
    // to the state itself.
    SIM_Options parms;
    parms.setOptionV3("t", body.t);
    parms.setOptionV3("vel", body.vel);
    parms.setOptionV3("angvel", body.angvel);
    parms.setOptionV3("r", body.rotate);
    parms.setOptionS("glueobject", body.glueobject.c_str());
    parms.setOptionF("gluethreshold", body.gluethreshold);
    // Left out of the set when zero, which is how the state's own density default survives.
    if (body.density > 0)
        parms.setOptionF("density", body.density);
    state->setParameters(parms);

    SIM_Data *phys = o->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0);
    SIM_Options pp;
    pp.setOptionF("bounce", body.bounce);
    pp.setOptionF("friction", body.friction);
    pp.setOptionF("dynamicfriction", body.dynamicfriction);
    phys->setParameters(pp);
    if (body.gravity)
        o->createNamedSubData("Forces/Gravity", "SIM_ForceGravity", 0);
    // In both lists: a box is solved and can also be hit. The ground goes into myAll alone.
    mySolved.push_back(o);
    myAll.push_back(o);
    return o;
}

SIM_Object *
RbdSceneTest::addGround(fpreal32 height, fpreal32 bounce, fpreal32 friction)
{
    // Made static by what it lacks: no solver, no rigid state and no entry in mySolved, so
    // collideAll lists it as an affector only.
    SIM_Object *o = myEngine->addSimulationObject(true);
    o->setName("ground");
    SIM_Geometry *geo = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
        o->createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
    // Half the side length, giving a 100 by 100 quad. The plane volume is taken from this polygon,
    // so its winding also decides which side counts as above.
    const fpreal32 s = 50;
    // counter-clockwise seen from above: the normal points up
    geo->setOwnGeometry(makeDetail({UT_Vector3(-s, height, -s), UT_Vector3(-s, height, s),
                                    UT_Vector3(s, height, s), UT_Vector3(s, height, -s)},
                                   {{0, 1, 2, 3}}));
    SIM_Data *sdf = geo->getOrCreateAlternateRepresentation("Volume", "SIM_SDF");
    optionsOf(sdf).setOptionI("mode", 4);
    SIM_Data *phys = o->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0);
    SIM_Options pp;
    pp.setOptionF("bounce", bounce);
    pp.setOptionF("friction", friction);
    pp.setOptionF("dynamicfriction", 1);
    phys->setParameters(pp);
    myAll.push_back(o);
    return o;
}

void
RbdSceneTest::collideAll()
{
    SIM_Relationship *rel =
        myEngine->getSimulationObjects().newRelationship("collide", 0);
    rel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
    // The arrays are filled from the lists as they are now; a body added afterwards is not in this
    // relationship. Sorted unique insertion keeps an object from appearing twice.
    SIM_ObjectArray group, affectors;
    for (SIM_Object *o : mySolved)
        group.uniqueSortedInsert(o);
    for (SIM_Object *o : myAll)
        affectors.uniqueSortedInsert(o);
    rel->setGroup(group);
    rel->setAffGroup(affectors);
}

void
RbdSceneTest::pinToWorld(SIM_Object *body, const UT_Vector3 &local, const UT_Vector3 &world)
{
    // Keeps names distinct when one body is pinned several times, as in pin_box_1 and pin_box_2.
    // Being static, the count carries on through restart() and from test to test.
    static int count = 0;
    const std::string name =
        std::string("pin_") + body->getName().buffer() + "_" + std::to_string(++count);
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(name.c_str(), 0);
    SIM_Data *c = rel->createNamedSubData("Constraint", "SIM_Constraint", 0);
    c->createNamedSubData("Rel", "SIM_ConRelHard", 0);
    SIM_Data *cur = c->createNamedSubData("CurrentAnchor", "SIM_ConAnchorObjSpacePos", 0);
    // Defaults first, then the object and offset; the other way round the defaults could overwrite
    // them.
    cur->initializeFromParmDefaults();
    optionsOf(cur).setOptionS("object", body->getName().buffer());
    optionsOf(cur).setOptionV3("offset", local);
    SIM_Data *goal = c->createNamedSubData("GoalAnchor", "SIM_ConAnchorWorldSpacePos", 0);
    goal->initializeFromParmDefaults();
    optionsOf(goal).setOptionV3("t", world);
    rel->addGroup(body);
}

void
RbdSceneTest::pinTogether(SIM_Object *a, const UT_Vector3 &localA, SIM_Object *b,
                          const UT_Vector3 &localB)
{
    SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("hinge", 0);
    SIM_Data *c = rel->createNamedSubData("Constraint", "SIM_Constraint", 0);
    c->createNamedSubData("Rel", "SIM_ConRelHard", 0);
    // The two anchors differ only in name, body and offset, so one loop fills both. The current
    // end sits on a and the goal end on b, each offset in its own body's space.
    const std::pair<const char *, std::pair<SIM_Object *, UT_Vector3>> ends[] = {
        {"CurrentAnchor", {a, localA}}, {"GoalAnchor", {b, localB}}};
    for (const auto &end : ends)
    {
        SIM_Data *anchor = c->createNamedSubData(end.first, "SIM_ConAnchorObjSpacePos", 0);
        anchor->initializeFromParmDefaults();
        optionsOf(anchor).setOptionS("object", end.second.first->getName().buffer());
        optionsOf(anchor).setOptionV3("offset", end.second.second);
    }
    SIM_ObjectArray both;
    both.uniqueSortedInsert(a);
    both.uniqueSortedInsert(b);
    rel->setGroup(both);
    rel->setAffGroup(both);
}

void
RbdSceneTest::stepTo(int frame)
{
    myEngine->setSimulationTime(myEngine->getSimulationTime(frame), false, false);
}

SIM_Object *
RbdSceneTest::find(const char *name) const
{
    // A linear search over the engine's live objects that returns the first match, or null when no
    // object has the name.
    const SIM_ObjectArray &objects = myEngine->getSimulationObjects().getObjects();
    for (unsigned i = 0; i < objects.entries(); ++i)
        if (objects(i)->getName() == name)
            return objects(i);
    return nullptr;
}

UT_Vector3
RbdSceneTest::option3(const char *name, const char *option) const
{
    const SIM_Object *o = find(name);
    // EXPECT_NE records the failure but does not stop the function, so the null check after it is
    // still needed. The zero vector is then just a filler.
    EXPECT_NE(o, nullptr) << name;
    if (!o)
        return UT_Vector3(0, 0, 0);
    return o->getConstNamedSubData("Position")->getOptionsPointer()->getOptionV3(option);
}

std::string
RbdSceneTest::optionS(const char *name, const char *option) const
{
    const SIM_Object *o = find(name);
    // Unlike option3, a missing object is no test failure here: it gives an empty string, the same
    // as an option that is not set.
    UT_String s;
    if (o)
        o->getConstNamedSubData("Position")->getOptionsPointer()->getOptionS(option, s);
    return s.isstring() ? std::string(s.buffer()) : std::string();
}

UT_Vector3
RbdSceneTest::position(const char *name) const
{
    return option3(name, "t") + option3(name, "p");
}

UT_Vector3
RbdSceneTest::origin(const char *name) const
{
    // Goes through the position's full transform, rotation included, so for a turned body with a
    // nonzero pivot "p" it differs from position(). An unknown name gives zero without a failure.
    const SIM_Object *o = find(name);
    const SIM_Position *pos = o ? o->getPosition() : nullptr;
    return pos ? pos->selfToWorld(UT_Vector3(0, 0, 0)) : UT_Vector3(0, 0, 0);
}

UT_Vector3
RbdSceneTest::velocity(const char *name) const
{
    return option3(name, "vel");
}

RBD_Solver *
RbdSceneTest::solver() const
{
    // Objects without solver data, such as the ground, are passed over; the first one found will
    // do because the boxes share it.
    const SIM_ObjectArray &objects = myEngine->getSimulationObjects().getObjects();
    for (unsigned i = 0; i < objects.entries(); ++i)
        if (const SIM_Data *s = objects(i)->getConstNamedSubData("Solver"))
            return const_cast<RBD_Solver *>(static_cast<const RBD_Solver *>(
                SIM_Data::castConstPointerToType(s, "RBD_Solver")));
    return nullptr;
}

std::string
RbdSceneTest::stateBytes() const
{
    std::ostringstream os;
    // A failed save is reported as a test failure, yet whatever was written is still returned.
    EXPECT_TRUE(myEngine->saveSimulationState(os));
    return os.str();
}
