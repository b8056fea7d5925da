// The solver data: registration, parameter table, queries and the
// substep count.

#include "RbdSceneTest.h"

#include "PRM_ChoiceList.h"
#include "PRM_Template.h"
#include "RBD_ColliderMemo.h"
#include "RBD_Initialize.h"
#include "RBD_Object.h"
#include "RBD_ObjectTree.h"
#include "RBD_Solver.h"
#include "SIM_Collider.h"
#include "SIM_ColliderLabel.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DopDescription.h"
#include "SIM_Object.h"
#include "SIM_OptionsUser.h"
#include "SIM_Random.h"
#include "UT_Hash_TokenString.h"
#include "UT_HashTable.h"
#include "UT_TokenString.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

namespace
{

class RBD_SolverTest : public RbdSceneTest
{
protected:
    RBD_Solver *newSolver()
    {
        SIM_Object *o = myEngine->addSimulationObject(false);
        return static_cast<RBD_Solver *>(
            SIM_Data::castPointerToType(o->createNamedSubData("Solver", "RBD_Solver", 0),
                                        "RBD_Solver"));
    }
    SIM_Object *bodyWithMass(fpreal32 mass)
    {
        SIM_Object *o = myEngine->addSimulationObject(false);
        SIM_Data *state = o->createNamedSubData("Position", "RBD_State", 0);
        SIM_Options &opt = const_cast<SIM_Options &>(*state->getOptionsPointer());
        opt.setOptionM3("itensor", UT_Matrix3(1.0f));
        opt.setOptionF("mass", mass);
        opt.setOptionV3("t", UT_Vector3(1, 2, 3));
        return o;
    }
};

TEST_F(RBD_SolverTest, RegistersSevenTypesOnce)
{
    const char *types[] = {"RBD_State",           "RBD_ColliderBFA",    "RBD_ColliderSDF",
                           "RBD_Solver",          "RBD_SpherePointTree", "RBD_SphereEdgeTree",
                           "RBD_Visualization"};
    const char *nodes[] = {"rbdstate",        "thinplatecollider", "volumecollider", "rbdsolver",
                           "spherepointtree", "sphereedgetree",    "rbdvisualization"};
    const char *labels[] = {"RBD State",
                            "ThinPlate/ThinPlate Collider (Bridson)",
                            "Volume/Volume Collider",
                            "RBD Solver",
                            "Sphere Point Tree",
                            "Sphere Edge Tree",
                            "RBD Visualization"};
    for (int i = 0; i < 7; ++i)
    {
        const SIM_DataFactory *f = myEngine->getDataFactory(types[i]);
        ASSERT_NE(f, nullptr) << types[i];
        EXPECT_EQ(f->getDescription(), labels[i]);
        EXPECT_STREQ(f->getDopDescription()->getDopName(), nodes[i]);
        EXPECT_TRUE(f->getDopDescription()->getCreateDop());
    }
    // A second call registers nothing new: a new engine sees the same types.
    initializeRBD();
    RbdSceneEngine other;
    for (const char *t : types)
        EXPECT_NE(other.getDataFactory(t), nullptr);
}

TEST_F(RBD_SolverTest, ParameterTable)
{
    struct Row
    {
        const char *key;
        const char *label;
        fpreal64 def;
    } rows[] = {{"collisioniterations", "Collision Passes", 5},
                {"contactiterations", "Contact Passes", 7},
                {"subcontactiterations", "SubContact Passes", 10},
                {"shockpropagation", "Shock Propagation", 3},
                {"resolvepenetration", "Resolve Penetration", 0},
                {"usepointvelocity", "Use Point Velocity for Collisions", 0},
                {"usevolumevelocity", "Use Volume Velocity for Collisions", 0},
                {"addimpacts", "Add Impact Data", 1},
                {"cullmode", "Culling Method", 1},
                {"contactgroupmethod", "Contact Grouping Method", 0},
                {"contactgrouptol", "Contact Grouping Tolerance", 0.001},
                {"minimumsubsteps", "Minimum Substeps", 1},
                {"maximumsubsteps", "Maximum Substeps", 1},
                {"cflcond", "CFL Condition", 1}};
    const SIM_DopDescription *d = RBD_Solver::getSolverDopDescription();
    EXPECT_STREQ(d->getDopEnglish(), "RBD Solver");
    EXPECT_STREQ(d->getDataName(), "Solver");
    const PRM_Template *t = d->getTemplates();
    ASSERT_EQ(PRM_Template::countTemplates(t), 14);
    for (int i = 0; i < 14; ++i)
    {
        EXPECT_STREQ(t[i].getToken(), rows[i].key);
        EXPECT_STREQ(t[i].getLabel(), rows[i].label);
        EXPECT_DOUBLE_EQ(t[i].getDefaultFloat(0), rows[i].def) << rows[i].key;
        EXPECT_EQ(t[i].getVectorSize(), 1);
    }
    const PRM_ChoiceList *cull = t[8].getChoiceListPtr();
    ASSERT_NE(cull, nullptr);
    EXPECT_EQ(cull->getType(), 4097);
    EXPECT_STREQ(cull->getItem(2)->getToken(), "obb");
    EXPECT_STREQ(cull->getItem(2)->getLabel(), "Oriented Bounding Box");
    EXPECT_STREQ(t[9].getChoiceListPtr()->getItem(2)->getToken(), "averagepoint");

    // A new solver reads the defaults.
    RBD_Solver *s = newSolver();
    EXPECT_EQ(s->getSubContactIterations(), 10);
    EXPECT_EQ(s->getCullMode(), 1);
    EXPECT_TRUE(s->getAddImpacts());
    EXPECT_FLOAT_EQ(s->getContactGroupTol(), 0.001f);
}

TEST_F(RBD_SolverTest, ImpulseMassMatrix)
{
    RBD_Solver *s = newSolver();
    UT_DMatrix3 k;
    // not a rigid-body state: zero
    SIM_Object *plain = myEngine->addSimulationObject(false);
    plain->createNamedSubData("Position", "SIM_PositionSimple", 0);
    s->getImpulseMassMatrix(*plain, UT_Vector3(0, 0, 0), k);
    EXPECT_EQ(k, UT_DMatrix3());
    // mass 0: zero
    s->getImpulseMassMatrix(*bodyWithMass(0), UT_Vector3(1, 2, 3), k);
    EXPECT_EQ(k, UT_DMatrix3());
    // at the centre of mass 2: E / 2
    SIM_Object *body = bodyWithMass(2);
    s->getImpulseMassMatrix(*body, UT_Vector3(1, 2, 3), k);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(k(r, c), r == c ? 0.5 : 0, 1e-12);
    // one unit off along x with inverse tensor E/2: an impulse along y (or z)
    // changes that velocity by 1/m + 1/2 = 1, along x by 1/m only.
    s->getImpulseMassMatrix(*body, UT_Vector3(2, 2, 3), k);
    EXPECT_NEAR(k(0, 0), 0.5, 1e-6);
    EXPECT_NEAR(k(1, 1), 1.0, 1e-6);
    EXPECT_NEAR(k(2, 2), 1.0, 1e-6);
    EXPECT_NEAR(k(0, 1), 0.0, 1e-6);
}

TEST_F(RBD_SolverTest, DefaultCollidersAndProperties)
{
    RBD_Solver *s = newSolver();
    SIM_Object *o = myEngine->addSimulationObject(false);
    struct Row
    {
        const char *label;
        const char *own;
        const char *type;
        bool reverse;
    } rows[] = {{"Particle", "Volume", "SIM_ColliderPoint", true},
                {"Cloth", "Volume", "CLO_ColliderSDF", true},
                {"Wire", "Volume", "WIRE_ColliderSDF", true},
                {"Volume", "Volume", "RBD_ColliderSDF", false},
                {"ThinPlate", "Volume", "RBD_ColliderSDF", false},
                {"ThinPlate", "ThinPlate", "RBD_ColliderBFA", false},
                {"Other", "Volume", "SIM_ColliderNone", false}};
    for (const Row &row : rows)
    {
        SIM_Data *label = o->createNamedSubData("Colliders", "SIM_ColliderLabel", 1);
        const_cast<SIM_Options &>(*label->getOptionsPointer())
            .setOptionS("colliderlabel", row.own);
        UT_String type;
        bool reverse = !row.reverse;
        s->getDefaultCollider(*o, UT_String(row.label), type, reverse);
        EXPECT_EQ(type, row.type) << row.label << " / " << row.own;
        EXPECT_EQ(reverse, row.reverse) << row.label;
    }
    UT_String label;
    s->getDefaultColliderLabel(*o, label);
    EXPECT_EQ(label, "Volume");
    SIM_Object *bare = myEngine->addSimulationObject(false);
    EXPECT_EQ(s->getPropertyAtPosition(*bare, UT_Vector3(0, 0, 0), SIM_PROPERTY_BOUNCE), 1.0);
    EXPECT_EQ(s->getPropertyAtPoint(*bare, 0, SIM_PROPERTY_FRICTION), 1.0);
}

TEST_F(RBD_SolverTest, RandomStreamAndTrees)
{
    RBD_Solver *s = newSolver();
    SIM_Random *r = s->createRandomData();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->getIsOfType("SIM_RandomTwister"));
    EXPECT_EQ(s->createRandomData(), r);

