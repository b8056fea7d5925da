#ifndef TIVRO_AUDIOPANEL_H
#define TIVRO_AUDIOPANEL_H

// The audio panel of a window: the sound file and how it lines up with
// the images.  Its values carry the names the interface binds ("openState",
// "load", "frame.val", "audiotime.val", "volume.val", "sustain.val",
// "stretch.val", "audiofps.val", "scrubfreq.val"; the chosen file is
// "fchooser.val").  Loading tests the file in a clip of its own, so that a
// file that fails leaves the loaded audio alone.

#include "UI_Value.h"

#include <string>

class TIVRO_ViewerManager;

class TIVRO_AudioPanel
{
public:
    explicit TIVRO_AudioPanel(TIVRO_ViewerManager *viewer);

    void show(const char *path, float volume, int frame, float time, int sustain, int stretch, int rate,
              int scrubRate);
    // The load button: true when the file loaded and the settings were
    // handed over (the panel then closes).  On failure the panel stays
    // open and says why.
    bool load();
    bool isOpen() const { return myOpenState.getInt() == 1; }
    const std::string &getMessage() const { return myMessage; }
    TIVRO_ViewerManager *getViewer() const { return myViewer; }

    UI_Value myOpenState;
    UI_Value myLoad;
    UI_Value myPath;
    UI_Value myFrame;
    UI_Value myAudioTime;
    UI_Value myVolume;
    UI_Value mySustain;
    UI_Value myStretch;
    UI_Value myAudioFps;
    UI_Value myScrubFreq;

private:
    void set(UI_Value &v, double value);

    TIVRO_ViewerManager *myViewer;
    std::string myMessage;
};

#endif
