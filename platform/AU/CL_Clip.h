#ifndef CL_CLIP_H
#define CL_CLIP_H

// An audio clip: named tracks of float samples (-1..1) of one length, at
// one sample rate, the first sample numbered start.  A sound file loads as
// one track per channel.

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
    // channels are refused.
    int load(const char *path);
    // Why the last load failed.
    const std::string &getLoadError() const { return myError; }

    int getTracks() const { return int(myTracks.size()); }
    const std::string &getTrackName(int i) const { return myTracks[size_t(i)].name; }
    float *getTrackData(int i) { return myTracks[size_t(i)].data.data(); }
    const float *getTrackData(int i) const { return myTracks[size_t(i)].data.data(); }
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
        std::vector<float> data;
    };
    std::vector<Track> myTracks;
    std::string myError;
    double myRate;
    int myLength;
    int myStart;
};

#endif
