#include "GasTestUtil.h"

#include "GEO_Point.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_Motion.h"
#include "SIM_PhysicalParms.h"
#include "SIM_RawIndexField.h"
#include "SIM_Relationship.h"
#include "SIM_SDF.h"
#include "SIM_SimulationState.h"
#include "UT_ThreadedAlgorithm.h"

#include <cmath>
#include <random>

namespace
{
class GAS_FieldOperatorsTest : public GasTest
{
protected:
    GAS_FieldOperatorsTest() : myObj(object()) {}
    GAS_SubSolver *op(const char *type)
    {
        return add<GAS_SubSolver>(myObj, (std::string("Op") + std::to_string(++myOps)).c_str(),
                                  type);
    }
    bool run(GAS_SubSolver *o, double dt) { return o->solveGas(*myEngine, myObj, 0, dt); }
    static float sum(const SIM_RawField *f)
    {
        double s = 0;
        const UT_VoxelArrayF &a = *f->field();
        for (int z = 0; z < a.getZRes(); ++z)
            for (int y = 0; y < a.getYRes(); ++y)
                for (int x = 0; x < a.getXRes(); ++x)
                    s += a(x, y, z);
        return (float)s;
    }
    static bool same(const SIM_RawField *a, const SIM_RawField *b)
    {
        const UT_VoxelArrayF &p = *a->field(), &q = *b->field();
        if (p.getXRes() != q.getXRes() || p.getYRes() != q.getYRes() || p.getZRes() != q.getZRes())
            return false;
        for (int z = 0; z < p.getZRes(); ++z)
            for (int y = 0; y < p.getYRes(); ++y)
                for (int x = 0; x < p.getXRes(); ++x)
                    if (p(x, y, z) != q(x, y, z))
                        return false;
        return true;
    }
    // A collider: a sphere volume of the radius at the centre.
    SIM_Object *collider(const UT_Vector3 &centre, float radius)
    {
        SIM_Object *o = sphereVolume(centre, radius);
        SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship(
            (std::string("hit") + std::to_string(o->getObjectId())).c_str(), 0);
        rel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
        rel->setGroup(myObj);
        rel->setAffGroup(o);
        // Solved already this step: it acts on the gas one way.
        myEngine->getSimulationObjects().setObjectSolveState(*o, SIM_Object::SIM_SOLVESTATE_DONE);
        return o;
    }

    SIM_Object *myObj;
    int myOps = 0;
};

TEST_F(GAS_FieldOperatorsTest, BuoyancyLiftsWhatIsWarmerThanTheMean)
{
    SIM_ScalarField *t = scalar(myObj, "temperature", UT_Vector3(2, 1, 1), UT_Vector3(2, 1, 1));
    t->getField()->fieldNC()->setValue(1, 0, 0, 6); // mean 3: voxel 1 is 3 above
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(2, 1, 1), UT_Vector3(2, 1, 1));
    GAS_SubSolver *b = op("GAS_Buoyancy");
    b->getOptions().setOptionS("temperature", "temperature");
    b->getOptions().setOptionS("velocity", "vel");
    struct Case
    {
        UT_Vector3 dir;
        bool usetimestep;
        double timescale;
        UT_Vector3 gain; // of voxel 1
    } cases[] = {
        {UT_Vector3(0, 2, 0), true, 1, UT_Vector3(0, 1.5f, 0)},
        {UT_Vector3(1, 1, 0), true, 1, UT_Vector3(1.5f / std::sqrt(2.0f), 1.5f / std::sqrt(2.0f), 0)},
        {UT_Vector3(0, 0, 0), true, 1, UT_Vector3(0, 0, 0)},
        {UT_Vector3(0, 1, 0), true, 1e-6, UT_Vector3(0, 0, 0)},
        {UT_Vector3(0, 1, 0), false, 1, UT_Vector3(0, 3, 0)},
    };
    for (const Case &c : cases)
    {
        for (int a = 0; a < 3; ++a)
            fill(v->getField(a), 1);
        b->getOptions().setOptionV3("dir", c.dir);
        b->getOptions().setOptionB("usetimestep", c.usetimestep);
        b->getOptions().setOptionF("timescale", c.timescale);
        EXPECT_TRUE(run(b, 0.5));
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(at(v->getField(a), 1, 0, 0), 1 + c.gain[a], 1e-5) << c.dir << " " << a;
            EXPECT_NEAR(at(v->getField(a), 0, 0, 0), 1 - c.gain[a], 1e-5) << c.dir << " " << a;
        }
    }
    // A uniform temperature adds nothing; no temperature field changes nothing.
    fill(t->getField(), 40);
    fill(v->getField(1), 1);
    b->getOptions().setOptionV3("dir", UT_Vector3(0, 1, 0));
    EXPECT_TRUE(run(b, 0.5));
    EXPECT_EQ(at(v->getField(1), 1, 0, 0), 1);
    b->getOptions().setOptionS("temperature", "none");
    EXPECT_TRUE(run(b, 0.5));
}

