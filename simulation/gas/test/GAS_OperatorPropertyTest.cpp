// Random option sets and fields through every operator of the force,
// level-set, strain, sand and stretch families: nothing crashes, and where
// every input is finite nothing non-finite is written.

#include "GasTestUtil.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "SIM_IndexField.h"
#include "SIM_MatrixField.h"
#include "SIM_RawIndexField.h"
#include "SIM_Relationship.h"
#include "SIM_SDF.h"
#include "SIM_SimulationState.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
// The sweep draws its fields, sizes, options and point positions from the one generator myRandom.
// Adding, dropping or moving a single draw therefore changes every later value of that seed, and a
// failing seed number then no longer leads to the same case.
class GAS_OperatorPropertyTest : public GasTest
{
protected:
    void randomize(SIM_RawField *f, bool nans) { randomizeField(f, nans, myRandom); }
    // One size in six is zero on all three axes. Otherwise x is 0.5, 1 or 2, y is 0.25, 0.75, 1.25
    // or 2.25, and z can still be 0, so flat boxes turn up beside empty ones.
    UT_Vector3 randomSize()
    {
        const float choices[] = {0, 0.5f, 1, 2};
        if (myRandom() % 6 == 0)
            return UT_Vector3(0, 0, 0);
        return UT_Vector3(choices[1 + myRandom() % 3], choices[myRandom() % 4] + 0.25f,
                          choices[myRandom() % 4]);
    }
    // Each axis gets at least one division. Axes of a single voxel come up often, which leaves
    // stencils without a neighbour on either side.
    UT_Vector3 randomDiv() { return UT_Vector3(1 + myRandom() % 4, 1 + myRandom() % 4, 1 + myRandom() % 3); }
    static bool finite(const SIM_RawField *f)
    {
        const UT_VoxelArrayF &a = *f->field();
        for (int z = 0; z < a.getZRes(); ++z)
            for (int y = 0; y < a.getYRes(); ++y)
                for (int x = 0; x < a.getXRes(); ++x)
                    if (!std::isfinite(a(x, y, z)))
                        return false;
        return true;
    }
    // Looks at the attributes the test puts on "pts", component by component. Positions, mass and
    // density are not scanned.
    static bool finite(GU_Detail *gdp)
    {
        for (const char *name : {"v", "force", "N", "up", "pscale", "orient"})
        {
            GEO_AttributeHandle h = gdp->getPointAttribute(name);
            for (int i = 0; i < gdp->points().entries(); ++i)
            {
                h.setElement(gdp->points()(i));
                for (int c = 0; c < h.entries(); ++c)
                    if (!std::isfinite(h.getF(c)))
                        return false;
            }
        }
        return true;
    }
    std::mt19937 myRandom;
};

// One operator type and its option names. The strings carry the value to set as well; floats,
// toggles and ints hold names only, because their values are drawn anew for every seed.
struct OpSpec
{
    const char *type;
    std::vector<std::pair<const char *, const char *>> strings;
    std::vector<const char *> floats, toggles, ints;
};

