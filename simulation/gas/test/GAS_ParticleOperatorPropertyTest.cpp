// Random particle sets (short attributes, non-finite positions, odd radii)
// and random fields through every particle operator: nothing crashes,
// nothing is written past a short attribute, and a rerun of the same set
// gives the same bits.

#include "GasTestUtil.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "SIM_MatrixField.h"

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// Each random choice draws from one generator that scene() reseeds, so a seed fixes the fields,
// the particles, the operator options and even the operator names. scene() builds them on a fresh
// engine, runs the operators one after another on the same object, so each meets what the earlier
// ones left behind, and flattens the result into a list of words. The test runs each seed twice
// and compares the two lists.
class GAS_ParticleOperatorPropertyTest : public GasTest
{
protected:
    void randomize(SIM_RawField *f, bool nans) { randomizeField(f, nans, myRandom); }
    UT_Vector3 randomSize()
    {
        const float choices[] = {0.5f, 1, 2};
        // One call in six gives a box of no extent, so operators also meet fields with zero-sized
        // voxels.
        if (myRandom() % 6 == 0)
            return UT_Vector3(0, 0, 0);
        return UT_Vector3(choices[myRandom() % 3], choices[myRandom() % 3],
                          choices[myRandom() % 3]);
    }
    UT_Vector3 randomDiv()
    {
        // The added 1 keeps each axis at one voxel or more: up to 4 in x and y, up to 3 in z.
        return UT_Vector3(1 + myRandom() % 4, 1 + myRandom() % 4, 1 + myRandom() % 3);
    }
    static void append(std::vector<uint32> &out, float f)
    {
        // Values are kept as bit patterns because a NaN compares unequal to itself as a float; as
        // bits, two identical NaNs match, while 0 and -0 count as different.
        uint32 bits;
        std::memcpy(&bits, &f, sizeof bits);
        out.push_back(bits);
    }
    static void append(std::vector<uint32> &out, const SIM_RawField *f)
    {
        const UT_VoxelArrayF &a = *f->field();
        for (int z = 0; z < a.getZRes(); ++z)
            for (int y = 0; y < a.getYRes(); ++y)
                for (int x = 0; x < a.getXRes(); ++x)
                    append(out, a(x, y, z));
    }
    static void append(std::vector<uint32> &out, const GU_Detail *gdp)
    {
        // The point count goes first, so two sets of different length differ even before their
        // positions do.
        out.push_back((uint32)gdp->points().entries());
        GU_Detail *g = const_cast<GU_Detail *>(gdp);
        for (int i = 0; i < gdp->points().entries(); ++i)
        {
            const UT_Vector4 &p = gdp->points()(i)->getPos();
            for (int c = 0; c < 3; ++c)
                append(out, p(c));
            for (const char *name : {"v", "temp", "pscale", "Cd", "guard"})
            {
                // The loop runs to the handle's own entry count: a "v" made as one float adds one
                // word per point, one made as a vector adds three.
                GEO_AttributeHandle h = g->getPointAttribute(name);
                h.setElement(gdp->points()(i));
                for (int c = 0; c < h.entries(); ++c)
                    append(out, h.getF(c));
            }
        }
    }
    // One random scene through every operator; the fingerprint of all the
    // fields and particles afterwards.
    std::vector<uint32> scene(unsigned seed)
    {
        // Reseeding comes before the first draw, otherwise the second run of a seed would continue
        // the stream and build another scene.
        myRandom.seed(seed);
        // Seeds 4, 8 and so on up to 40 ask for non-finite field values, ten of the forty.
        const bool nans = seed % 4 == 0;
        // The fixture's engine is replaced, so no object or field of the previous scene carries
        // over into the rerun.
        delete myEngine;
        myEngine = new SIM_Engine(nullptr);
        SIM_Object *obj = object();
        const UT_Vector3 div = randomDiv(), size = randomSize();
        SIM_ScalarField *s = scalar(obj, "s", div, size);
        // In one scene of three "d" draws its own resolution, and further down "v" draws its own
        // size in one of four, so operators have to cope with grids that do not line up.
        SIM_ScalarField *d = scalar(obj, "d", myRandom() % 3 ? div : randomDiv(), size);
        SIM_VectorField *v = vector(obj, "v", div, myRandom() % 4 ? size : randomSize(),
                                    myRandom() % 2 == 0);
        SIM_MatrixField *m = add<SIM_MatrixField>(obj, "m", "SIM_MatrixField");
        m->getOptions().setOptionI("uniformvoxels", 0);
        m->getOptions().setOptionV3("div", myRandom() % 3 ? div : randomDiv());
        m->getOptions().setOptionV3("size", size);
        randomize(s->getField(), nans);
        randomize(d->getField(), nans);
        for (int a = 0; a < 3; ++a)
            randomize(v->getField(a), nans);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                randomize(m->getField(r, c), nans);

        std::uniform_real_distribution<float> coord(-1.2f, 1.2f);
        std::vector<UT_Vector3> pos;
        // Zero to eight ordinary points. With the two non-finite ones and the duplicate below, a
        // set holds between 0 and 11 points.
        const int n = (int)(myRandom() % 9);
        for (int i = 0; i < n; ++i)
            pos.emplace_back(coord(myRandom), coord(myRandom), coord(myRandom));
        if (myRandom() % 3 == 0)
            pos.emplace_back(std::numeric_limits<float>::infinity(), 0, 0);
        if (myRandom() % 3 == 0)
            pos.emplace_back(0, std::numeric_limits<float>::quiet_NaN(), 0);
        // The duplicate gives two particles at distance zero. When no ordinary point was drawn,
        // pos[0] is the infinite or NaN one and that is doubled instead.
        if (!pos.empty() && myRandom() % 2)
            pos.push_back(pos[0]);
        GU_Detail *pts = points(obj, "pts", pos);
        // "v" and "Cd" are short by chance; "guard" follows them.
        const float radii[] = {0, 0.1f, 0.3f, -0.2f, 1, 0.05f};
        // These arrays follow pos.size(), not n, since the extra points need values too.
        std::vector<float> ones(pos.size(), 1), pscale, temp;
        for (size_t i = 0; i < pos.size(); ++i)
        {
            pscale.push_back(radii[myRandom() % 6]);
            temp.push_back(coord(myRandom));
        }
        // Half the scenes make "v" a single float instead of a vector, so an operator that assumes
        // three components would run past its end.
        if (myRandom() % 2)
            addFloat(pts, "v", temp);
        else
            addVector(pts, "v", std::vector<UT_Vector3>(pos.size(), UT_Vector3(1, -1, 0.5f)));
        if (myRandom() % 2)
            addFloat(pts, "Cd", ones);
        else
            addVector(pts, "Cd", std::vector<UT_Vector3>(pos.size(), UT_Vector3(0, 1, 0)));
        addFloat(pts, "temp", temp);
        if (myRandom() % 4)
            addFloat(pts, "pscale", pscale);
        addFloat(pts, "guard", std::vector<float>(pos.size(), 42));

        // 1000 stands last on purpose of the indexing: "% 8" can pick it, while "% 7", used for
        // particle sizes, marker radii, goaliso and tol, leaves it out. Keep it last when adding
        // values.
        const double floats[] = {0, 1, -1, 0.5, 1e-3, 2, 0.25, 1000};
        // Returning the pointer is fine after the temporary vector is gone, because the names
        // passed in are string literals.
        auto pick = [&](const std::vector<const char *> &names) {
            return names[myRandom() % names.size()];
        };
        // The type is part of the name, so two operators of different type cannot clash, and the
        // number comes from the seeded stream, so a rerun uses the same names.
        auto op = [&](const char *type) {
            GAS_SubSolver *o = add<GAS_SubSolver>(
                obj, (std::string("Op") + type + std::to_string(myRandom() % 1000)).c_str(),
                type);
            EXPECT_NE(o, nullptr) << type;
            return o;
        };
        const double step = myRandom() % 5 == 0 ? 0.0 : 0.05;
        // Messages the operators print for odd input are swallowed. GoogleTest allows one stderr
        // capture at a time, so it has to be ended below before the next scene starts one.
        testing::internal::CaptureStderr();

        GAS_SubSolver *ptf = op("GAS_ParticleToField");
        // The choices cover one field, several in one string, and an empty name; "none" as the
        // attribute is one the scene never adds.
        ptf->getOptions().setOptionS("field", pick({"d", "v", "m", "d v m", "", "s"}));
        ptf->getOptions().setOptionS("geo", "pts");
        ptf->getOptions().setOptionS("attrib", pick({"v", "temp", "Cd", "none"}));
        ptf->getOptions().setOptionB("accumulate", myRandom() % 2 == 0);
        ptf->getOptions().setOptionB("extrapolate", myRandom() % 2 == 0);
        ptf->getOptions().setOptionB("usemaxextrapolate", myRandom() % 2 == 0);
        ptf->getOptions().setOptionI("maxextrapolate", (int)(myRandom() % 3));
        ptf->getOptions().setOptionF("bandwidth", floats[myRandom() % 8]);
        ptf->getOptions().setOptionF("threshold", floats[myRandom() % 8]);
        ptf->getOptions().setOptionI("calculationtype", (int)(myRandom() % 8));
        ptf->getOptions().setOptionI("dsttimescale", (int)(myRandom() % 4));
        ptf->getOptions().setOptionB("scalebyvolume", myRandom() % 2 == 0);
        ptf->solveGas(*myEngine, obj, 0, step);

        GAS_SubSolver *ftp = op("GAS_FieldToParticle");
        ftp->getOptions().setOptionS("field", pick({"d", "v", "m", "d v m", ""}));
        ftp->getOptions().setOptionS("geo", "pts");
        ftp->getOptions().setOptionS("attrib", pick({"v", "temp", "Cd", "none"}));
        ftp->getOptions().setOptionI("calculationtype", (int)(myRandom() % 8));
        ftp->getOptions().setOptionI("srctimescale", (int)(myRandom() % 4));
        ftp->getOptions().setOptionF("srcpremul", floats[myRandom() % 8]);
        ftp->solveGas(*myEngine, obj, 0, step);

        GAS_SubSolver *sdf = op("GAS_ParticleToSDF");
        sdf->getOptions().setOptionS("surface", "s");
        sdf->getOptions().setOptionS("geo", "pts");
        sdf->getOptions().setOptionF("bandwidth", floats[myRandom() % 8]);
        // The surface reaches the seeding steps in one of three states: after this solve, refilled
        // with random non-finite values, or, in scenes without them, as the earlier steps left it.
        if (myRandom() % 2)
            sdf->solveGas(*myEngine, obj, 0, step);
        else if (nans)
            randomize(s->getField(), true);

        GAS_SubSolver *seeder = op("GAS_SeedParticles");
        seeder->getOptions().setOptionS("surface", "s");
        seeder->getOptions().setOptionS("geo", "seeded");
        // The cast comes before the subtraction because the generator's result is unsigned; the
        // range is -1 to 2, so negative and zero counts are tried.
        seeder->getOptions().setOptionI("particlepervoxel", (int)(myRandom() % 4) - 1);
        seeder->getOptions().setOptionF("particlesize", floats[myRandom() % 7]);
        seeder->solveGas(*myEngine, obj, 0, step);

        GAS_SubSolver *marks = op("GAS_SeedMarkers");
        marks->getOptions().setOptionS("surface", "s");
        marks->getOptions().setOptionS("geo", "pts");
        for (const char *f : {"collision", "source", "sink"})
            marks->getOptions().setOptionS(f, myRandom() % 2 ? "d" : "");
        marks->getOptions().setOptionI("surfelpervoxel", (int)(myRandom() % 4) - 1);
        marks->getOptions().setOptionB("insidesurfels", myRandom() % 2 == 0);
        marks->getOptions().setOptionB("outsidesurfels", myRandom() % 2 == 0);
        // The two radii are drawn independently, so the minimum may exceed the maximum (2 and
        // 0.25, say) and either may be zero or negative.
        marks->getOptions().setOptionF("minrad", floats[myRandom() % 7]);
        marks->getOptions().setOptionF("maxrad", floats[myRandom() % 7]);
        marks->solveGas(*myEngine, obj, 0, step);

        GAS_SubSolver *fix = op("GAS_CorrectByMarkers");
        fix->getOptions().setOptionS("surface", "s");
        fix->getOptions().setOptionS("geo", "pts");
        fix->getOptions().setOptionF("threshold", floats[myRandom() % 8]);
        fix->solveGas(*myEngine, obj, 0, step);

        GAS_SubSolver *iso = op("GAS_ParticleMoveToIso");
        iso->getOptions().setOptionS("field", pick({"s", "d"}));
        // "seeded" is not created by this scene itself, so this step may name geometry that exists
        // only if the seeder made it.
        iso->getOptions().setOptionS("geo", pick({"pts", "seeded"}));
        iso->getOptions().setOptionI("rule", (int)(myRandom() % 3));
        iso->getOptions().setOptionF("goaliso", floats[myRandom() % 7]);
        iso->getOptions().setOptionF("tol", floats[myRandom() % 7]);
        iso->getOptions().setOptionB("usepscale", myRandom() % 2 == 0);
        iso->getOptions().setOptionB("deleteunmoveable", myRandom() % 2 == 0);
        iso->solveGas(*myEngine, obj, 0, step);
        testing::internal::GetCapturedStderr();

        std::vector<uint32> out;
        append(out, s->getField());
        append(out, d->getField());
        for (int a = 0; a < 3; ++a)
            append(out, v->getField(a));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                append(out, m->getField(r, c));
        for (const char *name : {"pts", "seeded"})
        {
            SIM_GeometryCopy *geo =
                static_cast<SIM_GeometryCopy *>(obj->getNamedSubData(name));
            if (!geo)
                continue;
            GU_DetailHandle gdh = geo->getGeometry();
            // A detail that was locked has to reach the unlock at the end of the loop body, so add
            // no early exit between the two.
            const GU_Detail *gdp = gdh.readLock();
            if (!gdp)
                continue;
            append(out, gdp);
            GEO_AttributeHandle guard = const_cast<GU_Detail *>(gdp)->getPointAttribute("guard");
            for (int i = 0; i < gdp->points().entries() && guard.isAttributeValid(); ++i)
            {
                guard.setElement(gdp->points()(i));
                // New markers and seeds take the default 0; old points keep 42.
                const float g = guard.getF();
                // EXPECT rather than ASSERT: ASSERT returns from the function without a value,
                // which does not compile here, and the unlock below must still run.
                EXPECT_TRUE(g == 42 || g == 0) << name << " point " << i << " guard " << g;
            }
            gdh.unlock(gdp);
        }
        return out;
    }
    // Adding, removing or reordering a draw changes everything drawn after it, so a seed then
    // stands for a different scene.
    std::mt19937 myRandom;
};

TEST_F(GAS_ParticleOperatorPropertyTest, RandomParticleSetsAreSafeAndRepeatable)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<uint32> first = scene(seed);
        const std::vector<uint32> again = scene(seed);
        // The comparison covers length and every word, and a mismatch does not stop the remaining
        // seeds; the trace names the seed that failed.
        EXPECT_EQ(first, again);
    }
}
} // namespace
