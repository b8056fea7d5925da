// The audio settings: the offset of the audio frame, re-timing for the
// playback rate, loading once, unloading, muting, refused rates, the
// audio panel's test load, the "loadaudio" command and a window's audio
// values.

#include "AU_SoundManager.h"
#include "CL_Clip.h"
#include "CMD_Manager.h"
#include "ProgramRun.h"
#include "TIVRO_Audio.h"
#include "TIVRO_AudioPanel.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Commands.h"
#include "TIVRO_Playback.h"
#include "TIVRO_ViewerManager.h"
#include "UI_Value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace
{

class Audio : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("CORVANE_AUDIO_NULL", "1", 1);
        TIVRO_Audio::reset();
        theFrameRate = 30.0f;
        // 300 samples (1 s at 300 Hz) and 600 samples, made by sox.
        ASSERT_TRUE(tone(myDir.file("a.wav"), 300));
        ASSERT_TRUE(tone(myDir.file("b.wav"), 600));
    }
    void TearDown() override { TIVRO_Audio::reset(); }
    bool tone(const std::string &path, int rate)
    {
        return progtest::run({"/usr/bin/sox", "-n", "-r", std::to_string(rate), "-c", "1", "-b", "16", path,
                              "synth", "1", "sine", "10"})
                   .status == 0;
    }
    progtest::ScratchDir myDir;
};

} // namespace

TEST_F(Audio, OffsetOfTheAudioFrame)
{
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings("", 1, 0, 1, 1, 1, 30, 45, false));
    EXPECT_FLOAT_EQ(TIVRO_Audio::getAudioSettings().offset, 0.0f);
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings("", 31, 0, 1, 1, 1, 30, 45, false));
    EXPECT_FLOAT_EQ(TIVRO_Audio::getAudioSettings().offset, 1.0f);
    // Rates below 1 would divide by zero: refused, nothing changes.
    EXPECT_FALSE(TIVRO_Audio::setAudioSettings("", 31, 0, 1, 1, 1, 0, 45, false));
    theFrameRate = 0;
    EXPECT_FALSE(TIVRO_Audio::setAudioSettings("", 31, 0, 1, 1, 0, 30, 45, false));
    EXPECT_FALSE(TIVRO_Audio::setAudioSettings("", 31, 0, 1, 1, 1, 30, 0, false));
    EXPECT_FLOAT_EQ(TIVRO_Audio::getAudioSettings().offset, 1.0f);
}

TEST_F(Audio, RetimedForThePlaybackRate)
{
    theFrameRate = 24.0f;
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings((myDir.path() + "/a.wav").c_str(), 31, 0, 1, 1, 1, 30, 45, false));
    ASSERT_EQ(TIVRO_Audio::getLoadedClip().getTrackLength(), 300);
    EXPECT_EQ(TIVRO_Audio::getClip().getTrackLength(), 375);
    EXPECT_EQ(TIVRO_Audio::getAudioSettings().playbackRate, 24);
    EXPECT_FLOAT_EQ(AU_SoundManager::get()->getScrubOffset(), 1.25f);
    EXPECT_EQ(AU_SoundManager::get()->getScrub().getTrackLength(), 375);
    // Back at the audio's own rate: the clip as loaded.
    TIVRO_Audio::resampleAudio(30, false);
    EXPECT_EQ(TIVRO_Audio::getClip().getTrackLength(), 300);
    EXPECT_FLOAT_EQ(AU_SoundManager::get()->getScrubOffset(), 1.0f);
    TIVRO_Audio::resampleAudio(0, true); // no rate: nothing
    EXPECT_EQ(TIVRO_Audio::getClip().getTrackLength(), 300);
}

