/*
 * Keeps the process's one audio state: the settings, the clip as read from disk, and a working
 * clip that is retimed and handed to the sound manager. setAudioSettings() stores the values,
 * reads the file when its name is new, and calls resampleAudio(), which builds the working clip
 * from the loaded one, so repeated rate changes do not pile up resampling loss. attach() hooks a
 * playback bar, whose frame changes then scrub the working clip. Listeners learn of changes
 * through one shared UI value.
 */
#include "TIVRO_Audio.h"

#include "AU_SoundManager.h"
#include "CL_Clip.h"
#include "TIVRO_MemoryLimit.h"
#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_Value.h"
#include "UT_String.h"

#include <cmath>
#include <cstdio>

namespace
{
TIVRO_Audio::Settings theSettings;

CL_Clip &
clip()
{
    // Made on first use and not deleted, so no destructor runs on it at exit while a reference may
    // still be held.
    static CL_Clip *c = new CL_Clip(0);
    return *c;
}

// The samples at their original rate. resampleAudio() starts from these each time, and
// setAudioSettings() looks at the track count to see whether anything was loaded.
CL_Clip &
loadedClip()
{
    static CL_Clip *c = new CL_Clip(0);
    return *c;
}
} // namespace

CL_Clip &
TIVRO_Audio::getClip()
{
    return clip();
}

CL_Clip &
TIVRO_Audio::getLoadedClip()
{
    return loadedClip();
}

UI_Value &
TIVRO_Audio::getAudioChangedValue()
{
    static UI_Value *v = new UI_Value(0.0);
    return *v;
}

const TIVRO_Audio::Settings &
TIVRO_Audio::getAudioSettings()
{
    return theSettings;
}

void
TIVRO_Audio::reset()
{
    clip().clearAndDestroy();
    loadedClip().clearAndDestroy();
    AU_SoundManager::get()->unloadScrub();
    theSettings = Settings();
}

void
TIVRO_Audio::notifyAudioChanged()
{
    getAudioChangedValue().changed();
}

bool
TIVRO_Audio::setAudioSettings(const char *file, int frame, float time, float volume, int sustain,
                              int useRate, int rate, int scrubRate, bool mute)
{
    // The frame is counted at the audio's own rate when that is in use, otherwise at the playback
    // rate.
    const float r = useRate ? float(rate) : theFrameRate;
    // Written as a negated test so that NaN is refused too. Nothing has been stored yet, so a
    // refusal leaves the old settings whole.
    if (!(r >= 1) || scrubRate < 1)
        return false;
    Settings &s = theSettings;
    // Seconds between the frame's time and the audio time. Frame 31 at rate 30 with audio time
    // 0.25 gives 30 / 30 - 0.25 = 0.75.
    s.offset = float((frame - 1) / double(r) - time);
    s.file = file ? file : "";
    s.volume = volume;
    s.frame = frame;
    s.sustain = sustain;
    s.useRate = useRate;
    s.rate = rate;
    s.scrubRate = scrubRate;
    s.mute = mute;
    s.time = time;
    if (s.file.empty() && clip().getTracks() == 0)
    {
        // No audio before or after: the sound output is left unopened
        // (each load sets the volumes again).
        s.loadedFile.clear();
        notifyAudioChanged();
        return true;
    }
    AU_SoundManager *au = AU_SoundManager::get();
    au->setLeftVolume(mute ? 0.0f : volume);
    au->setRightVolume(mute ? 0.0f : volume);
    if (!s.file.empty())
    {
        UT_String expanded(UT_String::ALWAYS_DEEP, s.file.c_str());
        expanded.expandVariables();
        const std::string name = expanded.buffer() ? expanded.buffer() : "";
        bool fresh = false;
        bool ok = true;
        // A call that changes just the volume or the offset finds the same expanded name and does
        // not read the file again.
        if (loadedClip().getTracks() == 0 || name != s.loadedFile)
        {
            s.loadedFile = name;
            // The clips share the samples, which stay within the memory limit.
            CL_Clip trial;
            // load() gives 0 on success, and a file without tracks counts as a failure. The limit
            // comes from the first window's settings.
            ok = trial.load(name.c_str(), TIVRO_MemoryLimit::bytes(TIVRO_WindowContext::settingsOf(TIVRO_WindowContext::firstWindow()))) == 0 && trial.getTracks() > 0;
            if (ok)
            {
                clip() = trial;
                loadedClip() = trial;
                fresh = true;
            }
            else if (!trial.getLoadError().empty())
                std::fprintf(stderr, "tivro warning: audio %s\n", trial.getLoadError().c_str());
        }
        if (ok)
        {
            au->setScrubSustain(sustain ? 1.0f : 0.0f);
            au->setScrubOffset(s.offset);
            au->setScrubFrequency(scrubRate);
            // The playback rate is rounded to a whole number, 29.97 to 30. Forced, because the
            // offset or audio rate may have changed while the playback rate stayed the same.
            resampleAudio(int(std::floor(theFrameRate + 0.5)), true);
            // Needed when resampleAudio() returns early, as it does with useRate off: nothing else
            // would then hand the new clip to the manager.
            if (fresh)
                au->loadScrub(clip());
        }
    }
    else
    {
        s.loadedFile.clear();
        unloadAudio();
    }
    notifyAudioChanged();
    return true;
}

