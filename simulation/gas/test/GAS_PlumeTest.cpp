// The plume scene through simhost: a heater's mask becomes heat and a
// first-step density blob, which buoyancy, diffusion, advection, the box
// boundaries and the projection carry upwards.

#include "SimhostRun.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_PrimVolume.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "UT_IStream.h"
#include "UT_String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theDir = std::string(CORVANE_SOURCE_DIR) + "/examples/gas/";
const std::string theScene = theDir + "plume.json";
const std::string theWindScene = theDir + "plume_wind.json";

using progtest::frameFile;

// The volumes of one frame by name.
struct Frame
{
    GU_Detail gdp;
    std::map<std::string, const GEO_PrimVolume *> volumes;

    bool load(const std::string &path)
    {
        UT_IStream is(path.c_str());
        if (!gdp.load(is))
            return false;
        GEO_AttributeHandle name = gdp.getPrimAttribute("name");
        for (int i = 0; i < (int)gdp.primitives().entries(); ++i)
        {
            if (gdp.primitives()(i)->getPrimitiveId() != GEOPRIMVOLUME)
                continue;
            name.setElement(gdp.primitives()(i));
            UT_String text;
            if (name.getString(text))
                volumes[text.buffer()] = static_cast<const GEO_PrimVolume *>(gdp.primitives()(i));
        }
        return true;
    }
    const GEO_PrimVolume &operator[](const char *n) const { return *volumes.at(n); }
};

// A whole run of the scene, which under the sanitizers takes longer than
// the usual program wait.
progtest::Result
simulate(const std::vector<std::string> &args)
{
    return progtest::simulate(args, 600000);
}

struct Stats
{
    double total = 0, max = -1e30, min = 1e30, xcentroid = 0, ycentroid = 0;
    bool finite = true;
};

Stats
stats(const GEO_PrimVolume &v)
{
    Stats s;
    int nx, ny, nz;
    v.getRes(nx, ny, nz);
    double weighted = 0, xweighted = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                const double d = v.getVoxel(x, y, z);
                s.finite = s.finite && std::isfinite(d);
                s.total += d;
                weighted += d * (y + 0.5);
                xweighted += d * (x + 0.5);
                s.max = std::max(s.max, d);
                s.min = std::min(s.min, d);
            }
    s.ycentroid = weighted / s.total;
    s.xcentroid = xweighted / s.total;
    return s;
}

TEST(GasPlume, SimhostListsTheGasTypes)
{
    progtest::Result all = progtest::run({theProgram, "-t"});
    ASSERT_EQ(all.status, 0) << all.err;
    // Columns are as wide as their longest entry; compare the cells.
    const std::string cells = progtest::typeCells(all.out);
    const char *const lines[] = {
        "GAS_Advect|Gas Advect|Advect\n",
        "GAS_BuildCollisionMask|Gas BuildCollisionMask|BuildCollisionMask\n",
        "GAS_Buoyancy|Gas Buoyancy|Buoyancy\n",
        "GAS_Calculate|Gas Calculate|Calculate\n",
        "GAS_Diffuse|Gas Diffuse|Diffuse\n",
        "GAS_EnforceBoundary|Gas Enforce Boundary|EnforceBoundary\n",
        "GAS_ProjectNonDivergent|Gas ProjectNonDivergent|ProjectNonDivergent\n",
        "GAS_Solver|Gas Solver|Solver\n",
        "GAS_SubStep|Gas SubStep|SubStep\n",
        "GAS_BuildRelationshipMask|Gas BuildRelationshipMask|BuildRelationshipMask\n",
        "GAS_ExternalForces|Gas External Forces|ExternalForces\n",
        "GAS_Extrapolate|Gas Extrapolate|Extrapolate\n",
        "GAS_Feedback|Gas Feedback|Feedback\n",
        "GAS_ReinitializeSDF|Gas Reinitialize SDF|ReintializeSDF\n",
        "GAS_SandForces|Gas Sand Forces|SandForces\n",
        "GAS_StrainForces|Gas Strain Forces|StrainForces\n",
        "GAS_StrainIntegrate|Gas Strain Integrate|StrainIntegrate\n",
        "GAS_SurfaceTension|Gas Surface Tension|SurfaceTension\n",
        "GAS_VelocityStretch|Gas Velocity Stretch|VelocityStretch\n",
        "GAS_VorticleForces|Gas Vorticle Forces|VorticleForces\n",
        "GAS_CorrectByMarkers|Gas Correct By Markers|CorrectByMarkers\n",
        "GAS_FieldToParticle|Gas Field To Particle|FieldToParticle\n",
        "GAS_ParticleMoveToIso|Gas Move To Iso|ParticleMoveToIso\n",
        "GAS_ParticleToField|Gas Particle To Field|ParticleToField\n",
        "GAS_ParticleToSDF|Gas Particle To SDF|ParticleToSDF\n",
        "GAS_SeedMarkers|Gas Seed Markers|SeedMarkers\n",
        "GAS_SeedParticles|Gas Seed Particles|SeedParticles\n"};
    for (const char *line : lines)
        EXPECT_NE(cells.find(line), std::string::npos) << line << cells;
    progtest::Result one = progtest::run({theProgram, "-t", "GAS_Buoyancy"});
    EXPECT_EQ(one.status, 0);
    EXPECT_NE(one.out.find("lift"), std::string::npos) << one.out;
}

