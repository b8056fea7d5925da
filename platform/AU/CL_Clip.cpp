#include "CL_Clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

CL_Clip::CL_Clip(int length) : myRate(44100.0), myLength(std::max(0, length)), myStart(0) {}

int
CL_Clip::load(const char *path)
{
    SF_INFO info = {};
    SNDFILE *f = path ? sf_open(path, SFM_READ, &info) : nullptr;
    if (!f)
    {
        myError = std::string(path ? path : "") + ": " + sf_strerror(nullptr);
        return 1;
    }
    if (info.channels < 1 || info.channels > MAX_TRACKS || info.frames < 0 ||
        info.frames > MAX_SAMPLES || info.samplerate < 1)
    {
        myError = std::string(path) + ": too many channels or samples";
        sf_close(f);
        return 1;
    }
    const int channels = info.channels;
    const int frames = int(info.frames);
    std::vector<Track> tracks(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
        tracks[size_t(c)].name = "chan" + std::to_string(c);
        tracks[size_t(c)].data.assign(size_t(frames), 0.0f);
    }
    std::vector<float> block(size_t(4096) * size_t(channels));
    int done = 0;
    while (done < frames)
    {
        const sf_count_t want = std::min<sf_count_t>(4096, frames - done);
        const sf_count_t got = sf_readf_float(f, block.data(), want);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < channels; ++c)
                tracks[size_t(c)].data[size_t(done + i)] = block[size_t(i) * size_t(channels) + size_t(c)];
        done += int(got);
    }
    sf_close(f);
    myTracks.swap(tracks);
    myLength = frames;
    myStart = 0;
    myRate = info.samplerate;
    myError.clear();
    return 0;
}

int
CL_Clip::addTrack(const char *name)
{
    Track t;
    t.name = name ? name : "";
    t.data.assign(size_t(myLength), 0.0f);
    myTracks.push_back(std::move(t));
    return getTracks() - 1;
}

void
CL_Clip::setTrackLength(int length, int)
{
    myLength = std::max(0, length);
    for (Track &t : myTracks)
        t.data.resize(size_t(myLength), 0.0f);
}

void
CL_Clip::evaluate(int track, double first, double last, float *data, int count) const
{
    if (!data || count < 1)
        return;
    if (track < 0 || track >= getTracks() || myLength < 1)
    {
        std::fill(data, data + count, 0.0f);
        return;
    }
    const std::vector<float> &src = myTracks[size_t(track)].data;
    const double a = first - myStart, b = last - myStart;
    for (int i = 0; i < count; ++i)
    {
        const double x = count == 1 ? a : a + (b - a) * double(i) / double(count - 1);
        if (x < 0 || x > myLength - 1)
        {
            data[i] = 0.0f;
            continue;
        }
        const size_t k = size_t(std::floor(x));
        const double t = x - double(k);
        const float v0 = src[k], v1 = k + 1 < src.size() ? src[k + 1] : src[k];
        data[i] = float(v0 + (v1 - v0) * t);
    }
}

void
CL_Clip::clearAndDestroy()
{
    myTracks.clear();
    myLength = 0;
    myStart = 0;
}
