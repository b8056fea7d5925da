/*
 * Turns a stretch of animation time into 16-bit stereo frames and hands them to ALSA or, with no
 * device open, only counts them. The one manager is made by the first get(), and its constructor
 * chooses between device and null sink. A clip has to be loaded before scrub() yields anything;
 * each call then resamples the clip to the output rate, applies the two volumes and converts to
 * integers.
 */
#include "AU_SoundManager.h"

#include "UT_EnvControl.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
void
quietAlsa(const char *, int, const char *, int, const char *, ...)
{
}
} // namespace

AU_SoundManager *
AU_SoundManager::get()
{
    static AU_SoundManager *manager = new AU_SoundManager;
    return manager;
}

AU_SoundManager::AU_SoundManager()
    : myPcm(nullptr), myPlayed(0), myLeft(1), myRight(1), mySustain(1), myOffset(0), myFrequency(45)
{
    if (UT_EnvControl::getInt(ENV_CORVANE_AUDIO_NULL) == 1)
        return;
    snd_lib_error_set_handler(quietAlsa);
    snd_pcm_t *pcm = nullptr;
    // Non-blocking mode keeps a full device buffer from stalling the caller inside scrub().
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, OUTPUT_RATE, 1,
                           100000) < 0)
    {
        snd_pcm_close(pcm);
        return;
    }
    myPcm = pcm;
}

AU_SoundManager::~AU_SoundManager()
{
    useNullSink();
}

void
AU_SoundManager::useNullSink()
{
    if (myPcm)
        snd_pcm_close(static_cast<snd_pcm_t *>(myPcm));
    myPcm = nullptr;
}

void
AU_SoundManager::loadScrub(const CL_Clip &clip)
{
    myClip = clip;
}

void
AU_SoundManager::unloadScrub()
{
    myClip.clearAndDestroy();
}

int
AU_SoundManager::scrub(double time, double duration)
{
    // Written as !(duration > 0) so that NaN is refused too; the 60 second cap bounds n at
    // 2646000.
    if (!hasScrub() || !(duration > 0) || duration > 60)
        return 0;
    const int n = int(std::lround(duration * OUTPUT_RATE));
    if (n < 1)
        return 0;
    const double rate = myClip.getSampleRate();
    const double first = (time - myOffset) * rate + myClip.getStart();
    // The position of the last output frame, not one past it: 0.1 s gives n = 4410, and a 22050 Hz
    // clip then ends 4409 * 0.5 = 2204.5 samples after first.
    const double last = first + (n - 1) * rate / OUTPUT_RATE;
    std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    myClip.evaluate(0, first, last, left.data(), n);
    myClip.evaluate(myClip.getTracks() > 1 ? 1 : 0, first, last, right.data(), n);
    std::vector<int16_t> out(size_t(n) * 2);
    for (int i = 0; i < n; ++i)
    {
        // Clamping comes before scaling so that a volume above 1 saturates at 32767 instead of
        // overflowing 16 bits.
        auto s16 = [](float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); };
        out[size_t(i) * 2] = s16(left[size_t(i)] * myLeft);
        out[size_t(i) * 2 + 1] = s16(right[size_t(i)] * myRight);
    }
    if (myPcm)
    {
        snd_pcm_t *pcm = static_cast<snd_pcm_t *>(myPcm);
        const snd_pcm_sframes_t w = snd_pcm_writei(pcm, out.data(), snd_pcm_uframes_t(n));
        if (w < 0)
            snd_pcm_recover(pcm, int(w), 1);
    }
    myPlayed += n;
    return n;
}