TEST_F(GAS_FieldOperatorsTest, CalculateCombinesThroughItsConstants)
{
    SIM_ScalarField *d = scalar(myObj, "dst", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    SIM_ScalarField *s = scalar(myObj, "src", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    SIM_ScalarField *db = scalar(myObj, "dblend", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    SIM_ScalarField *sb = scalar(myObj, "sblend", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    struct Case
    {
        const char *what;
        double dt;
        std::vector<std::pair<const char *, double>> floats;
        std::vector<std::pair<const char *, int>> ints;
        bool source;
        float dblend, sblend, want;
    } cases[] = {
        {"copy, no source, post-add 5", 1, {{"postadd", 5}}, {{"calculationtype", 0}}, false, 0, 0, 5},
        {"mul by the default 1", 1, {{"dstpremul", 0.9}}, {{"calculationtype", 3}}, false, 0, 0, 1.8f},
        {"max: the default never wins", 1, {{"postmul", 2}, {"postadd", 1}}, {{"calculationtype", 5}}, false, 0, 0, 5},
        {"min: the default never wins", 1, {{"postmul", 2}, {"postadd", 1}}, {{"calculationtype", 6}}, false, 0, 0, 5},
        {"dest factor to the power dt", 2, {{"dstpremul", 0.5}}, {{"calculationtype", 3}, {"dsttimescale", 2}}, false, 0, 0, 0.5f},
        {"non-positive factor to the power dt", 2, {{"dstpremul", -3}}, {{"calculationtype", 3}, {"dsttimescale", 2}}, false, 0, 0, 0},
        {"source offset times dt", 0.1, {{"srcpreadd", 3}}, {{"calculationtype", 1}, {"srctimescale", 1}}, true, 0, 0, 3.3f},
        {"average", 1, {}, {{"calculationtype", 7}}, true, 0, 0, 1.5f},
        {"wavg without weights keeps D", 1, {{"dstpremul", 2}}, {{"calculationtype", 1}, {"blendmethod", 1}}, true, 0, 0, 4},
        {"wavg of weights 1 and 3", 1, {}, {{"calculationtype", 1}, {"blendmethod", 1}}, true, 1, 3, 2.75f},
        {"netnewsdf: new volume takes R", 1, {}, {{"calculationtype", 1}, {"blendmethod", 4}}, true, 0.5f, -1, 3},
        {"netnewsdf: inside both keeps D", 1, {}, {{"calculationtype", 1}, {"blendmethod", 4}}, true, -0.5f, -1, 2},
    };
    for (const Case &c : cases)
    {
        GAS_SubSolver *calc = op("GAS_Calculate");
        SIM_Options &o = calc->getOptions();
        o.setOptionS("fielddst", "dst");
        if (c.source)
            o.setOptionS("fieldsrc", "src");
        o.setOptionS("dstblend", "dblend");
        o.setOptionS("srcblend", "sblend");
        for (auto &f : c.floats)
            o.setOptionF(f.first, f.second);
        for (auto &i : c.ints)
            o.setOptionI(i.first, i.second);
        fill(d->getField(), 2);
        fill(s->getField(), 1);
        fill(db->getField(), c.dblend);
        fill(sb->getField(), c.sblend);
        EXPECT_TRUE(run(calc, c.dt));
        EXPECT_NEAR(at(d->getField(), 1, 0, 1), c.want, 1e-5) << c.what;
    }
}

TEST_F(GAS_FieldOperatorsTest, CalculatePairsComponentsAndReadsIndexedObjects)
{
    scalar(myObj, "a", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1), UT_Vector3(0, 0, 0), 1);
    scalar(myObj, "b", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1), UT_Vector3(0, 0, 0), 1);
    scalar(myObj, "c", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1), UT_Vector3(0, 0, 0), 1);
    // A finer source of the ramp 10 x is interpolated at the voxel centres.
    SIM_ScalarField *ramp = scalar(myObj, "ramp", UT_Vector3(8, 1, 1), UT_Vector3(1, 1, 1));
    for (int x = 0; x < 8; ++x)
        ramp->getField()->fieldNC()->setValue(x, 0, 0, 10 * ((x + 0.5f) / 8 - 0.5f));
    GAS_SubSolver *calc = op("GAS_Calculate");
    calc->getOptions().setOptionS("fielddst", "a b c");
    calc->getOptions().setOptionS("fieldsrc", "ramp");
    calc->getOptions().setOptionI("calculationtype", 1);
    EXPECT_TRUE(run(calc, 1));
    SIM_ScalarField *a = static_cast<SIM_ScalarField *>(myObj->getNamedSubData("a"));
    EXPECT_NEAR(at(a->getField(), 1, 0, 0), 1 + 2.5f, 1e-5);
    EXPECT_NEAR(at(a->getField(), 0, 1, 1), 1 - 2.5f, 1e-5);
    // The second and third destination have no source: the default 0.
    EXPECT_EQ(at(static_cast<SIM_ScalarField *>(myObj->getNamedSubData("c"))->getField(), 0, 0, 0), 1);

    // A vector destination with a scalar source: the default everywhere.
    SIM_VectorField *v = vector(myObj, "v", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    calc->getOptions().setOptionS("fielddst", "v");
    calc->getOptions().setOptionI("calculationtype", 0);
    calc->getOptions().setOptionF("srcpremul", 3);
    calc->getOptions().setOptionF("srcpreadd", 0.5);
    EXPECT_TRUE(run(calc, 1));
    EXPECT_EQ(at(v->getField(2), 1, 1, 1), 0);

    // Index source: an object with temperature 0.7 moving at (1, 2, 3).
    SIM_Object *other = object();
    SIM_PhysicalParms *parms = add<SIM_PhysicalParms>(other, "PhysicalParms", "SIM_PhysicalParms");
    static_cast<SIM_OptionsUser *>(parms)->getOptions().setOptionF("temperature", 0.7);
    SIM_Motion *motion = add<SIM_Motion>(other, "Position", "SIM_Motion");
    motion->getOptions().setOptionV3("vel", UT_Vector3(1, 2, 3));
    SIM_IndexField *index = add<SIM_IndexField>(myObj, "index", "SIM_IndexField");
    index->getOptions().setOptionV3("div", UT_Vector3(2, 2, 2));
    index->getOptions().setOptionV3("size", UT_Vector3(1, 1, 1));
    index->getField()->fieldNC()->constant(other->getObjectId());
    calc->getOptions().setOptionS("indexsrc", "index");
    calc->getOptions().setOptionI("property", 3);
    EXPECT_TRUE(run(calc, 1));
    EXPECT_NEAR(at(v->getField(0), 0, 0, 0), 0.7f * 3 + 0.5f, 1e-5);
    EXPECT_NEAR(at(v->getField(1), 0, 0, 0), 0 * 3 + 0.5f, 1e-5);
    EXPECT_NEAR(at(v->getField(2), 1, 1, 1), 0 * 3 + 0.5f, 1e-5);

    SIM_MatrixField *m = add<SIM_MatrixField>(myObj, "m", "SIM_MatrixField");
    m->getOptions().setOptionV3("div", UT_Vector3(2, 2, 2));
    m->getOptions().setOptionV3("size", UT_Vector3(1, 1, 1));
    calc->getOptions().setOptionS("fielddst", "m");
    calc->getOptions().setOptionI("property", 4);
    calc->getOptions().setOptionF("srcpremul", 1);
    calc->getOptions().setOptionF("srcpreadd", 0);
    EXPECT_TRUE(run(calc, 1));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(m->getField(r, c), 1, 0, 1), r + 1, 1e-5) << r << " " << c;
}

TEST_F(GAS_FieldOperatorsTest, DiffusionIterationCounts)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(0, 1);
    SIM_ScalarField *f = scalar(myObj, "f", UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1));
    SIM_ScalarField *ref = scalar(myObj, "ref", UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1));
    std::vector<float> start;
    for (int i = 0; i < 1000; ++i)
        start.push_back(value(rng));
    auto reset = [&](SIM_ScalarField *s) {
        for (int i = 0; i < 1000; ++i)
            s->getField()->fieldNC()->setValue(i % 10, i / 10 % 10, i / 100, start[(size_t)i]);
    };
    GAS_SubSolver *diff = op("GAS_Diffuse");
    diff->getOptions().setOptionS("field", "f");
    // Voxel 0.1 and cfl 0.1: s = 0.001.
    struct Case
    {
        bool relax;
        double rate, dt;
        int miniter, iterations; // explicit count or relaxation sweeps
    } cases[] = {{false, 0.1, 0.5, 1, 50},   {false, 2, 0.5, 1, 100}, {false, 0.001, 0.5, 1, 1},
                 {false, 0.1, 0.5, 0, 50},   {true, 0.2, 0.5, 4, 4},   {true, 0.2, 0.5, 0, 1}};
    for (const Case &c : cases)
    {
        diff->getOptions().setOptionB("relax", c.relax);
        diff->getOptions().setOptionF("diffuse", c.rate);
        diff->getOptions().setOptionI("miniter", c.miniter);
        reset(f);
        reset(ref);
        EXPECT_TRUE(run(diff, c.dt));
        const float t = (float)(c.rate * c.dt);
        if (c.relax)
            ref->getField()->diffuse(t / c.iterations, c.iterations, nullptr);
        else
            ref->getField()->moveAlongCurvature(t, 0.1f, c.iterations, c.iterations);
        EXPECT_TRUE(same(f->getField(), ref->getField())) << c.rate << " " << c.miniter;
        if (!c.relax && c.iterations < 100)
        {
            reset(ref);
            ref->getField()->moveAlongCurvature(t, 0.1f, c.iterations + 1, c.iterations + 1);
            EXPECT_FALSE(same(f->getField(), ref->getField())) << c.rate;
        }
    }
    // The default rate 0 changes nothing.
    diff->getOptions().setOptionF("diffuse", 0);
    reset(f);
    reset(ref);
    EXPECT_TRUE(run(diff, 1));
    EXPECT_TRUE(same(f->getField(), ref->getField()));
}

