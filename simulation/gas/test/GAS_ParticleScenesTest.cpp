// The particle scenes through simhost: a dam break against the surge-front
// measurements of Martin and Moyce (1952), a resting layer and a column of
// grains settling into a heap.

#include "SimhostRun.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GEO_PrimSphere.h"
#include "UT_IStream.h"
#include "UT_Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theExamples = std::string(CORVANE_SOURCE_DIR) + "/examples/gas/";

using progtest::frameFile;

struct Particle
{
    UT_Vector3 x, v;
    float density, rest;
};

// The water particles of a frame: the points with a mass.
bool
loadParticles(const std::string &path, std::vector<Particle> &out)
{
    GU_Detail gdp;
    UT_IStream is(path.c_str());
    if (!gdp.load(is))
        return false;
    GEO_AttributeHandle m = gdp.getPointAttribute("mass"), v = gdp.getPointAttribute("v"),
                        d = gdp.getPointAttribute("density"),
                        r = gdp.getPointAttribute("restdensity");
    out.clear();
    for (int i = 0; i < (int)gdp.points().entries(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        m.setElement(pt);
        if (!(m.getF() > 0))
            continue;
        v.setElement(pt);
        d.setElement(pt);
        r.setElement(pt);
        const UT_Vector4 &p = pt->getPos();
        out.push_back({UT_Vector3(p.x(), p.y(), p.z()), v.getV3(), d.getF(), r.getF()});
    }
    return true;
}

progtest::Result
simulate(const std::vector<std::string> &args)
{
    return progtest::simulate(args, 1200000);
}

// The scenes take their gravity from the external-forces operator.
bool
haveGravity()
{
    const progtest::Result all = progtest::run({theProgram, "-t"});
    return all.out.find("GAS_ExternalForces") != std::string::npos;
}

// Checked builds run the measured scenes only a frame or two: simhost is
// some forty times slower there, so they walk the code for memory faults;
// the comparisons with the measurements belong to the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GAS_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GAS_CHECKED_BUILD 1
#endif
#endif
#ifdef GAS_CHECKED_BUILD
const int theDamFrames = 2, theRestFrames = 2, theHeapFrames = 2;
// The continuations are saved early, where the particles already touch the
// tank and the lowest grains the floor.
const int theDamSaveFrame = 3, theRestSaveFrame = 3, theHeapSaveFrame = 41;
#else
// The surge front is compared from T = 1 to 2.5 (frames 9 to 18), the layer
// is settled after a second and the collapse is over by 1.5 s.
const int theDamFrames = 18, theRestFrames = 21, theHeapFrames = 31;
const int theDamSaveFrame = 251, theRestSaveFrame = 251, theHeapSaveFrame = 501;
#endif
const int theContinued = 20;

// The scene in `dir` with its geometry files named by full path and each
// (from, to) text replaced; empty when a text is missing.
std::string
sceneVariant(const progtest::ScratchDir &dir, const std::string &name,
             const std::vector<std::pair<std::string, std::string>> &edits)
{
    std::string text = progtest::readFile(theExamples + name);
    const std::string file = "\"file\": \"";
    for (size_t at = text.find(file); at != std::string::npos; at = text.find(file, at + 1))
        text.insert(at + file.size(), theExamples);
    for (const auto &e : edits)
    {
        const size_t at = text.find(e.first);
        if (at == std::string::npos)
            return "";
        text.replace(at, e.first.size(), e.second);
    }
    const std::string path = dir.file("short-" + name);
    progtest::writeFile(path, text);
    return path;
}

// A run that goes on for `count` frames past frame `save` and is saved there
// (-b goes back to it from the cache), and a run continued from that state
// (-l) for `count` frames: the continued frames are, byte for byte, the
// frames of the run that went on. The scene's frames are short, so the
// continuation crosses many frame ends and the contacts in a few seconds.
void
expectContinuesByteForByte(const progtest::ScratchDir &dir, const std::string &scene, int save,
                           int count)
{
    ASSERT_FALSE(scene.empty());
    const std::string whole = dir.file("whole$F4.bgeo"), cont = dir.file("cont$F4.bgeo"),
                      state = dir.file("save.simstate");
    const progtest::Result w = simulate({theProgram, "-f", "1", std::to_string(save + count), "-b",
                                         std::to_string(save), "-s", state, "-g", whole, scene});
    ASSERT_EQ(w.status, 0) << w.err;
    // The loaded state is frame 1 of the continued run.
    const progtest::Result c = simulate(
        {theProgram, "-f", "1", std::to_string(count + 1), "-l", state, "-g", cont, scene});
    ASSERT_EQ(c.status, 0) << c.err;
    for (int k = 1; k <= count; ++k)
    {
        const std::string on = progtest::readFile(frameFile(whole, save + k));
        ASSERT_FALSE(on.empty()) << save + k;
        EXPECT_TRUE(on == progtest::readFile(frameFile(cont, k + 1)))
            << "frame " << save + k << ", " << k << " past the load";
    }
}

bool
insideBox(const Particle &p, const UT_Vector3 &hi)
{
    const float tol = 1e-4f;
    for (int a = 0; a < 3; ++a)
        if (!(p.x[a] >= -tol && p.x[a] <= hi[a] + tol))
            return false;
    return true;
}

// Surge front Z = x / a against T = t sqrt(2 g / a), n^2 = 2 (Martin and
// Moyce 1952, Phil. Trans. R. Soc. A 244, 312-324).
const double theMartinMoyce[][2] = {{0.41, 1.11}, {0.84, 1.22}, {1.19, 1.44}, {1.43, 1.67},
                                    {1.63, 1.89}, {1.83, 2.11}, {1.98, 2.33}, {2.20, 2.56},
                                    {2.32, 2.78}, {2.51, 3.00}, {2.65, 3.22}, {2.83, 3.44}};

double
martinMoyce(double T)
{
    const size_t n = sizeof(theMartinMoyce) / sizeof(theMartinMoyce[0]);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const double *a = theMartinMoyce[i], *b = theMartinMoyce[i + 1];
        if (T >= a[0] && T <= b[0])
            return a[1] + (b[1] - a[1]) * (T - a[0]) / (b[0] - a[0]);
    }
    return -1;
}

