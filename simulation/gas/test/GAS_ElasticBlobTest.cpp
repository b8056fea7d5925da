// The elastic blob through simhost: a ball of particles held by springs
// falls into a bin, loses its near side to a cutter in mid-fall and
// rebounds from the floor.

#include "SimhostRun.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "UT_IStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::string theProgram = SIMHOST_PROGRAM;
const std::string theScene = std::string(CORVANE_SOURCE_DIR) + "/examples/gas/blob.json";

using progtest::frameFile;

typedef std::set<std::pair<int, float>> SpringSet;

struct Particle
{
    UT_Vector3 x, v;
    SpringSet springs;
};

// The blob's particles of a frame (the points with a mass; the bin's and
// the cutter's corners have none) and the number of points before them.
bool
loadBlob(const std::string &path, std::vector<Particle> &out, int &first)
{
    GU_Detail gdp;
    UT_IStream is(path.c_str());
    if (!gdp.load(is))
        return false;
    GEO_AttributeHandle m = gdp.getPointAttribute("mass"), v = gdp.getPointAttribute("v"),
                        idx = gdp.getPointAttribute("springindices"),
                        len = gdp.getPointAttribute("springlengths");
    if (!m.isAttributeValid() || !idx.isAttributeValid() || !len.isAttributeValid())
        return false;
    out.clear();
    first = -1;
    for (int i = 0; i < (int)gdp.points().entries(); ++i)
    {
        const GEO_Point *pt = gdp.points()(i);
        m.setElement(pt);
        if (!(m.getF() > 0))
            continue;
        if (first < 0)
            first = i;
        v.setElement(pt);
        idx.setElement(pt);
        len.setElement(pt);
        const UT_Vector4 &p = pt->getPos();
        Particle q{UT_Vector3(p.x(), p.y(), p.z()), v.getV3(), {}};
        for (int s = 0; s < std::min(idx.entries(), len.entries()) && idx.getI(s) >= 0; ++s)
            q.springs.insert({idx.getI(s), len.getF(s)});
        out.push_back(q);
    }
    return true;
}

UT_Vector3
centre(const std::vector<Particle> &ps)
{
    UT_Vector3 c(0, 0, 0);
    for (const Particle &p : ps)
        c += p.x;
    return c * (1.0f / float(ps.size()));
}

bool
finite(const UT_Vector3 &v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

progtest::Result
simulate(const std::vector<std::string> &args)
{
    return progtest::simulate(args, 1200000);
}

// Checked builds stop a little after the first contact (simhost is some
// forty times slower there); the plain build sees the whole first rebound.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GAS_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GAS_CHECKED_BUILD 1
#endif
#endif
#ifdef GAS_CHECKED_BUILD
const int theFrames = 11;
#else
const int theFrames = 20;
#endif
// The cut: frame 5 is the first after it (the cutter opens at 0.07 s, frames
// are 0.02 s), and it takes the lattice layers with z below 0.055.
const int theCutFrame = 5, theSaveFrame = 6;
const float theCutZ = 0.055f;
} // namespace