TEST_F(GAS_FieldOperatorsTest, CollisionMaskTakesTheDeepestColliderFirstListedOnTies)
{
    SIM_ScalarField *c = scalar(myObj, "collision", UT_Vector3(1, 1, 1), UT_Vector3(1, 1, 1));
    c->getOptions().setOptionI("uniformvoxels", 0);
    c->getOptions().setOptionV3("div", UT_Vector3(10, 5, 10));
    ASSERT_NEAR(c->getVoxelSize().y(), 0.2f, 1e-6);
    GAS_SubSolver *mask = op("GAS_BuildCollisionMask");
    SIM_Options &o = mask->getOptions();
    o.setOptionS("collision", "collision");
    o.setOptionS("collisionvelocity", "cvel");
    o.setOptionS("index", "cindex");
    o.setOptionB("usebandwidth", true);
    EXPECT_TRUE(run(mask, 0.1));
    SIM_IndexField *index = static_cast<SIM_IndexField *>(myObj->getNamedSubData("cindex"));
    ASSERT_NE(index, nullptr);
    EXPECT_FLOAT_EQ(at(c->getField(), 3, 2, 4), -0.8f);
    EXPECT_EQ((*index->getField()->field())(3, 2, 4), -1);
    o.setOptionB("usebandwidth", false);
    EXPECT_TRUE(run(mask, 0.1));
    EXPECT_FLOAT_EQ(at(c->getField(), 3, 2, 4), -1e15f);

    // Two equal spheres and a smaller one inside them.
    SIM_Object *first = collider(UT_Vector3(0, 0, 0), 0.3f);
    collider(UT_Vector3(0, 0, 0), 0.3f);
    collider(UT_Vector3(0, 0, 0), 0.1f);
    EXPECT_TRUE(run(mask, 0.1));
    const UT_VoxelArrayI &ids = *index->getField()->field();
    // The fields match the collision field, voxel for voxel.
    EXPECT_EQ(ids.getYRes(), 5);
    UT_Vector3 p;
    c->indexToPos(5, 2, 5, p);
    const float inside = at(c->getField(), 5, 2, 5);
    EXPECT_NEAR(inside, 0.3f - p.length(), 0.02f);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(ids(5, 2, 5), first->getObjectId());
    // Without a bandwidth every finite distance beats the fill value.
    c->indexToPos(0, 0, 0, p);
    EXPECT_NEAR(at(c->getField(), 0, 0, 0), 0.3f - p.length(), 0.02f);
    EXPECT_EQ(ids(0, 0, 0), first->getObjectId());

    // Without a collision field: false, but the other outputs are made.
    GAS_SubSolver *none = op("GAS_BuildCollisionMask");
    none->getOptions().setOptionS("collisionvelocity", "v2");
    none->getOptions().setOptionS("index", "i2");
    EXPECT_FALSE(run(none, 0.1));
    EXPECT_NE(myObj->getNamedSubData("v2"), nullptr);
    EXPECT_NE(myObj->getNamedSubData("i2"), nullptr);
}