TEST(GasPlume, RisesKeepsItsDensityStaysDivergenceFreeAndContinuesFromAState)
{
    progtest::ScratchDir dir;
    const std::string whole = dir.file("whole$F4.bgeo");
    const std::string again = dir.file("again$F4.bgeo");
    const std::string cont = dir.file("cont$F4.bgeo");
    const std::string state = dir.file("frame36.simstate");

    progtest::Result a = simulate({theProgram, "-g", whole, theScene});
    ASSERT_EQ(a.status, 0) << a.err;
    progtest::Result b = simulate({theProgram, "-f", "1", "36", "-s", state, "-g", again, theScene});
    ASSERT_EQ(b.status, 0) << b.err;
    progtest::Result c = simulate({theProgram, "-f", "1", "37", "-l", state, "-g", cont, theScene});
    ASSERT_EQ(c.status, 0) << c.err;

    Frame first;
    ASSERT_TRUE(first.load(frameFile(whole, 2)));
    const Stats d0 = stats(first["density"]);
    ASSERT_GT(d0.total, 0);
    for (int frame = 2; frame <= 72; ++frame)
    {
        const std::string path = frameFile(whole, frame);
        Frame f;
        ASSERT_TRUE(f.load(path)) << path;
        for (const char *n : {"density", "temperature", "velx", "vely", "velz"})
            EXPECT_TRUE(stats(f[n]).finite) << n << " frame " << frame;

        // Trilinear back-tracing makes no new extrema and loses little.
        const Stats d = stats(f["density"]);
        EXPECT_NEAR(d.total, d0.total, 0.1 * d0.total) << "frame " << frame;
        EXPECT_GE(d.min, -1e-6) << "frame " << frame;
        EXPECT_LE(d.max, d0.max + 1e-5) << "frame " << frame;

        // Face divergence times the voxel size against the fastest face.
        const GEO_PrimVolume &vx = f["velx"], &vy = f["vely"], &vz = f["velz"];
        int nx, ny, nz;
        f["density"].getRes(nx, ny, nz);
        double sum2 = 0, fastest = 0;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                {
                    const double div = vx.getVoxel(x + 1, y, z) - vx.getVoxel(x, y, z) +
                                       vy.getVoxel(x, y + 1, z) - vy.getVoxel(x, y, z) +
                                       vz.getVoxel(x, y, z + 1) - vz.getVoxel(x, y, z);
                    sum2 += div * div;
                    fastest = std::max({fastest, std::fabs((double)vx.getVoxel(x, y, z)),
                                        std::fabs((double)vy.getVoxel(x, y, z)),
                                        std::fabs((double)vz.getVoxel(x, y, z))});
                }
        EXPECT_LT(std::sqrt(sum2 / (nx * ny * nz)), 0.01 * fastest) << "frame " << frame;
        if (frame == 72)
        {
            EXPECT_GT(d.ycentroid, d0.ycentroid + 1);
        }
    }

    for (int frame = 1; frame <= 72; ++frame)
    {
        const std::string w = progtest::readFile(frameFile(whole, frame));
        ASSERT_FALSE(w.empty());
        const std::string other = frame <= 36 ? frameFile(again, frame) : frameFile(cont, frame - 35);
        EXPECT_TRUE(w == progtest::readFile(other)) << "frame " << frame;
    }
    EXPECT_TRUE(progtest::readFile(frameFile(whole, 36)) ==
                progtest::readFile(frameFile(cont, 1)));
}

// The windy scene with its text changed, beside the geometry it reads.
std::string
variant(const progtest::ScratchDir &dir, const char *name, const std::string &from,
        const std::string &to)
{
    std::string text = progtest::readFile(theWindScene);
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return "";
    text.replace(at, from.size(), to);
    progtest::writeFile(dir.file("heater.geo"), progtest::readFile(theDir + "heater.geo"));
    progtest::writeFile(dir.file(name), text);
    return dir.file(name);
}

