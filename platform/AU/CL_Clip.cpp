/*
 * Loads, edits and resamples audio held as one float vector per track. The vectors sit behind
 * shared pointers, so copying a clip is cheap, and the members that change samples first give the
 * clip a vector of its own. Every track holds exactly myLength samples; evaluate() checks
 * positions against myLength alone and depends on this.
 */
#include "CL_Clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

CL_Clip::CL_Clip(int length) : myRate(44100.0), myLength(std::max(0, length)), myStart(0) {}

int
CL_Clip::load(const char *path, int64_t maxBytes)
{
    SF_INFO info = {};
    SNDFILE *f = path ? sf_open(path, SFM_READ, &info) : nullptr;
    if (!f)
    {
        myError = std::string(path ? path : "") + ": " + sf_strerror(nullptr);
        return 1;
    }
    char text[512];
    // Worked out in 64 bits from the header, before any sample memory is reserved: 2 channels of
    // 22050 frames need 176400 bytes.
    const int64_t bytes = int64_t(std::max(0, info.channels)) * int64_t(info.frames) * int64_t(sizeof(float));
    if (info.channels < 1 || info.channels > MAX_TRACKS || info.frames < 0 ||
        info.frames > MAX_SAMPLES || info.samplerate < 1)
        std::snprintf(text, sizeof(text), "%d channels of %lld samples: more than %d channels or %d samples",
                      info.channels, (long long)info.frames, int(MAX_TRACKS), int(MAX_SAMPLES));
    else if (maxBytes >= 0 && bytes > maxBytes)
        std::snprintf(text, sizeof(text),
                      "%d channels of %lld samples need %lld bytes, more than the memory limit of %lld bytes",
                      info.channels, (long long)info.frames, (long long)bytes, (long long)maxBytes);
    else
        text[0] = '\0';
    if (text[0])
    {
        myError = std::string(path) + ": " + text;
        sf_close(f);
        return 1;
    }
    const int channels = info.channels;
    const int frames = int(info.frames);
    // Samples gather in a local list that is swapped in only at the end, so a refused file leaves
    // the clip's tracks untouched.
    std::vector<Track> tracks(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
        tracks[size_t(c)].name = "chan" + std::to_string(c);
        tracks[size_t(c)].data = std::make_shared<std::vector<float>>();
        // Room only: pages are touched as samples arrive.
        tracks[size_t(c)].data->reserve(size_t(frames));
    }
    const sf_count_t blockFrames = 4096;
    std::vector<float> block(size_t(blockFrames) * size_t(channels));
    int done = 0;
    while (done < frames)
    {
        const sf_count_t want = std::min<sf_count_t>(blockFrames, frames - done);
        const sf_count_t got = sf_readf_float(f, block.data(), want);
        if (got <= 0)
            break;
        // The block is interleaved by frame: with 2 channels, frame i of channel 1 sits at block[2
        // * i + 1].
        for (int c = 0; c < channels; ++c)
        {
            std::vector<float> &d = *tracks[size_t(c)].data;
            for (sf_count_t i = 0; i < got; ++i)
                d.push_back(block[size_t(i) * size_t(channels) + size_t(c)]);
        }
        done += int(got);
    }
    sf_close(f);
    myTracks.swap(tracks);
    // Takes the count actually read, not the header's, so that the length matches the vectors when
    // the file ends early.
    myLength = done;
    myStart = 0;
    myRate = info.samplerate;
    myError.clear();
    return 0;
}

float *
CL_Clip::getTrackData(int i)
{
    std::shared_ptr<std::vector<float>> &d = myTracks[size_t(i)].data;
    // Other clips still hold this vector, so writing through it would change them as well. Once
    // this clip has its copy, later calls return the same vector until the clip is copied again.
    if (d.use_count() > 1)
        d = std::make_shared<std::vector<float>>(*d);
    return d->data();
}

int
CL_Clip::addTrack(const char *name)
{
    Track t;
    t.name = name ? name : "";
    t.data = std::make_shared<std::vector<float>>(size_t(myLength), 0.0f);
    myTracks.push_back(std::move(t));
    return getTracks() - 1;
}

void
CL_Clip::setTrackLength(int length, int)
{
    myLength = std::max(0, length);
    for (Track &t : myTracks)
    {
        // A track already of this length stays shared, as nothing in it changes.
        if (t.data->size() == size_t(myLength))
            continue;
        // A track shared with another clip gets a copy of the new length.
        auto d = std::make_shared<std::vector<float>>(size_t(myLength), 0.0f);
        std::copy_n(t.data->begin(), std::min(t.data->size(), d->size()), d->begin());
        t.data = std::move(d);
    }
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
    const std::vector<float> &src = *myTracks[size_t(track)].data;
    const double a = first - myStart, b = last - myStart;
    for (int i = 0; i < count; ++i)
    {
        // Both ends are hit exactly: 0 to 299 in 375 steps puts i = 187 at 149.5, halfway between
        // samples 149 and 150. A count of 1 would divide by zero, so it takes first alone.
        const double x = count == 1 ? a : a + (b - a) * double(i) / double(count - 1);
        // Positions outside the clip give silence rather than a repeated end sample.
        if (x < 0 || x > myLength - 1)
        {
            data[i] = 0.0f;
            continue;
        }
        const size_t k = size_t(std::floor(x));
        const double t = x - double(k);
        // On the very last sample there is no right neighbour, so it stands in for both.
        const float v0 = src[k], v1 = k + 1 < src.size() ? src[k + 1] : src[k];
        data[i] = float(v0 + (v1 - v0) * t);
    }
}

void
CL_Clip::clearAndDestroy()
{
    // Drops only this clip's hold on the samples; copies keep theirs. The sample rate and the last
    // load error stay.
    myTracks.clear();
    myLength = 0;
    myStart = 0;
}