    // Every cull mode gives a tree; one outside the menu culls nothing
    // (instead of leaving the affector lists and the contact graph none).
    for (int mode : {0, 1, 2, 3, -1})
    {
        s->getOptions().setOptionI("cullmode", mode);
        std::unique_ptr<RBD_ObjectTree> tree(s->createObjectTree());
        EXPECT_NE(tree, nullptr) << mode;
    }
    EXPECT_EQ(s->convertToRBDObject(nullptr), nullptr);
}

TEST_F(RBD_SolverTest, SubstepTable)
{
    RBD_Solver *s = newSolver();
    struct Row
    {
        int minsteps, maxsteps;
        fpreal32 cfl;
        fpreal64 v; // already doubled
        fpreal32 h;
        int want;
    } rows[] = {
        {1, 1, 1, 20, 0.1f, 1},    // the defaults always give 1
        {1, 0, 1, 20, 0.1f, 7},    // ceil((20 / 30) / 0.1) = 7
        {1, 5, 1, 20, 0.1f, 5},    // capped by the maximum
        {9, 0, 1, 20, 0.1f, 9},    // raised to the minimum
        {1, 0, 1, 0.000005, 0.1f, 1}, // no speed
        {3, 0, 0, 20, 0.1f, 3},    // cflcond 0: the minimum alone
        {0, 4, 1, 20, 0, 4},       // cflcond * h near 0: the maximum
        {2, 0, 1, 20, 0, 2},       // ... which, when 0, becomes the minimum
        {0, 0, 1, 20, 0, 1},       // ... and 1 when that is 0 too
    };
    for (const Row &row : rows)
    {
        s->getOptions().setOptionI("minimumsubsteps", row.minsteps);
        s->getOptions().setOptionI("maximumsubsteps", row.maxsteps);
        s->getOptions().setOptionF("cflcond", row.cfl);
        EXPECT_EQ(s->computeSubsteps(row.v, row.h, 1.0 / 30), row.want)
            << row.minsteps << " " << row.maxsteps << " " << row.cfl << " " << row.v;
    }
    // No upper limit and an enormous (or not finite) speed: the count is
    // capped rather than an out-of-range conversion to int.
    s->getOptions().setOptionI("minimumsubsteps", 1);
    s->getOptions().setOptionI("maximumsubsteps", 0);
    s->getOptions().setOptionF("cflcond", 1);
    for (fpreal64 v : {1e30, (fpreal64)INFINITY, (fpreal64)NAN})
    {
        const int n = s->computeSubsteps(v, 0.1f, 1.0 / 30);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10000);
    }
}