// The loaded, played and scrubbed clips share one set of samples, and
// samples beyond the memory limit are refused with the sizes and the limit.
TEST_F(Audio, SamplesAreSharedAndBoundedByTheMemoryLimit)
{
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings(myDir.file("a.wav").c_str(), 1, 0, 1, 1, 1, 30, 45, false));
    const CL_Clip &played = TIVRO_Audio::getClip(), &loaded = TIVRO_Audio::getLoadedClip();
    ASSERT_EQ(played.getTrackLength(), 300);
    EXPECT_EQ(played.getTrackData(0), loaded.getTrackData(0));
    EXPECT_EQ(AU_SoundManager::get()->getScrub().getTrackData(0), loaded.getTrackData(0));
    TIVRO_Audio::reset();
    struct Case
    {
        long long kilobytes;
        int rate;
        const char *message;
    } cases[] = {
        // 300 float samples take 1200 bytes.
        {1, 30, "1 channels of 300 samples need 1200 bytes, more than the memory limit of 1024 bytes"},
        // Retimed to 24 frames a second: 375 samples beside the 300 loaded.
        {2, 24, "audio retimed to 375 samples of 1 channels needs 1500 bytes, more than the memory limit of "
                "2048 bytes beside the loaded 1200"},
        {4, 24, nullptr},
    };
    for (const Case &c : cases)
    {
        TIVRO_Audio::reset();
        TIVRO_CommandLine::settings().memoryBytes = c.kilobytes;
        theFrameRate = float(c.rate);
        testing::internal::CaptureStderr();
        TIVRO_Audio::setAudioSettings(myDir.file("a.wav").c_str(), 1, 0, 1, 1, 1, 30, 45, false);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.message)
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
        else
        {
            EXPECT_EQ(err, "");
            EXPECT_EQ(TIVRO_Audio::getClip().getTrackLength(), 375);
        }
    }
    TIVRO_CommandLine::settings() = TIVRO_CommandLine::Settings();
}

TEST_F(Audio, TheSameFileLoadsOnceAndUnloadingTwiceDoesNothing)
{
    ::setenv("AUDIO_TEST_DIR", myDir.path().c_str(), 1);
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings("$AUDIO_TEST_DIR/a.wav", 1, 0, 1, 1, 1, 30, 45, false));
    EXPECT_EQ(TIVRO_Audio::getLoadedClip().getTrackLength(), 300);
    // The file changes on disk; the same name does not load it again.
    std::filesystem::copy_file(myDir.file("b.wav"), myDir.file("a.wav"),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings("$AUDIO_TEST_DIR/a.wav", 1, 0, 1, 1, 1, 30, 45, false));
    EXPECT_EQ(TIVRO_Audio::getLoadedClip().getTrackLength(), 300);
    // Muting keeps the volume and silences both channels.
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings("$AUDIO_TEST_DIR/a.wav", 1, 0, 0.5f, 1, 1, 30, 45, true));
    EXPECT_FLOAT_EQ(TIVRO_Audio::getAudioSettings().volume, 0.5f);
    EXPECT_FLOAT_EQ(AU_SoundManager::get()->getLeftVolume(), 0.0f);
    EXPECT_FLOAT_EQ(AU_SoundManager::get()->getRightVolume(), 0.0f);
    int notified = 0;
    TIVRO_Audio::getAudioChangedValue().addInterest(&notified, [&notified](UI_Value *) { ++notified; });
    TIVRO_Audio::unloadAudio();
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(TIVRO_Audio::getClip().getTracks(), 0);
    EXPECT_EQ(TIVRO_Audio::getLoadedClip().getTrackName(0), "dummy");
    TIVRO_Audio::unloadAudio();
    EXPECT_EQ(notified, 1);
    TIVRO_Audio::getAudioChangedValue().removeInterest(&notified);
}

TEST_F(Audio, PanelTestLoadKeepsTheLoadedAudio)
{
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings(myDir.file("a.wav").c_str(), 1, 0, 1, 1, 1, 30, 45, false));
    TIVRO_AudioPanel panel(nullptr);
    panel.show(myDir.file("missing.wav").c_str(), 0.8f, 5, 0.5f, 1, 1, 30, 45);
    EXPECT_TRUE(panel.isOpen());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(panel.load());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_EQ(panel.getMessage().rfind("Cannot load audio file " + myDir.file("missing.wav"), 0), 0u);
    // The audio loaded before is still there.
    EXPECT_EQ(TIVRO_Audio::getLoadedClip().getTrackLength(), 300);
    // A good file closes the panel and arrives muted.
    panel.myPath.setValue(myDir.file("b.wav").c_str());
    panel.myLoad.changed();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(TIVRO_Audio::getLoadedClip().getTrackLength(), 600);
    EXPECT_TRUE(TIVRO_Audio::getAudioSettings().mute);
    EXPECT_EQ(TIVRO_Audio::getAudioSettings().frame, 5);
}

namespace
{
std::string
command(const std::string &line)
{
    std::ostringstream out, err;
    TIVRO_Commands::getCommandManager()->execute(line.c_str(), false, &out, &err);
    return out.str() + err.str();
}
} // namespace