TEST(GasParticleScenes, SimhostListsTheParticleTypes)
{
    progtest::Result all = progtest::run({theProgram, "-t"});
    ASSERT_EQ(all.status, 0) << all.err;
    for (const char *row : {"GAS_Integrator", "GAS Integrator", "GAS_SPHDensity", "GAS_SPHForces",
                            "GAS_ParticlePressure", "GAS_ParticleForces"})
        EXPECT_NE(all.out.find(row), std::string::npos) << row;
    progtest::Result one = progtest::run({theProgram, "-t", "GAS_Integrator"});
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("integratetype"), std::string::npos) << one.out;
}

// The parameter tables of the integrator and the SPH, pressure and grain types as
// simhost -t TYPE lists them: key, kind, default and label of each row, in
// template order, with the integrator's menus and ranges.
std::string
squeezed(const std::string &s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    return out;
}

void
expectRows(const std::string &type, const std::string &head,
           const std::vector<std::string> &rows)
{
    const progtest::Result r = progtest::run({theProgram, "-t", type});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = squeezed(r.out);
    EXPECT_EQ(out.find(head), 0u) << out;
    size_t at = 0;
    for (const std::string &row : rows)
    {
        const size_t found = out.find(row, at);
        EXPECT_NE(found, std::string::npos) << type << ": " << row << " after " << at << "\n"
                                            << out;
        if (found != std::string::npos)
            at = found + row.size();
    }
}