TEST_F(GAS_FieldOperatorsTest, CollisionOutputsTakeTheCollisionLayoutWithoutAReference)
{
    // An index field smaller than the collision field would be written out
    // of its bounds: it takes the collision field's layout first.
    SIM_ScalarField *c = scalar(myObj, "collision", UT_Vector3(20, 20, 20), UT_Vector3(1, 1, 1));
    SIM_IndexField *index = add<SIM_IndexField>(myObj, "cindex", "SIM_IndexField");
    index->getOptions().setOptionV3("div", UT_Vector3(2, 2, 2));
    vector(myObj, "cvel", UT_Vector3(2, 2, 2), UT_Vector3(1, 1, 1));
    SIM_Object *ball = collider(UT_Vector3(0.3f, 0.3f, 0.3f), 0.15f);
    SIM_Motion *motion = add<SIM_Motion>(ball, "Position", "SIM_Motion");
    motion->getOptions().setOptionV3("vel", UT_Vector3(0, 0, 2));
    GAS_SubSolver *mask = op("GAS_BuildCollisionMask");
    mask->getOptions().setOptionS("collision", "collision");
    mask->getOptions().setOptionS("collisionvelocity", "cvel");
    mask->getOptions().setOptionS("index", "cindex");
    EXPECT_TRUE(run(mask, 0.1));
    EXPECT_EQ(index->getField()->field()->getXRes(), 20);
    EXPECT_EQ((*index->getField()->field())(16, 16, 16), ball->getObjectId());
    SIM_VectorField *v = static_cast<SIM_VectorField *>(myObj->getNamedSubData("cvel"));
    EXPECT_EQ(v->getField(2)->field()->getXRes(), 20);
    EXPECT_FLOAT_EQ(at(v->getField(2), 16, 16, 16), 2);
    EXPECT_GT(at(c->getField(), 16, 16, 16), 0);
}