// Face divergence times the voxel size over the cells outside colliders,
// and the fastest face.
void
divergence(const Frame &f, double &rms, double &fastest)
{
    const GEO_PrimVolume &vx = f["velx"], &vy = f["vely"], &vz = f["velz"];
    const GEO_PrimVolume &col = f["collision"];
    int nx, ny, nz;
    f["density"].getRes(nx, ny, nz);
    double sum2 = 0;
    int cells = 0;
    fastest = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
            {
                if (col.getVoxel(x, y, z) > 0)
                    continue;
                const double div = vx.getVoxel(x + 1, y, z) - vx.getVoxel(x, y, z) +
                                   vy.getVoxel(x, y + 1, z) - vy.getVoxel(x, y, z) +
                                   vz.getVoxel(x, y, z + 1) - vz.getVoxel(x, y, z);
                sum2 += div * div;
                ++cells;
                fastest = std::max({fastest, std::fabs((double)vx.getVoxel(x, y, z)),
                                    std::fabs((double)vy.getVoxel(x, y, z)),
                                    std::fabs((double)vz.getVoxel(x, y, z))});
            }
    rms = std::sqrt(sum2 / std::max(cells, 1));
}

TEST(GasPlume, WindCarriesThePlumeDownwindAndTheObstacleTurnsIt)
{
    progtest::ScratchDir dir;
    const std::string calm = dir.file("calm$F4.bgeo"), windy = dir.file("windy$F4.bgeo"),
                      again = dir.file("again$F4.bgeo"), open = dir.file("open$F4.bgeo");
    // The wind without the obstacle: the obstacle far outside the box.
    const std::string unblocked =
        variant(dir, "unblocked.json", "\"t\": [0.15, 0.2, 0]", "\"t\": [9, 9, 9]");
    ASSERT_FALSE(unblocked.empty());
    for (const auto &run : {std::make_pair(theScene, calm), std::make_pair(theWindScene, windy),
                            std::make_pair(unblocked, open)})
    {
        progtest::Result r = simulate({theProgram, "-g", run.second, run.first});
        ASSERT_EQ(r.status, 0) << run.first << r.err;
    }
    // A rerun of the first frames (the rest follow from the same state).
    progtest::Result r = simulate({theProgram, "-f", "1", "24", "-g", again, theWindScene});
    ASSERT_EQ(r.status, 0) << r.err;

    Frame first;
    ASSERT_TRUE(first.load(frameFile(windy, 2)));
    const Stats d0 = stats(first["density"]);
    ASSERT_GT(d0.total, 0);
    for (int frame = 2; frame <= 72; ++frame)
    {
        Frame f;
        ASSERT_TRUE(f.load(frameFile(windy, frame))) << frame;
        for (const char *n : {"density", "temperature", "velx", "vely", "velz", "collision"})
            EXPECT_TRUE(stats(f[n]).finite) << n << " frame " << frame;
        double rms, fastest;
        divergence(f, rms, fastest);
        EXPECT_LT(rms, 0.01 * fastest) << "frame " << frame;
        if (frame <= 24)
        {
            EXPECT_TRUE(progtest::readFile(frameFile(windy, frame)) ==
                        progtest::readFile(frameFile(again, frame)))
                << "frame " << frame;
        }
    }

    Frame c, w, o;
    ASSERT_TRUE(c.load(frameFile(calm, 72)));
    ASSERT_TRUE(w.load(frameFile(windy, 72)));
    ASSERT_TRUE(o.load(frameFile(open, 72)));
    const Stats sc = stats(c["density"]), sw = stats(w["density"]), so = stats(o["density"]);
    // Downwind (+x) of the calm plume by more than a voxel.
    EXPECT_GT(so.xcentroid, sc.xcentroid + 1);
    EXPECT_GT(sw.xcentroid, sc.xcentroid + 1);
    // The obstacle's collision field marks its voxels, which the open run's
    // plume passes through; the windy plume keeps out of them.
    const GEO_PrimVolume &col = w["collision"], &dw = w["density"], &dopen = o["density"];
    int nx, ny, nz, inside = 0;
    dw.getRes(nx, ny, nz);
    double blocked = 0, free = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                if (col.getVoxel(x, y, z) > 0)
                {
                    ++inside;
                    blocked += dw.getVoxel(x, y, z);
                    free += dopen.getVoxel(x, y, z);
                }
    EXPECT_GT(inside, 0);
    EXPECT_GT(free, 1);
    EXPECT_LT(blocked, 0.01 * free);
    // Held back under it, the plume's centre stays below the open run's.
    EXPECT_LT(sw.ycentroid, so.ycentroid - 0.1);
}