TEST(GasParticleScenes, ParameterTablesAsListed)
{
    expectRows("GAS_Integrator", "GAS_Integrator: GAS Integrator, data name Integrator",
               {"primarysolver integer 0 \"Primary Solver\"", "geo string \"\" \"Geometry\"",
                "integratetype integer 0 \"Simulation Method\"", "0 euler \"Euler\"",
                "1 midpoint \"Midpoint\"", "2 rungekutta \"Runge-Kutta\"",
                "3 rungekuttafehlberg \"Runge-Kutta-Fehlberg\"",
                "4 rungekutta21 \"Runge-Kutta 2(1)\"", "5 rungekutta32 \"Runge-Kutta 3(2)\"",
                "errortolerance float 1 \"Error Tolerance\"",
                "range from 0 (held) to 2 (slider)",
                "repetitiontolerance float 1 \"Substep Repetition Tolerance\"",
                "range from 0 (held) to 1 (held)", "minsubstep float 0 \"Minimum Substep\"",
                "range from 0 (held) to 1 (slider)", "maxsubstep float 0 \"Maximum Substep\"",
                "range from 0 (held) to 1 (slider)", "scaletype integer 0 \"Scale Forces By\"",
                "0 mass \"Mass\"", "1 density \"Density\"",
                "docollision toggle true \"Enable Collision Detection\"",
                "doincremental toggle false \"Apply Forces Incrementally\"",
                "integrateorientation toggle false \"Integrate Orientation\""});
    expectRows("GAS_SPHDensity", "GAS_SPHDensity: Gas SPH Density, data name SPH Density",
               {"geo string \"\" \"Geometry\""});
    expectRows("GAS_SPHForces", "GAS_SPHForces: Gas SPH Forces, data name SPH Forces",
               {"geo string \"\" \"Geometry\"", "dopressure toggle true \"Enable Pressure Force\"",
                "doviscosity toggle true \"Enable Viscosity Force\"",
                "dotension toggle false \"Enable Surface Tension Force\"",
                "gasconstant float 1 \"Gas Constant\"",
                "computev toggle true \"Compute New Velocity\""});
    expectRows("GAS_ParticlePressure",
               "GAS_ParticlePressure: Gas Particle Pressure, data name Particle Pressure",
               {"geo string \"\" \"Geometry\"", "dopressure toggle true \"Enable Pressure Force\"",
                "gasconstant float 1 \"Gas Constant\"",
                "repulsionstrength float 15 \"Repulsion Strength\"",
                "computev toggle true \"Compute New Velocity\""});
    expectRows("GAS_ParticleForces",
               "GAS_ParticleForces: Gas Particle Forces, data name Particle Forces",
               {"geo string \"\" \"Geometry\"", "dopressure toggle true \"Enable Pressure Force\"",
                "repulsionstrength float 1e+07 \"Repulsion Strength\"",
                "computev toggle true \"Compute New Velocity\"",
                "docollision toggle true \"Do Collisions\""});
}

