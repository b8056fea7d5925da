// Clips from sound files made by sox, re-timing them, and the null sink.

#include "AU_SoundManager.h"
#include "CL_Clip.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
// A tone made by sox: seconds of a sine at hz, rate samples a second.
bool
tone(const std::string &path, double seconds, int hz, int rate, int channels)
{
    const progtest::Result r =
        progtest::run({"/usr/bin/sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels),
                       "-b", "16", path, "synth", std::to_string(seconds), "sine", std::to_string(hz)});
    if (r.status != 0)
        std::fprintf(stderr, "sox: %d %s\n", r.status, r.err.c_str());
    return r.status == 0;
}
} // namespace

TEST(CL_Clip, LoadsAToneAndRetimesIt)
{
    progtest::ScratchDir dir;
    ASSERT_TRUE(tone(dir.file("a.wav"), 0.5, 441, 44100, 2));
    CL_Clip clip;
    ASSERT_EQ(clip.load(dir.file("a.wav").c_str()), 0) << clip.getLoadError();
    EXPECT_EQ(clip.getTracks(), 2);
    EXPECT_EQ(clip.getTrackLength(), 22050);
    EXPECT_DOUBLE_EQ(clip.getSampleRate(), 44100.0);
    // The peak sox itself measures; a 441 Hz sine repeats every 100 samples.
    const progtest::Result stat = progtest::run({"/usr/bin/sox", dir.file("a.wav"), "-n", "stat"});
    const size_t at = stat.err.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat.err;
    const float soxPeak = std::strtof(stat.err.c_str() + at + 18, nullptr);
    float peak = 0;
    for (int i = 0; i < 22050; ++i)
        peak = std::max(peak, std::fabs(clip.getTrackData(1)[i]));
    EXPECT_NEAR(peak, soxPeak, 1e-4f);
    for (int i = 0; i < 200; i += 7)
        EXPECT_NEAR(clip.getTrackData(0)[i], clip.getTrackData(0)[i + 100], 3e-3f) << i;
    // 300 samples stretched to 375: the ends stay, the middle follows.
    CL_Clip ramp;
    ramp.setTrackLength(300);
    ramp.addTrack("ramp");
    for (int i = 0; i < 300; ++i)
        ramp.getTrackData(0)[i] = float(i) / 299.0f;
    std::vector<float> out(375);
    ramp.evaluate(0, 0, 299, out.data(), 375);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[374], 1.0f);
    EXPECT_NEAR(out[187], 0.5f, 1e-5);
    // Not a sound file: refused, the clip kept.
    progtest::writeFile(dir.file("b.wav"), "not a sound");
    EXPECT_NE(clip.load(dir.file("b.wav").c_str()), 0);
    EXPECT_EQ(clip.getTracks(), 2);
    EXPECT_NE(clip.load(dir.file("missing.wav").c_str()), 0);
    clip.clearAndDestroy();
    EXPECT_EQ(clip.getTracks(), 0);
}

TEST(AU_SoundManager, NullSinkCountsWhatItIsGiven)
{
    ::setenv("CORVANE_AUDIO_NULL", "1", 1);
    AU_SoundManager *m = AU_SoundManager::get();
    EXPECT_TRUE(m->isNullSink());
    EXPECT_EQ(m->scrub(0, 1.0 / 30), 0); // nothing loaded
    CL_Clip clip;
    clip.setTrackLength(44100);
    clip.addTrack("mono");
    m->loadScrub(clip);
    const long long before = m->getSamplesPlayed();
    EXPECT_EQ(m->scrub(0.5, 0.1), 4410);
    EXPECT_EQ(m->getSamplesPlayed() - before, 4410);
    m->unloadScrub();
    EXPECT_FALSE(m->hasScrub());
}