TEST(RBD_SolverPasses, SubPassRestitutionsAndFractions)
{
    // Ten sub-passes: 1 + c = 1/10, 1/9, ..., 1/2, 1 and the penetration
    // fractions 0.1, 0.1111, ..., 0.5, 1.
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_NEAR(1 + RBD_Solver::getContactRestitution(k, 10), 1.0 / (10 - k), 1e-5) << k;
        EXPECT_NEAR(RBD_Solver::getPenetrationFraction(k, 10), 1.0 / (10 - k), 1e-5) << k;
    }
    EXPECT_NEAR(RBD_Solver::getContactRestitution(1, 10), -0.8889f, 1e-4f);
    EXPECT_NEAR(RBD_Solver::getContactRestitution(2, 10), -0.875f, 1e-5f);
    // one sub-pass: restitution 0, the whole depth
    EXPECT_EQ(RBD_Solver::getContactRestitution(0, 1), 0.0f);
    EXPECT_EQ(RBD_Solver::getPenetrationFraction(0, 1), 1.0f);
}

TEST(RBD_SolverPasses, ImpulseModelInverseMatchesTheEigenSolve)
{
    // The closed-form eigenvalues pick the same branch as the eigenvector
    // solve: a regular model inverts exactly as before, a model with a
    // direction below the tolerance (a cube's model at a point along one
    // axis, a body that takes nothing) gets the pseudo-inverse.
    auto model = [](fpreal64 m, fpreal64 i, const UT_Vector3D &r, fpreal64 skew) {
        UT_DMatrix3 k;
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                k(a, b) = (a == b ? 1 / m + (r.length2() - r(a) * r(a)) / i : -r(a) * r(b) / i) +
                          (a < b ? skew : 0);
        return k;
    };
    const UT_DMatrix3 cases[] = {model(1, 1.0 / 6, UT_Vector3D(0.5, -0.5, 0.5), 0),
                                 model(2.5, 0.3, UT_Vector3D(0.1, 0.7, -0.2), 1e-9),
                                 UT_DMatrix3(),
                                 model(1e6, 1e-6, UT_Vector3D(1, 0, 0), 0)};
    for (const UT_DMatrix3 &k : cases)
    {
        UT_DMatrix3 ours(k), theirs(k);
        RBD_Solver::invertImpulseModel(ours, 0.001);
        theirs.safeInvertSymmetric(0.001);
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                EXPECT_NEAR(ours(a, b), theirs(a, b), 1e-9 * (1 + std::fabs(theirs(a, b))))
                    << a << b;
    }
}