TEST(GasParticleScenes, DamBreakSurgeFrontFollowsMartinAndMoyceAndContinuesFromAState)
{
    if (!haveGravity())
        GTEST_SKIP() << "simhost -t lists no GAS_ExternalForces";
    progtest::ScratchDir dir;
    const std::string out = dir.file("dam$F4.bgeo");
    const progtest::Result r =
        simulate({theProgram, "-f", "1", std::to_string(theDamFrames), "-g", out,
                  theExamples + "dambreak.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const double a = 0.1, g = 9.80665, dt = 0.01;
    int compared = 0;
    for (int frame = 2; frame <= theDamFrames; ++frame)
    {
        std::vector<Particle> ps;
        ASSERT_TRUE(loadParticles(frameFile(out, frame), ps)) << frame;
        ASSERT_EQ(ps.size(), 1800u);
        std::vector<float> xs;
        for (const Particle &p : ps)
        {
            EXPECT_TRUE(insideBox(p, UT_Vector3(0.4f, 0.3f, 0.09f))) << frame << " " << p.x;
            EXPECT_TRUE(std::isfinite(p.v.x()) && std::isfinite(p.density));
            xs.push_back(p.x.x());
        }
        // The front: the third particle from the lead, so a lone drop does
        // not count.
        std::sort(xs.begin(), xs.end());
        const double Z = (xs[xs.size() - 3] + 0.5 * 0.01) / a;
        const double T = (frame - 1) * dt * std::sqrt(2 * g / a);
        if (T < 1 || T > 2.5)
            continue;
        const double expect = martinMoyce(T);
        EXPECT_NEAR(Z, expect, 0.25 * expect) << "T " << T;
        ++compared;
    }
    // T from 1 to 2.5: frames 9 to 18.
    EXPECT_GE(compared, theDamFrames >= 18 ? 10 : 0);
    // Frames of 0.4 ms with the scene's substep bounds (0.1 to 0.4 ms),
    // saved while the surge runs along the floor (at 0.1 s).
    expectContinuesByteForByte(dir,
                               sceneVariant(dir, "dambreak.json",
                                            {{"\"timestep\": 0.01", "\"timestep\": 0.0004"},
                                             {"\"minimumsubsteps\": 25, \"substeps\": 100",
                                              "\"minimumsubsteps\": 1, \"substeps\": 4"}}),
                               theDamSaveFrame, theContinued);
}

TEST(GasParticleScenes, RestingLayerStaysAtRestAndContinuesFromAState)
{
    if (!haveGravity())
        GTEST_SKIP() << "simhost -t lists no GAS_ExternalForces";
    progtest::ScratchDir dir;
    const std::string scene = theExamples + "rest.json";
    const std::string whole = dir.file("rest$F4.bgeo");
    const progtest::Result r =
        simulate({theProgram, "-f", "1", std::to_string(theRestFrames), "-g", whole, scene});
    ASSERT_EQ(r.status, 0) << r.err;
    const float h = 0.04f;
    for (int frame = 2; frame <= theRestFrames; ++frame)
    {
        std::vector<Particle> ps;
        ASSERT_TRUE(loadParticles(frameFile(whole, frame), ps)) << frame;
        ASSERT_EQ(ps.size(), 300u);
        float top = -1;
        for (const Particle &p : ps)
        {
            EXPECT_TRUE(insideBox(p, UT_Vector3(0.2f, 0.3f, 0.12f))) << frame << " " << p.x;
            top = std::max(top, p.x.y());
        }
        // The bulk: below the surface layer.
        double density = 0, rest = 0;
        int n = 0;
        for (const Particle &p : ps)
            if (p.x.y() < top - h)
            {
                density += p.density;
                rest += p.rest;
                ++n;
            }
        ASSERT_GT(n, 100);
        EXPECT_NEAR(density / rest, 1, 0.03) << "frame " << frame;
        // Settled after a second.
        if (frame == 21)
        {
            for (const Particle &p : ps)
                EXPECT_LT(p.v.length(), 0.05f);
        }
    }

    // Frames of 1 ms with the scene's substeps of 0.5 ms, saved at 0.25 s.
    expectContinuesByteForByte(dir,
                               sceneVariant(dir, "rest.json",
                                            {{"\"timestep\": 0.05", "\"timestep\": 0.001"},
                                             {"\"minimumsubsteps\": 100, \"substeps\": 100",
                                              "\"minimumsubsteps\": 2, \"substeps\": 2"}}),
                               theRestSaveFrame, theContinued);
}
struct Grain
{
    UT_Vector3 x, v, w;
    UT_Quaternion q;
    float pscale;
};

// The grains of a frame: the points with a size.
bool
loadGrains(const std::string &path, std::vector<Grain> &out)
{
    GU_Detail gdp;
    UT_IStream is(path.c_str());
    if (!gdp.load(is))
        return false;
    GEO_AttributeHandle ps = gdp.getPointAttribute("pscale"), v = gdp.getPointAttribute("v"),
                        w = gdp.getPointAttribute("w"), q = gdp.getPointAttribute("orient");
    out.clear();
    for (int i = 0; i < (int)gdp.points().entries(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        ps.setElement(pt);
        if (!(ps.getF() > 0))
            continue;
        v.setElement(pt);
        w.setElement(pt);
        q.setElement(pt);
        const UT_Vector4 &p = pt->getPos();
        out.push_back(
            {UT_Vector3(p.x(), p.y(), p.z()), v.getV3(), w.getV3(), q.getQ(), ps.getF()});
    }
    return true;
}

// The sphere centres and radii of the grain shape, in units of pscale.
bool
loadShape(std::vector<UT_Vector3> &centres, std::vector<float> &radii)
{
    GU_Detail gdp;
    UT_IStream is((theExamples + "tetra.geo").c_str());
    if (!gdp.load(is))
        return false;
    for (int i = 0; i < (int)gdp.primitives().entries(); ++i)
    {
        const GEO_Primitive *prim = gdp.primitives()(i);
        const UT_Vector4 &p = prim->getVertex(0).getPt()->getPos();
        centres.push_back(UT_Vector3(p.x(), p.y(), p.z()));
        radii.push_back(std::cbrt(static_cast<const GEO_PrimSphere *>(prim)->getTransform().determinant()));
    }
    return !centres.empty();
}

// The slope of the heap's flank in degrees: the top of the heap in rings of
// one grain's width around its axis, and a straight line fitted through the
// rings from the highest outwards whose top lies between a quarter and four
// fifths of the highest.
double
heapSlope(const std::vector<Grain> &grains, float width)
{
    double cx = 0, cz = 0;
    for (const Grain &g : grains)
    {
        cx += g.x.x();
        cz += g.x.z();
    }
    cx /= grains.size();
    cz /= grains.size();
    std::vector<double> top(64, -1);
    for (const Grain &g : grains)
    {
        const double r = std::hypot(g.x.x() - cx, g.x.z() - cz);
        const size_t ring = (size_t)(r / width);
        if (ring < top.size())
            top[ring] = std::max(top[ring], (double)g.x.y());
    }
    // The flank falls away from the summit: rings inside the highest (a
    // dip where the column stood) are not part of it.
    const size_t summit = (size_t)(std::max_element(top.begin(), top.end()) - top.begin());
    const double high = top[summit];
    double n = 0, sr = 0, sy = 0, srr = 0, sry = 0;
    for (size_t i = summit; i < top.size(); ++i)
        if (top[i] >= 0.25 * high && top[i] <= 0.8 * high)
        {
            const double r = (i + 0.5) * width;
            n += 1;
            sr += r;
            sy += top[i];
            srr += r * r;
            sry += r * top[i];
        }
    if (n < 3)
        return -1;
    const double b = (n * sry - sr * sy) / (n * srr - sr * sr);
    return std::atan(-b) * 180 / M_PI;
}

// A tall column of 500 four-sphere grains (0.105 m wide, 0.42 m tall)
// collapses on a floor into a heap. Columns of sand of this aspect (8)
// leave H / R0 = 0.88 a^(1/6) and a run-out R / R0 = 1 + 1.6 a^(1/2)
// (Lajeunesse et al. 2004): 0.065 m high, 0.29 m out, a mean flank of
// atan(H / R) = 12.6 degrees. LIGGGHTS' spheres of the grains' outer size,
// mass and stiffness on the same centres (bench/peer_collapse.in) leave
// 0.061-0.064 m, 0.30 m out, 11.7 degrees under Coulomb and rolling
// friction (0.3), and spread into one layer rolling off a 3 m floor
// without it; spheres of the grains' own volume (radius 0.007) leave
// 0.038-0.040 m. On the grains' own shape, rigid clumps of their four
// spheres started as ours (bench/peer_collapse_clumps.in, Coulomb friction
// only) leave 0.049-0.053 m, 0.25-0.27 m out (95 %), over three draws of
// the grains' turns: the heap stands at least that high, and it rests:
// LIGGGHTS' resting grains move at 1e-4 m/s (median).
TEST(GasParticleScenes, GrainColumnCollapsesIntoAHeapAndContinuesFromAState)
{
    if (!haveGravity())
        GTEST_SKIP() << "simhost -t lists no GAS_ExternalForces";
    std::vector<UT_Vector3> centres;
    std::vector<float> radii;
    ASSERT_TRUE(loadShape(centres, radii));
    progtest::ScratchDir dir;
    const std::string scene = theExamples + "collapse.json";
    const std::string whole = dir.file("heap$F4.bgeo");
    const progtest::Result r =
        simulate({theProgram, "-f", "1", std::to_string(theHeapFrames), "-g", whole, scene});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Grain> grains;
    float top = 0;
    for (int frame = 1; frame <= theHeapFrames; ++frame)
    {
        ASSERT_TRUE(loadGrains(frameFile(whole, frame), grains)) << frame;
        ASSERT_EQ(grains.size(), 500u);
        // No sphere of any grain sinks into the floor by half its radius,
        // and no grain leaves the floor (a square 6 m wide).
        top = 0;
        for (const Grain &g : grains)
        {
            EXPECT_TRUE(std::fabs(g.x.x()) < 3 && std::fabs(g.x.z()) < 3) << frame << " " << g.x;
            for (size_t s = 0; s < centres.size(); ++s)
            {
                const UT_Vector3 c = g.x + g.q.rotate(centres[s] * g.pscale);
                ASSERT_TRUE(std::isfinite(c.y()) && std::isfinite(g.v.y()));
                EXPECT_GT(c.y(), 0.5f * radii[s] * g.pscale) << "frame " << frame << " " << g.x;
                top = std::max(top, c.y() + radii[s] * g.pscale);
            }
        }
    }
    std::vector<float> speeds, runout;
    for (const Grain &g : grains)
    {
        speeds.push_back(g.v.length());
        runout.push_back(std::hypot(g.x.x(), g.x.z()));
    }
    std::sort(speeds.begin(), speeds.end());
    std::sort(runout.begin(), runout.end());
    const double slope = heapSlope(grains, 0.021f);
    const float reach = runout[runout.size() * 95 / 100];
    const double flank = std::atan(top / reach) * 180 / M_PI;
    std::cout << "heap height " << top << " m, flank " << flank << " degrees (height / run-out; "
              << slope << " along the rings), run-out " << reach << " m (95 %), "
              << runout.back() << " m (all), median speed " << speeds[speeds.size() / 2]
              << " m/s\n";
#ifndef GAS_CHECKED_BUILD
    EXPECT_LT(speeds[speeds.size() / 2], 2e-4f);
    EXPECT_GE(top, 0.048f);
    EXPECT_GT(flank, 10);
    EXPECT_LT(flank, 35);
#else
    (void)flank;
#endif
    // Frames of 0.5 ms with the scene's substeps of 0.1 ms, saved while the
    // column falls (at 0.25 s).
    expectContinuesByteForByte(dir,
                               sceneVariant(dir, "collapse.json",
                                            {{"\"timestep\": 0.05", "\"timestep\": 0.0005"},
                                             {"\"minimumsubsteps\": 500, \"substeps\": 500",
                                              "\"minimumsubsteps\": 5, \"substeps\": 5"}}),
                               theHeapSaveFrame, theContinued);
}

// One grain on the floor with gravity tilted by theta (the floor is then a
// slope falling along +x), friction capped at the normal force (mu = 1),
// for 1 s. A ball (I = 0.4 m r^2) rolls without slipping while mu >= 2/7
// tan theta, at a = 5/7 g sin theta with w r = v; beyond that it slips at
// a = g (sin theta - mu cos theta) and spins up at 5 mu g cos theta / (2 r).
// A dumbbell lying along the fall line cannot roll: it holds while
// tan theta <= mu and slides at g (sin theta - mu cos theta) beyond.
TEST(GasParticleScenes, GrainOnASlopeRollsSlipsHoldsAndSlidesAsInClosedForm)
{
    if (!haveGravity())
        GTEST_SKIP() << "simhost -t lists no GAS_ExternalForces";
    const double g = 9.80665, pi = 3.14159265358979323846;
    enum Kind
    {
        ROLLS,
        SLIPS,
        HOLDS,
        SLIDES
    };
    struct Case
    {
        const char *name;
        double theta;
        bool dumbbell;
        Kind kind;
    } cases[] = {{"roll", 30, false, ROLLS},
                 {"slip", 80, false, SLIPS},
                 {"hold", 30, true, HOLDS},
                 {"slide", 55, true, SLIDES}};
    progtest::ScratchDir dir;
    // Two spheres of the grain's size, four radii apart.
    progtest::writeFile(dir.file("dumbbell.geo"),
                        "CorvaneGeometry 2 ascii\ncounts 2 2\nattributes point 0\n"
                        "attributes vertex 0\nattributes primitive 0\nattributes detail 0\n"
                        "detail\npoints\n-2 0 0 1\n2 0 0 1\nprimitives\n"
                        "8192 0 1 1 0 0 0 1 0 0 0 1\n0\n8192 0 1 1 0 0 0 1 0 0 0 1\n1\n"
                        "pointgroups 0\nprimitivegroups 0\nend\n");
#ifdef GAS_CHECKED_BUILD
    const int frames = 2;
#else
    const int frames = 21;
#endif
    for (const Case &c : cases)
    {
        const std::string name = c.name;
        std::string geo = "CorvaneGeometry 2 ascii\ncounts 1 1\nattributes point ";
        geo += c.dumbbell ? "9\n" : "8\n";
        geo += "\"v\" 5 12 0 0 0 0\n\"w\" 5 12 0 0 0 0\n\"force\" 5 12 0 0 0 0\n"
               "\"torque\" 5 12 0 0 0 0\n\"orient\" 0 16 0 0 0 0 1\n\"pscale\" 0 4 0 0\n"
               "\"density\" 0 4 0 0\n\"mass\" 0 4 0 0\n";
        if (c.dumbbell)
            geo += "\"instance\" 4 4 0 -1 1 \"dumbbell\"\n";
        // Resting on the floor at -2.5 m, 0.003 kg.
        geo += "attributes vertex 0\nattributes primitive 0\nattributes detail 0\ndetail\n"
               "points\n-2.5 0.00999 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0.01 0.003 0.003";
        geo += c.dumbbell ? " 0\n" : "\n";
        geo += "primitives\n32768 0 1\n0\npointgroups 0\nprimitivegroups 0\nend\n";
        progtest::writeFile(dir.file(name + ".geo"), geo);
        const double t = c.theta * pi / 180, sn = std::sin(t), cs = std::cos(t);
        std::string scene = progtest::readFile(theExamples + "collapse.json");
        const std::vector<std::pair<std::string, std::string>> edits = {
            {"[1, 61]", "[1, " + std::to_string(frames) + "]"},
            {"\"collapse.geo\"", "\"" + dir.file(name + ".geo") + "\""},
            {"\"path\": \"clump\", \"file\": \"tetra.geo\"",
             "\"path\": \"dumbbell\", \"file\": \"" + dir.file("dumbbell.geo") + "\""},
            {"{\"type\": \"SIM_ForceGravity\"}",
             "{\"type\": \"SIM_ForceGravity\", \"options\": {\"force\": [" +
                 std::to_string(g * sn) + ", " + std::to_string(-g * cs) + ", 0]}}"},
            {"\"floor.geo\"", "\"" + theExamples + "floor.geo\""}};
        for (const auto &e : edits)
        {
            const size_t at = scene.find(e.first);
            ASSERT_NE(at, std::string::npos) << e.first;
            scene.replace(at, e.first.size(), e.second);
        }
        progtest::writeFile(dir.file(name + ".json"), scene);
        const std::string out = dir.file(name + "$F4.bgeo");
        const progtest::Result run =
            simulate({theProgram, "-g", out, dir.file(name + ".json")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<Grain> half, end;
        ASSERT_TRUE(loadGrains(frameFile(out, (frames + 1) / 2), half));
        ASSERT_TRUE(loadGrains(frameFile(out, frames), end));
        ASSERT_EQ(end.size(), 1u);
        const Grain &e = end[0];
        EXPECT_TRUE(std::isfinite(e.x.x()) && std::isfinite(e.w.z())) << name;
#ifndef GAS_CHECKED_BUILD
        // At 1 s the travel is a / 2 and the speed a; the ball's radius.
        const double r = 0.01;
        const double a = c.kind == ROLLS ? 5.0 / 7.0 * g * sn : g * (sn - cs);
        const double travel = e.x.x() + 2.5;
        if (c.kind == HOLDS)
        {
            // Set down, it moves only while its contacts take the load.
            EXPECT_LT(std::fabs(e.x.x() - half[0].x.x()), 1e-5) << name;
            EXPECT_LT(std::fabs(travel), 1e-4) << name;
            EXPECT_LT(e.v.length(), 1e-4) << name;
            continue;
        }
        EXPECT_NEAR(travel, a / 2, 0.01 * a / 2) << name;
        EXPECT_NEAR(e.v.x(), a, 0.01 * a) << name;
        // The spin: rolling, w r = v (about -z for travel along +x);
        // slipping, 5 g cos theta / (2 r) in 1 s; a sliding dumbbell none.
        const double spin = c.kind == ROLLS   ? -a / r
                            : c.kind == SLIPS ? -5 * g * cs / (2 * r)
                                              : 0;
        EXPECT_NEAR(e.w.z(), spin, 0.01 * std::fabs(a / r)) << name;
#else
        (void)half;
#endif
    }
}
} // namespace