TEST_F(GAS_FieldOperatorsTest, BoundaryContactParametersMultiplyAndClamp)
{
    GasTestBoundary *b = add<GasTestBoundary>(myObj, "Boundary", "GasTestBoundary");
    SIM_Object *other = object();
    auto parms = [](SIM_Object *o, double bounce, double friction, double dyn) {
        SIM_OptionsUser *p = static_cast<SIM_PhysicalParms *>(
            o->createNamedSubData("PhysicalParms", "SIM_PhysicalParms", 0));
        p->getOptions().setOptionF("bounce", bounce);
        p->getOptions().setOptionF("friction", friction);
        p->getOptions().setOptionF("dynamicfriction", dyn);
    };
    parms(myObj, 0.5, 2, 2);
    parms(other, -1, 2, 2);
    SIM_IndexField *index = add<SIM_IndexField>(myObj, "index", "SIM_IndexField");
    index->getField()->fieldNC()->constant(other->getObjectId());
    float bounce, friction, dyn;
    b->setContext(myEngine, myObj, index, true);
    b->calculatePhysParms(UT_Vector3(0, 0, 0), bounce, friction, dyn);
    EXPECT_EQ(bounce, 0);
    EXPECT_EQ(friction, 4);
    EXPECT_EQ(dyn, 1);
    b->setContext(myEngine, myObj, nullptr, true);
    b->calculatePhysParms(UT_Vector3(0, 0, 0), bounce, friction, dyn);
    EXPECT_EQ(bounce, 0.5f);
    EXPECT_EQ(friction, 2);
    EXPECT_EQ(b->calculateVelocity(UT_Vector3(0, 0, 0)), UT_Vector3(0, 0, 0));
    b->setContext(myEngine, myObj, index, false);
    b->calculatePhysParms(UT_Vector3(0, 0, 0), bounce, friction, dyn);
    EXPECT_EQ(friction, 0);

    // A solve with velocity enforcement leaves no context behind.
    SIM_VectorField *vel = vector(myObj, "vel", UT_Vector3(4, 4, 4), UT_Vector3(1, 1, 1), true);
    scalar(myObj, "collision", UT_Vector3(4, 4, 4), UT_Vector3(1, 1, 1), UT_Vector3(0, 0, 0), -1);
    b->getOptions().setOptionS("field", "vel");
    b->getOptions().setOptionS("collision", "collision");
    b->getOptions().setOptionS("collisionindex", "index");
    b->getOptions().setOptionB("velocityenforce", true);
    EXPECT_TRUE(run(b, 0.1));
    EXPECT_TRUE(b->contextCleared());
    (void)vel;
}