TEST_F(RBD_SolverTest, TokenStringKey)
{
    UT_TokenString a, b;
    a.append(int32(3));
    a.append("volume");
    b.append(int32(3));
    b.append("volume");
    UT_Hash_TokenString ka(a.duplicate()), kb(b.duplicate());
    EXPECT_EQ(ka.compare(kb), 0);
    EXPECT_EQ(ka.hash(), a.getHash());
    b.append(int32(4));
    UT_Hash_TokenString kc(b.duplicate());
    EXPECT_EQ(ka.compare(kc), 1);
    EXPECT_GT(ka.getMemUsage(), (int64)sizeof(ka));

    // The table keeps its own copy: equal token strings find one entry.
    UT_HashTable table;
    int value = 7;
    table.addSymbol(ka, UT_Thing(&value));
    UT_Thing found;
    EXPECT_TRUE(table.findSymbol(kb, &found));
    EXPECT_EQ(found.asPointer<int>(), &value);
    EXPECT_FALSE(table.findSymbol(kc));
    kc.copy(ka);
    EXPECT_EQ(kc.compare(ka), 0);
    std::unique_ptr<UT_Hash> dup(ka.copy());
    EXPECT_EQ(dup->compare(ka), 0);
    EXPECT_EQ(dup->hash(), ka.hash());
}

