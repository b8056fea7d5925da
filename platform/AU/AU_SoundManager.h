#ifndef AU_SOUNDMANAGER_H
#define AU_SOUNDMANAGER_H

// The process's sound output: plays the scrub clip's audio for stretches
// of animation time, in step with the playback bar.  The audio at
// animation time t is the clip's time t - scrub offset.  Output is 16-bit
// stereo at 44100 Hz through ALSA's default device, or, when that does not
// open or the setting CORVANE_AUDIO_NULL is 1, through a null sink that
// only counts the samples it is given.

#include "CL_Clip.h"

class AU_SoundManager
{
public:
    enum { OUTPUT_RATE = 44100 };

    static AU_SoundManager *get();

    void setLeftVolume(float v) { myLeft = v; }
    void setRightVolume(float v) { myRight = v; }
    float getLeftVolume() const { return myLeft; }
    float getRightVolume() const { return myRight; }
    void setScrubSustain(float s) { mySustain = s; }
    float getScrubSustain() const { return mySustain; }
    void setScrubOffset(float seconds) { myOffset = seconds; }
    float getScrubOffset() const { return myOffset; }
    void setScrubFrequency(int hz) { myFrequency = hz > 0 ? hz : myFrequency; }
    int getScrubFrequency() const { return myFrequency; }

    // The clip to play (a copy), or none.
    void loadScrub(const CL_Clip &clip);
    void unloadScrub();
    bool hasScrub() const { return myClip.getTracks() > 0; }
    const CL_Clip &getScrub() const { return myClip; }

    // Plays the audio of animation time time..time + duration; the number
    // of sample frames handed to the output.
    int scrub(double time, double duration);

    bool isNullSink() const { return myPcm == nullptr; }
    // Sample frames given to the output so far.
    long long getSamplesPlayed() const { return myPlayed; }
    // Drops the device and uses the null sink.
    void useNullSink();

private:
    AU_SoundManager();
    ~AU_SoundManager();

    CL_Clip myClip;
    void *myPcm;
    long long myPlayed;
    float myLeft;
    float myRight;
    float mySustain;
    float myOffset;
    int myFrequency;
};

#endif