TEST_F(GAS_FieldOperatorsTest, AdvectionMovesFieldsBackAndPointsForward)
{
    SIM_VectorField *v = vector(myObj, "vel", UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1));
    fill(v->getField(0), 0.1f);
    SIM_ScalarField *ramp = scalar(myObj, "ramp", UT_Vector3(10, 10, 10), UT_Vector3(1, 1, 1));
    GAS_SubSolver *adv = op("GAS_Advect");
    adv->getOptions().setOptionS("field", "ramp");
    adv->getOptions().setOptionS("geo", "pts*");
    adv->getOptions().setOptionS("velocity", "vel");
    std::vector<UT_Vector3> few(100, UT_Vector3(0, 0, 0)), more(101, UT_Vector3(0, 0, 0));
    GU_Detail *a = points(myObj, "pts100", few);
    GU_Detail *b = points(myObj, "pts101", more);
    struct Case
    {
        bool usetimestep;
        double timescale, moved;
    } cases[] = {{false, 2, 0.2}, {true, 0, 0}, {true, -1, -0.05}, {true, 1, 0.05}};
    for (const Case &c : cases)
    {
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (int z = 0; z < 10; ++z)
                    ramp->getField()->fieldNC()->setValue(x, y, z, (float)x);
        for (GU_Detail *g : {a, b})
            for (int i = 0; i < g->points().entries(); ++i)
                g->points()(i)->setPos(UT_Vector3(0, 0, 0));
        adv->getOptions().setOptionB("usetimestep", c.usetimestep);
        adv->getOptions().setOptionF("timescale", c.timescale);
        EXPECT_TRUE(run(adv, 0.5));
        // The ramp has one unit per 0.1: inner voxels lose moved / 0.1.
        EXPECT_NEAR(at(ramp->getField(), 5, 5, 5), 5 - c.moved / 0.1, 1e-4) << c.timescale;
        EXPECT_NEAR(a->points()(99)->getPos().x(), c.moved, 1e-6) << c.timescale;
        EXPECT_EQ(a->points()(99)->getPos().x(), b->points()(100)->getPos().x());
    }
    // Points by their own "v", fields still by the field.
    addVector(a, "v", std::vector<UT_Vector3>(100, UT_Vector3(0, 0, 4)));
    adv->getOptions().setOptionB("usegeometryvelocity", true);
    a->points()(0)->setPos(UT_Vector3(0, 0, 0));
    EXPECT_TRUE(run(adv, 0.25));
    EXPECT_NEAR(a->points()(0)->getPos().z(), 1, 1e-6);
}

