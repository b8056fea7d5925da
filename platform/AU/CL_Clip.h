#ifndef CL_CLIP_H
#define CL_CLIP_H

// An audio clip: named tracks of float samples (-1..1) of one length, at
// one sample rate, the first sample numbered start.  A sound file loads as
// one track per channel.  Copies of a clip share their samples until one
// of them changes a track.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CL_Clip
{
public:
    // The most samples a loaded track may hold, and the most channels.
    enum { MAX_SAMPLES = 1 << 28, MAX_TRACKS = 64 };

    explicit CL_Clip(int length = 0);

    // Any sound file libsndfile reads; 0 on success, else non-zero and the
    // clip as it was.  Files above MAX_SAMPLES samples or MAX_TRACKS
    // channels are refused, and with maxBytes 0 or more a file whose
    // samples as floats would take more bytes.  The samples are read and
    // converted in blocks; a file shorter than its header says gives the
    // samples it holds.
    int load(const char *path, int64_t maxBytes = -1);
    // Why the last load failed.
    const std::string &getLoadError() const { return myError; }

    int getTracks() const { return int(myTracks.size()); }
    const std::string &getTrackName(int i) const { return myTracks[size_t(i)].name; }
    // The samples; the first form gives the track samples of its own.
    float *getTrackData(int i);
    const float *getTrackData(int i) const { return myTracks[size_t(i)].data->data(); }
    // Bytes the samples of every track take.
    int64_t getSampleBytes() const { return int64_t(myLength) * getTracks() * int64_t(sizeof(float)); }
    int getTrackLength() const { return myLength; }
    int getStart() const { return myStart; }
    int getEnd() const { return myStart + myLength - 1; }
    double getSampleRate() const { return myRate; }
    void setSampleRate(double rate) { myRate = rate > 0 ? rate : myRate; }

    // A track of the clip's length, all 0.
    int addTrack(const char *name);
    // Every track becomes length samples (new samples 0); the second
    // argument is not used.
    void setTrackLength(int length, int unused = 0);
    // The samples of a track from sample first to sample last (numbered
    // from the start), stretched or squeezed into count samples with
    // linear interpolation.
    void evaluate(int track, double first, double last, float *data, int count) const;
    // No tracks, length 0.
    void clearAndDestroy();

private:
    struct Track
    {
        std::string name;
        std::shared_ptr<std::vector<float>> data;
    };
    std::vector<Track> myTracks;
    std::string myError;
    double myRate;
    int myLength;
    int myStart;
};

#endif