// "loadaudio": with nothing given it reports the settings, else it sets
// the ones given and keeps the rest.
TEST_F(Audio, LoadAudioCommand)
{
    const std::string a = myDir.file("a.wav");
    EXPECT_EQ(command("loadaudio"), "No audio is loaded.\n");
    EXPECT_EQ(command("loadaudio " + a + " -f 31 -t 0.5 -v -2 -s off -F 24 -m on"), "");
    EXPECT_EQ(TIVRO_Audio::getLoadedClip().getTrackLength(), 300);
    EXPECT_EQ(command("loadaudio"), "Audio file: " + a +
                                        "\nAudio time 0.5 is at frame 31\nVolume level: 0\nSustain is off\n"
                                        "Scrub rate is 45\nAudio is synchronized to 24 fps\n");
    const TIVRO_Audio::Settings &s = TIVRO_Audio::getAudioSettings();
    EXPECT_TRUE(s.mute);
    EXPECT_EQ(s.rate, 24);
    // (31 - 1) / 24 - 0.5 s
    EXPECT_FLOAT_EQ(s.offset, 0.75f);
    // A rate below 1 becomes 1; without the rate no line about it.
    command("loadaudio -F 0 -S off -v 0.25");
    EXPECT_EQ(s.rate, 1);
    EXPECT_EQ(command("loadaudio"), "Audio file: " + a +
                                        "\nAudio time 0.5 is at frame 31\nVolume level: 0.25\nSustain is off\n"
                                        "Scrub rate is 45\n");
    // A file and -u: the file is ignored and the audio unloaded.
    EXPECT_EQ(command("loadaudio f -u"),
              "WARNING: Audio file will be ignored because of the -u (unload audio) flag.\n");
    EXPECT_EQ(TIVRO_Audio::getClip().getTracks(), 0);
    EXPECT_EQ(command("loadaudio"), "No audio is loaded.\n");
    // Two file words are one too many: nothing happens.
    EXPECT_EQ(command("loadaudio " + a + " " + a), "");
    EXPECT_EQ(TIVRO_Audio::getClip().getTracks(), 0);
}

// A window's audio values show the settings and set them when changed;
// "tivro.loadaudio" opens the panel filled with the settings.
TEST_F(Audio, WindowValuesAndPanel)
{
    TIVRO_ViewerManager viewer;
    const std::string a = myDir.file("a.wav");
    ASSERT_TRUE(TIVRO_Audio::setAudioSettings(a.c_str(), 7, 0.25f, 0.5f, 0, 1, 24, 50, false));
    EXPECT_EQ(viewer.getValueSymbol("audiofile.val")->getString(), a);
    EXPECT_EQ(viewer.getValueSymbol("audioframe.val")->getInt(), 7);
    EXPECT_FLOAT_EQ(float(viewer.getValueSymbol("audiotime.val")->getFloat()), 0.25f);
    EXPECT_FLOAT_EQ(float(viewer.getValueSymbol("volume.val")->getFloat()), 0.5f);
    EXPECT_EQ(viewer.getValueSymbol("mute.val")->getInt(), 0);

    // Muting from the window keeps the rest; the audio rate becomes the
    // rate the clip is timed for (the playback rate, 30).
    UI_Value *mute = viewer.getValueSymbol("mute.val");
    mute->setValue(1.0);
    mute->changed();
    const TIVRO_Audio::Settings &s = TIVRO_Audio::getAudioSettings();
    EXPECT_TRUE(s.mute);
    EXPECT_EQ(s.frame, 7);
    EXPECT_EQ(s.rate, 30);
    EXPECT_EQ(s.sustain, 0);
    EXPECT_EQ(s.scrubRate, 50);
    EXPECT_FLOAT_EQ(AU_SoundManager::get()->getLeftVolume(), 0.0f);

    // The menu's hotkey symbol arrives through "keypress".
    UI_Value *key = viewer.getValueSymbol("keypress");
    key->setValue("tivro.loadaudio");
    key->changed();
    TIVRO_AudioPanel *panel = viewer.getAudioPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isOpen());
    EXPECT_EQ(panel->myPath.getString(), a);
    EXPECT_EQ(panel->myFrame.getInt(), 7);
    EXPECT_FLOAT_EQ(float(panel->myVolume.getFloat()), 0.5f);
    EXPECT_EQ(panel->mySustain.getInt(), 0);
    EXPECT_EQ(panel->myAudioFps.getInt(), 30);
    EXPECT_EQ(panel->myScrubFreq.getInt(), 50);

    // Unloading empties the file value.
    key->setValue("tivro.audiounload");
    key->changed();
    EXPECT_EQ(viewer.getValueSymbol("audiofile.val")->getString(), "");
}