TEST_F(GAS_OperatorPropertyTest, RandomFieldsAndOptionsStayFinite)
{
    // The string values are data names on the object built below, with "d v m" naming several
    // fields in one option. The test itself does not create mask, mvel and mindex, so a check on
    // them has to allow for their absence.
    const std::vector<OpSpec> specs = {
        {"GAS_ExternalForces",
         {{"velocity", "v"}, {"surface", "s"}, {"density", "d"}, {"geo", "pts"}},
         {"timescale"},
         {"scalebysurface", "scalebydensity", "computev", "usetimestep"},
         {"scaletype"}},
        {"GAS_VorticleForces",
         {{"velocity", "v"}, {"particlefield", "pts"}, {"geo", "vort"}},
         {"confinement", "timescale"},
         {"computev", "usetimestep"},
         {}},
        {"GAS_BuildRelationshipMask",
         {{"field", "s"}, {"relationshipmask", "mask"}, {"relationshipvel", "mvel"},
          {"index", "mindex"}, {"relationship", "SIM_RelationshipCollide"}},
         {"bandwidth"},
         {"usebandwidth", "usepointvelocity", "usevolumevelocity"},
         {"volumetype"}},
        {"GAS_Extrapolate",
         {{"field", "d v m"}, {"surface", "s"}},
         {"startiso", "maxdist", "maxcells"},
         {"posdir", "usemaxdist", "usemaxcells"},
         {}},
        {"GAS_ReinitializeSDF", {{"field", "d s"}}, {}, {"rebuildsdf", "reinitializesdf"},
         {"reinitializeiter"}},
        {"GAS_Feedback", {{"pressure", "d"}, {"collision", "s"}, {"index", "i"}}, {"feedbackscale"}, {}, {}},
        {"GAS_SandForces",
         {{"surface", "s"}, {"pressure", "d"}, {"strain", "m"}, {"velocity", "v"}},
         {"frictionangle", "cohesion", "timescale"},
         {"usetimestep"},
         {}},
        {"GAS_StrainForces",
         {{"surface", "s"}, {"strain", "m"}, {"velocity", "v"}},
         {"elasticmodulus", "timescale"},
         {"usetimestep"},
         {}},
        {"GAS_StrainIntegrate",
         {{"surface", "s"}, {"strain", "m"}, {"velocity", "v"}},
         {"alpha", "gamma", "timescale"},
         {"usetimestep"},
         {}},
        {"GAS_SurfaceTension",
         {{"velocity", "v"}, {"surface", "s"}},
         {"surfacetension", "timescale"},
         {"usetimestep"},
         {}},
        {"GAS_VelocityStretch",
         {{"velocity", "v"}, {"field", "d v m"}, {"geo", "pts"}},
         {"timescale"},
         {"scalexforms", "rotatexforms", "usetimestep"},
         {}},
    };
    // Zero, a negative value and a large one are mixed with ordinary values. The draws below index
    // this table with % 8, so its length and that modulus must change together.
    const double floats[] = {0, 1, -1, 0.5, 1e-3, 20, 90, 1000};

    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        myRandom.seed(seed);
        // Every fourth seed, 10 of the 40, allows non-finite input. Those seeds only show that the
        // operators survive it; the other 30 also check the results.
        const bool nans = seed % 4 == 0;
        delete myEngine;
        // A fresh engine for each seed keeps objects and relationships of the previous seed out of
        // this one. Pointers taken from the old engine must not be used past this point.
        myEngine = new SIM_Engine(nullptr);
        SIM_Object *obj = object();
        const UT_Vector3 div = randomDiv(), size = randomSize();
        SIM_ScalarField *s = scalar(obj, "s", div, size);
        // One time in three the divisions are drawn again, so operators also meet fields whose
        // grid differs from that of the surface. The velocity below gets a new size one time in
        // four for the same reason.
        SIM_ScalarField *d = scalar(obj, "d", myRandom() % 3 ? div : randomDiv(), size);
        SIM_VectorField *v = vector(obj, "v", div, myRandom() % 4 ? size : randomSize(),
                                    myRandom() % 2 == 0);
        SIM_MatrixField *m = add<SIM_MatrixField>(obj, "m", "SIM_MatrixField");
        m->getOptions().setOptionI("uniformvoxels", 0);
        m->getOptions().setOptionV3("div", myRandom() % 3 ? div : randomDiv());
        m->getOptions().setOptionV3("size", size);
        SIM_IndexField *idx = add<SIM_IndexField>(obj, "i", "SIM_IndexField");
        idx->getOptions().setOptionI("uniformvoxels", 0);
        idx->getOptions().setOptionV3("div", div);
        idx->getOptions().setOptionV3("size", size);
        randomize(s->getField(), nans);
        randomize(d->getField(), nans);
        for (int a = 0; a < 3; ++a)
            randomize(v->getField(a), nans);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                randomize(m->getField(r, c), nans);

        obj->createNamedSubData("Gravity", "SIM_ForceGravity", 0);
        // The drag scale comes from the same table as the options, so it can be zero or negative
        // too. The cast is needed because the options belong to SIM_OptionsUser and not to the
        // type that createNamedSubData returns.
        dynamic_cast<SIM_OptionsUser *>(obj->createNamedSubData("Drag", "SIM_ForceDrag", 0))
            ->getOptions()
            .setOptionF("forcescale", floats[myRandom() % 8]);

        std::uniform_real_distribution<float> coord(-1, 1);
        std::vector<UT_Vector3> pos;
        for (int i = 0; i < 6; ++i)
            pos.emplace_back(coord(myRandom), coord(myRandom), coord(myRandom));
        // The seventh point repeats the first, which gives one pair at distance zero. The
        // attribute lists below need seven entries to match.
        pos.push_back(pos[0]);
        GU_Detail *pts = points(obj, "pts", pos);
        addVector(pts, "v", std::vector<UT_Vector3>(pos.size(), UT_Vector3(1, 0, 0)));
        addVector(pts, "force", std::vector<UT_Vector3>(pos.size(), UT_Vector3(0, 0, 0)));
        // Zero-length normals: normalizing one without a length check would divide by zero and
        // show up in the scan.
        addVector(pts, "N", std::vector<UT_Vector3>(pos.size(), UT_Vector3(0, 0, 0)));
        addVector(pts, "up", pos);
        // Zeros are spread over the points: point 0 has no mass and no radius, point 1 has no
        // density. Dividing by any of them unguarded would leave an infinity or a NaN.
        addFloat(pts, "mass", {0, 1, 2, 0.5f, 1, 1, 1});
        addFloat(pts, "density", {1, 0, 2, 1, 1e-3f, 1, 1});
        addFloat(pts, "pscale", {0, 0.5f, 1, 0.2f, 0.3f, 0.4f, 0.5f});
        const float q[4] = {0, 0, 0, 1};
        // Sixteen bytes are four floats. The default (0, 0, 0, 1) is the identity rotation, so
        // every point starts with a valid unit quaternion.
        pts->pointAttribs().append("orient", 16, GB_ATTRIB_FLOAT, q);
        // The vorticles sit exactly on the first three particles, so the distance between the two
        // is zero there. Among them are a zero radius, a negative magnitude and a zero axis.
        GU_Detail *vort = points(obj, "vort", {pos[0], pos[1], pos[2]});
        addFloat(vort, "pscale", {0, 0.5f, 2});
        addFloat(vort, "mag", {1, -3, 0});
        addVector(vort, "up", {UT_Vector3(0, 0, 1), UT_Vector3(0, 0, 0), UT_Vector3(1, 1, 0)});

        // An affector for the mask and the feedback.
        SIM_Object *aff = object();
        points(aff, "Geometry", {UT_Vector3(-0.5f, 0, 0), UT_Vector3(0.5f, 0, 0)});
        SIM_SDF *sdf = add<SIM_SDF>(aff->getNamedSubData("Geometry"), "Volume", "SIM_SDF");
        sdf->getOptions().setOptionI("mode", 3);
        SIM_Relationship *rel = myEngine->getSimulationObjects().newRelationship("rel", 0);
        // The relationship type matches the name given to GAS_BuildRelationshipMask in the table,
        // with obj as the affected side and aff as the affector.
        rel->createNamedSubData("Type", "SIM_RelationshipCollide", 0);
        rel->setGroup(obj);
        rel->setAffGroup(aff);
        // The test calls solveGas directly and never steps the engine, so the affector's solve
        // state has to be set by hand.
        myEngine->getSimulationObjects().setObjectSolveState(
            *aff, SIM_Object::SIM_SOLVESTATE_SOLVEDONCE);
        // Every voxel of the index field names the affector, so a lookup by index reaches an
        // object that exists.
        idx->getField()->fieldNC()->constant(aff->getObjectId());

        // The operators share one object and run in table order, so each works on what the earlier
        // ones wrote. Reordering the table changes the inputs of the later entries.
        for (const OpSpec &spec : specs)
        {
            SCOPED_TRACE(std::string(spec.type) + " seed " + std::to_string(seed));
            GAS_SubSolver *o = add<GAS_SubSolver>(obj, (std::string("Op") + spec.type).c_str(),
                                                  spec.type);
            ASSERT_NE(o, nullptr);
            for (const auto &str : spec.strings)
                o->getOptions().setOptionS(str.first, myRandom() % 8 ? str.second : "");
            for (const char *f : spec.floats)
                o->getOptions().setOptionF(f, floats[myRandom() % 8]);
            for (const char *t : spec.toggles)
                o->getOptions().setOptionB(t, myRandom() % 2 == 0);
            for (const char *i : spec.ints)
                o->getOptions().setOptionI(i, (int)(myRandom() % 3));
            // One step in five has zero length, which catches a division by the timestep.
            const double step = myRandom() % 5 == 0 ? 0.0 : 0.05;
            // The result is ignored on purpose: with random options an operator may refuse to run,
            // and only its effect on the data matters here.
            o->solveGas(*myEngine, obj, 0, step);
            if (nans)
                continue;
            EXPECT_TRUE(finite(s->getField()));
            EXPECT_TRUE(finite(d->getField()));
            for (int a = 0; a < 3; ++a)
                EXPECT_TRUE(finite(v->getField(a))) << a;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    EXPECT_TRUE(finite(m->getField(r, c))) << r << c;
            // The mask exists only once an operator has made it, so a null pointer here is no
            // failure.
            if (SIM_ScalarField *mask = static_cast<SIM_ScalarField *>(
                    SIM_Data::castPointerToType(obj->getNamedSubData("mask"), "SIM_ScalarField")))
            {
                EXPECT_TRUE(finite(mask->getField()));
            }
            EXPECT_TRUE(finite(pts));
        }
    }
}
} // namespace