TEST(GasElasticBlob, KeepsItsSpringsThroughTheCutReboundsRerunsAndContinues)
{
    progtest::ScratchDir dir;
    const std::string whole = dir.file("blob$F4.bgeo"), again = dir.file("again$F4.bgeo"),
                      cont = dir.file("cont$F4.bgeo"), state = dir.file("save.simstate");
    const std::string frames = std::to_string(theFrames), save = std::to_string(theSaveFrame);
    progtest::Result r = simulate({theProgram, "-f", "1", frames, "-g", whole, theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    // The rerun, which also saves the state of its last frame.
    r = simulate({theProgram, "-f", "1", save, "-s", state, "-g", again, theScene});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int frame = 1; frame <= theSaveFrame; ++frame)
        EXPECT_TRUE(progtest::readFile(frameFile(whole, frame)) ==
                    progtest::readFile(frameFile(again, frame)))
            << "frame " << frame;

    std::vector<std::vector<Particle>> blob(size_t(theFrames + 1));
    std::vector<int> firsts(size_t(theFrames + 1));
    for (int frame = 1; frame <= theFrames; ++frame)
    {
        int &first = firsts[size_t(frame)];
        ASSERT_TRUE(loadBlob(frameFile(whole, frame), blob[size_t(frame)], first)) << frame;
        const std::vector<Particle> &ps = blob[size_t(frame)];
        ASSERT_FALSE(ps.empty());
        for (const Particle &p : ps)
        {
            ASSERT_TRUE(finite(p.x) && finite(p.v)) << "frame " << frame;
            // Springs name points of the blob only.
            for (const std::pair<int, float> &s : p.springs)
            {
                ASSERT_GE(s.first, first) << "frame " << frame;
                ASSERT_LT(s.first, first + (int)ps.size()) << "frame " << frame;
            }
        }
    }

    // The cut: the particles of the near layers go; each one that stays
    // keeps exactly its springs to the others that stay (same rest lengths,
    // partners under their new numbers) and loses those to the deleted.
    {
        const std::vector<Particle> &before = blob[size_t(theCutFrame - 1)],
                                    &after = blob[size_t(theCutFrame)];
        const int first = firsts[size_t(theCutFrame - 1)], firstAfter = firsts[size_t(theCutFrame)];
        std::vector<int> renumber;
        int kept = 0, springsBefore = 0, springsAfter = 0;
        for (const Particle &p : before)
        {
            renumber.push_back(p.x.z() < theCutZ ? -1 : kept);
            kept += p.x.z() < theCutZ ? 0 : 1;
            springsBefore += (int)p.springs.size();
        }
        ASSERT_EQ((int)after.size(), kept);
        ASSERT_LT(kept, (int)before.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            if (renumber[i] < 0)
                continue;
            SpringSet expect;
            for (const std::pair<int, float> &s : before[i].springs)
                if (renumber[size_t(s.first - first)] >= 0)
                    expect.insert({renumber[size_t(s.first - first)] + firstAfter, s.second});
            EXPECT_EQ(after[size_t(renumber[i])].springs, expect) << "point " << i;
            EXPECT_NEAR(after[size_t(renumber[i])].x.z(), before[i].x.z(), 1e-6f) << i;
            springsAfter += (int)after[size_t(renumber[i])].springs.size();
        }
        EXPECT_GT(springsAfter, springsBefore / 2);
    }

    // The rebound: the centre falls to a lowest height at the contact and
    // then rises again by more than a lattice spacing, never above where
    // it started (no energy is gained).
    const float start = centre(blob[1]).y();
    int low = 1;
    for (int frame = 2; frame <= theFrames; ++frame)
    {
        if (centre(blob[size_t(frame)]).y() > centre(blob[size_t(frame - 1)]).y())
            break;
        low = frame;
    }
    ASSERT_LT(low, theFrames);
    float peak = 0;
    for (int frame = low; frame <= theFrames; ++frame)
        peak = std::max(peak, centre(blob[size_t(frame)]).y());
    const float bottom = centre(blob[size_t(low)]).y();
    EXPECT_LT(bottom, 0.04f); // within a radius of the floor: it touched it
    EXPECT_GT(peak - bottom, 0.015f);
    EXPECT_LT(peak, start);
    for (const Particle &p : blob[size_t(low)])
        EXPECT_GT(p.x.y(), 0.0f);

    // From the state saved after the cut one frame on, against the run that
    // went on.
    ASSERT_EQ(simulate({theProgram, "-f", "1", "2", "-l", state, "-g", cont, theScene}).status,
              0);
    std::vector<Particle> loaded;
    int first = 0;
    ASSERT_TRUE(loadBlob(frameFile(cont, 2), loaded, first));
    const std::vector<Particle> &on = blob[size_t(theSaveFrame + 1)];
    ASSERT_EQ(loaded.size(), on.size());
    for (size_t i = 0; i < on.size(); ++i)
    {
        EXPECT_LT((on[i].x - loaded[i].x).length(), 1e-5f) << i;
        EXPECT_LT((on[i].v - loaded[i].v).length(), 1e-4f) << i;
        EXPECT_EQ(on[i].springs, loaded[i].springs) << i;
    }
}