// A vorticle at the box's centre spinning about +z: beside it at +x the gas
// moves to -y, at -x to +y, above it (+y) to +x.
TEST(GasPlume, VorticleStirsTheBoxAboutItsAxis)
{
    progtest::ScratchDir dir;
    const std::string out = dir.file("stir$F4.bgeo");
    progtest::Result r = simulate({theProgram, "-f", "1", "3", "-g", out, theDir + "stir.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    Frame f;
    ASSERT_TRUE(f.load(frameFile(out, 3)));
    for (const char *n : {"velx", "vely", "velz"})
        EXPECT_TRUE(stats(f[n]).finite) << n;
    // Voxel 1/12; the vorticle at (0, 0, 0): y faces j = 12 lie at y = 0,
    // x faces i = 6 at x = 0; k = 5, 6 are the cells about z = 0.
    const GEO_PrimVolume &vx = f["velx"], &vy = f["vely"];
    for (int k : {5, 6})
    {
        EXPECT_LT(vy.getVoxel(8, 12, k), 0) << k;
        EXPECT_GT(vy.getVoxel(3, 12, k), 0) << k;
        EXPECT_GT(vx.getVoxel(6, 14, k), 0) << k;
        EXPECT_LT(vx.getVoxel(6, 9, k), 0) << k;
    }
}
TEST(GasPlume, SplatSamplesBackConservesAndSurfacesTheSeeds)
{
    progtest::ScratchDir dir;
    const std::string scene = theDir + "splat.json";
    const std::string out = dir.file("splat$F4.bgeo"), again = dir.file("again$F4.bgeo");
    for (const std::string &pattern : {out, again})
    {
        progtest::Result r = simulate({theProgram, "-g", pattern, scene});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(progtest::readFile(frameFile(out, 2)) == progtest::readFile(frameFile(again, 2)));
    Frame f;
    ASSERT_TRUE(f.load(frameFile(out, 2)));

    // The lattice comes first: 11^3 points 0.125 apart over [-0.625, 0.625]^3
    // carrying v = (1 + 2x, 3y - z, 0.5 + x + y + z).
    const int n = 11 * 11 * 11;
    ASSERT_GE((int)f.gdp.points().entries(), n);
    GEO_AttributeHandle vback = f.gdp.getPointAttribute("vback");
    GEO_AttributeHandle mass = f.gdp.getPointAttribute("mass");
    ASSERT_TRUE(vback.isAttributeValid());
    // The ranges of the three components over the lattice.
    const float range[3] = {2 * 1.25f, 4 * 1.25f, 3 * 1.25f};
    double total = 0;
    int checked = 0;
    for (int i = 0; i < n; ++i)
    {
        const UT_Vector4 &p = f.gdp.points()(i)->getPos();
        const float x = p.x(), y = p.y(), z = p.z();
        mass.setElement(f.gdp.points()(i));
        total += mass.getF();
        // Within the span of the face samples of all three components.
        if (std::fabs(x) > 0.376f || std::fabs(y) > 0.376f || std::fabs(z) > 0.376f)
            continue;
        ++checked;
        const float want[3] = {1 + 2 * x, 3 * y - z, 0.5f + x + y + z};
        vback.setElement(f.gdp.points()(i));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(vback.getF(c), want[c], 0.01f * range[c]) << i << " " << c;
    }
    EXPECT_EQ(checked, 7 * 7 * 7);
    // Accumulation by "add" into the empty field (frame 2 is the one step
    // solved) hands the whole mass to the field around the lattice.
    const Stats m = stats(f["mass"]);
    EXPECT_TRUE(m.finite);
    EXPECT_NEAR(m.total, total, 1e-3 * total);

    // The seeds fill the ball (an icosphere of radius 0.4); their surface
    // field changes sign within a voxel (0.0625) of it, plus the
    // icosphere's inset.
    const GEO_PrimVolume &blob = f["blob"];
    int nx, ny, nz, inside = 0;
    blob.getRes(nx, ny, nz);
    ASSERT_EQ(nx, 16);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
            {
                const UT_Vector3 c(-0.5f + (i + 0.5f) / 16, -0.5f + (j + 0.5f) / 16,
                                   -0.5f + (k + 0.5f) / 16);
                const float d = c.length() - 0.4f, b = blob.getVoxel(i, j, k);
                ASSERT_TRUE(std::isfinite(b));
                if (d < -0.0625f - 0.025f)
                {
                    EXPECT_LT(b, 0) << i << j << k;
                }
                else if (d > 0.0625f)
                {
                    EXPECT_GT(b, 0) << i << j << k;
                }
                inside += b < 0;
            }
    EXPECT_GT(inside, 100);
}

} // namespace