void
TIVRO_Audio::resampleAudio(int rate, bool force)
{
    Settings &s = theSettings;
    if (!s.useRate || clip().getTracks() == 0 || rate < 1 || s.rate < 1 || (!force && rate == s.playbackRate))
        return;
    // Audio meant for 30 frames a second but played at 24 gets ratio 1.25, so 1000 samples become
    // 1250 and the sound lasts as long as the slower pictures.
    const double ratio = double(s.rate) / rate;
    const CL_Clip &from = loadedClip();
    const long long length = std::llround(from.getTrackLength() * ratio);
    if (rate != s.rate)
    {
        // The retimed samples sit beside the loaded ones, both within the limit.
        const int64 limit = TIVRO_MemoryLimit::bytes(TIVRO_WindowContext::settingsOf(TIVRO_WindowContext::firstWindow()));
        // Worked out before any samples are allocated, so a result that is too large leaves the
        // current clip and playbackRate as they were.
        const int64 bytes = int64(length) * from.getTracks() * int64(sizeof(float));
        if (length < 1 || length > CL_Clip::MAX_SAMPLES || bytes > limit - from.getSampleBytes())
        {
            std::fprintf(stderr,
                         "tivro warning: audio retimed to %lld samples of %d channels needs %lld bytes, "
                         "more than the memory limit of %lld bytes beside the loaded %lld\n",
                         length, from.getTracks(), (long long)bytes, (long long)limit,
                         (long long)from.getSampleBytes());
            return;
        }
    }
    s.playbackRate = rate;
    AU_SoundManager *au = AU_SoundManager::get();
    // The manager drops the old samples before the working clip is replaced below.
    au->unloadScrub();
    if (rate != s.rate)
    {
        CL_Clip &to = clip();
        // The copy brings over the tracks. Each is then resized and refilled by evaluating the
        // whole source range; the range end is inclusive, hence the - 1.
        to = from;
        to.setTrackLength(int(length), 0);
        for (int i = 0; i < from.getTracks(); ++i)
            from.evaluate(i, from.getStart(), from.getStart() + from.getTrackLength() - 1, to.getTrackData(i),
                          int(length));
    }
    else
        clip() = from;
    // The offset is stretched with the samples: 0.75 seconds at ratio 1.25 becomes 0.9375.
    au->setScrubOffset(float(ratio * s.offset));
    au->loadScrub(clip());
}

void
TIVRO_Audio::unloadAudio()
{
    if (clip().getTracks() == 0)
        return;
    AU_SoundManager *au = AU_SoundManager::get();
    au->unloadScrub();
    clip().clearAndDestroy();
    loadedClip().clearAndDestroy();
    // The manager is given a one-sample track in place of the audio. clip() stays without tracks,
    // which is what the other methods test for "no audio".
    loadedClip().setTrackLength(1, 0);
    loadedClip().addTrack("dummy");
    au->loadScrub(loadedClip());
    theSettings.file.clear();
    theSettings.loadedFile.clear();
    notifyAudioChanged();
}

void
TIVRO_Audio::attach(TIVRO_WindowContext *viewer)
{
    TIVRO_Playback *bar = viewer ? viewer->getPlaybar() : nullptr;
    if (!bar)
        return;
    // The callback captures nothing and reads the clip and the current time when it runs, so it
    // also serves audio loaded after the window was attached. Each scrub lasts one frame, 1/24
    // second at rate 24.
    bar->getCurrentFrameValue()->addInterest(&theSettings, [](UI_Value *) {
        AU_SoundManager *au = AU_SoundManager::get();
        if (clip().getTracks() > 0 && theFrameRate >= 1)
            au->scrub(theCurrentTime, 1.0 / theFrameRate);
    });
}
