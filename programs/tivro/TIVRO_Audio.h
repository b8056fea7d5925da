#ifndef TIVRO_AUDIO_H
#define TIVRO_AUDIO_H

// The process's audio: the settings (file, the frame that matches a time
// in the audio, volume, scrub sustain and rate, the rate the audio frame
// refers to, mute), the clip loaded from the file and the clip re-timed
// for the playback rate, handed to the sound manager, which plays it in
// step with the playback bar.

#include <string>

class CL_Clip;
class TIVRO_WindowContext;
class UI_Value;

class TIVRO_Audio
{
public:
    struct Settings
    {
        std::string file;
        std::string loadedFile;
        float volume = 1.0f;
        int frame = 1;
        float time = 0.0f;
        int sustain = 1;
        int useRate = 1;
        int rate = 30;
        int scrubRate = 45;
        bool mute = false;
        float offset = 0.0f;
        int playbackRate = 0;
    };

    // False, changing nothing, for a rate below 1 (the audio rate when it
    // is used, else the playback rate) or a scrub rate below 1.
    static bool setAudioSettings(const char *file, int frame, float time, float volume, int sustain,
                                 int useRate, int rate, int scrubRate, bool mute);
    static const Settings &getAudioSettings();
    // Re-times the clip for a playback rate (rates below 1 change nothing).
    static void resampleAudio(int rate, bool force);
    static void unloadAudio();
    static void notifyAudioChanged();
    static UI_Value &getAudioChangedValue();
    static CL_Clip &getClip();
    static CL_Clip &getLoadedClip();
    // Plays the audio of each frame the window's bar moves to.
    static void attach(TIVRO_WindowContext *viewer);
    // Back to no audio and the initial settings (tests).
    static void reset();
};

#endif