TEST_F(GAS_FieldOperatorsTest, ParticleVelocityAdvectsAlikeOnOneAndEightJobs)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> coord(-0.5f, 0.5f);
    std::vector<UT_Vector3> pos, vel;
    for (int i = 0; i < 400; ++i)
    {
        pos.push_back(UT_Vector3(coord(rng), coord(rng), coord(rng)));
        vel.push_back(UT_Vector3(coord(rng), coord(rng) + 1, coord(rng)));
    }
    GU_Detail *gdp = points(myObj, "particles", pos);
    addVector(gdp, "v", vel);
    addFloat(gdp, "pscale", std::vector<float>(400, 0.2f));
    addFloat(gdp, "mass", std::vector<float>(400, 1));
    addFloat(gdp, "density", std::vector<float>(400, 1));
    SIM_ScalarField *f = scalar(myObj, "smoke", UT_Vector3(24, 24, 24), UT_Vector3(1, 1, 1));
    GAS_SubSolver *adv = op("GAS_Advect");
    adv->getOptions().setOptionS("field", "smoke");
    adv->getOptions().setOptionS("geo", "tracers");
    adv->getOptions().setOptionS("velocity", "particles");
    adv->getOptions().setOptionB("useneighbour", true);
    GU_Detail *tracers = points(myObj, "tracers", std::vector<UT_Vector3>(150, UT_Vector3(0, 0, 0)));
    SIM_ScalarField *ref = nullptr;
    std::vector<UT_Vector3> moved;
    const int before = UT_ThreadedAlgorithm::getMaxJobs();
    for (int jobs : {1, 8})
    {
        UT_ThreadedAlgorithm::setMaxJobs(jobs);
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 24; ++y)
                for (int z = 0; z < 24; ++z)
                    f->getField()->fieldNC()->setValue(x, y, z, (float)((x * 7 + y * 3 + z) % 11));
        for (int i = 0; i < 150; ++i)
            tracers->points()(i)->setPos(UT_Vector3(0, 0, 0) + UT_Vector3(0.005f * i, 0, 0));
        EXPECT_TRUE(run(adv, 0.1));
        if (!ref)
        {
            ref = scalar(myObj, "ref", UT_Vector3(24, 24, 24), UT_Vector3(1, 1, 1));
            *ref->getField()->fieldNC() = *f->getField()->field();
            for (int i = 0; i < 150; ++i)
            {
                const UT_Vector4 &p = tracers->points()(i)->getPos();
                moved.push_back(UT_Vector3(p.x(), p.y(), p.z()));
            }
            // The particles rise at about 1: so do the tracers.
            EXPECT_GT(moved[0].y(), 0.05f);
        }
    }
    UT_ThreadedAlgorithm::setMaxJobs(before);
    EXPECT_TRUE(same(f->getField(), ref->getField()));
    for (int i = 0; i < 150; ++i)
    {
        const UT_Vector4 &p = tracers->points()(i)->getPos();
        EXPECT_EQ(UT_Vector3(p.x(), p.y(), p.z()), moved[(size_t)i]) << i;
    }

    // Particles without mass give no velocity: nothing moves.
    GU_Detail *bare = points(myObj, "bare", pos);
    addVector(bare, "v", vel);
    addFloat(bare, "pscale", std::vector<float>(400, 0.2f));
    adv->getOptions().setOptionS("velocity", "bare");
    *ref->getField()->fieldNC() = *f->getField()->field();
    EXPECT_TRUE(run(adv, 0.1));
    EXPECT_TRUE(same(f->getField(), ref->getField()));
}
} // namespace