// The colliders one solve shares between its records are those each
// object's own lookup gives, whatever order the pairs are asked in: the
// affector's label, the object itself, its own label's colliders and its
// solver all tell them apart.
TEST_F(RBD_SolverTest, SharedColliderLookupsAnswerAsEachObjectsOwn)
{
    RBD_Solver *solver = newSolver();
    RBD_Solver *other = newSolver();
    ASSERT_NE(solver, nullptr);
    ASSERT_NE(other, nullptr);
    auto body = [&](const char *label, RBD_Solver *s) {
        SIM_Object *o = myEngine->addSimulationObject(false);
        o->setNamedSubData("Solver", s, 0);
        SIM_ColliderLabel *cl = static_cast<SIM_ColliderLabel *>(SIM_Data::castPointerToType(
            o->createNamedSubData("Colliders", "SIM_ColliderLabel", 0), "SIM_ColliderLabel"));
        if (cl)
            cl->getOptions().setOptionS("colliderlabel", label);
        return o;
    };
    const std::vector<SIM_Object *> objects = {body("Volume", solver), body("Volume", solver),
                                               body("Particle", solver), body("Volume", solver),
                                               body("Volume", other), body("", solver)};
    // The fourth one's own label holds a collider for "Volume".
    SIM_Data *ownlabel = objects[3]->getNamedSubData("Colliders");
    ASSERT_NE(ownlabel, nullptr);
    ASSERT_NE(ownlabel->createNamedSubData("Volume", "SIM_ColliderNone", 0), nullptr);

    std::mt19937 rng(5);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < objects.size(); ++i)
        for (size_t j = 0; j < objects.size(); ++j)
            pairs.emplace_back(i, j);
    for (int round = 0; round < 3; ++round)
    {
        std::shuffle(pairs.begin(), pairs.end(), rng);
        RBD_ColliderMemo memo;
        for (int pass = 0; pass < 2; ++pass)
            for (const auto &p : pairs)
            {
                const SIM_Object &o = *objects[p.first];
                const SIM_Object &a = *objects[p.second];
                EXPECT_EQ(memo.getCollider(o, a), o.getCollider(a)) << p.first << " " << p.second;
            }
    }
    const SIM_Object &a = *objects[0], &b = *objects[1], &c = *objects[2], &d = *objects[3],
                     &e = *objects[4], &f = *objects[5];
    const SIM_Collider *volume = a.getCollider(b);
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(volume->getConstPointerToType("RBD_ColliderSDF"), nullptr);
    EXPECT_EQ(b.getCollider(a), volume);
    const SIM_Collider *particle = a.getCollider(c);
    ASSERT_NE(particle, nullptr);
    EXPECT_NE(particle->getConstPointerToType("SIM_ColliderPoint"), nullptr);
    const SIM_Collider *self = a.getCollider(a);
    ASSERT_NE(self, nullptr);
    EXPECT_NE(self->getConstPointerToType("SIM_ColliderNone"), nullptr);
    EXPECT_NE(self, volume);
    EXPECT_EQ(d.getCollider(a), ownlabel->getConstNamedSubData("Volume"));
    EXPECT_NE(e.getCollider(a), nullptr);
    EXPECT_NE(e.getCollider(a), volume);
    EXPECT_EQ(a.getCollider(f), nullptr);

    // A record keeps the colliders it found by affector id; an affector
    // without an id is looked up every time, not taken for a free slot of
    // that cache.
    RBD_Object *record = new RBD_Object(solver, objects[0]); // the object owns it
    EXPECT_EQ(record->getCollider(c), particle);
    const int id = objects[1]->getObjectId();
    objects[1]->setObjectId(-1);
    EXPECT_EQ(record->getCollider(b), volume);
    EXPECT_EQ(record->getCollider(b), volume);
    objects[1]->setObjectId(id);
    EXPECT_EQ(record->getCollider(b), volume);
    EXPECT_EQ(record->getCollider(c), particle);
}

} // namespace
