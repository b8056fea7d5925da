#ifndef TIVRO_AUDIOPANEL_H
#define TIVRO_AUDIOPANEL_H

// The audio panel of a window: the sound file and how it lines up with
// the images.  Its values carry the names its interface file
// "tivro9.0.653/TIVRO_AudioPanel.ui" binds ("openState", "load",
// "frame.val", "audiotime.val", "volume.val", "sustain.val",
// "stretch.val", "audiofps.val", "scrubfreq.val"; the chosen file is
// "fchooser.val", shown by the chooser "fchooser.gad").  Loading tests
// the file in a clip of its own, so that a file that fails leaves the
// loaded audio alone.

#include "AP_Interface.h"
#include "UI_Value.h"

#include <string>

class SI_FileChooser;
class TIVRO_WindowContext;
class UI_Window;

class TIVRO_AudioPanel : public AP_Interface
{
public:
    static const char *const theUIFile;

    explicit TIVRO_AudioPanel(TIVRO_WindowContext *viewer);
    ~TIVRO_AudioPanel() override;
    const char *className() const override { return "TIVRO_AudioPanel"; }
    // Binds the values, reads the interface file and builds the window
    // (none without a UI manager).
    void initApplication(UI_Manager *uims, int argc, const char **argv) override;

    void show(const char *path, float volume, int frame, float time, int sustain, int stretch, int rate,
              int scrubRate);
    // The load button: true when the file loaded and the settings were
    // handed over (the panel then closes).  On failure the user is asked
    // to retry (the panel stays open) or abort (it closes).
    bool load();
    bool isOpen() const { return myOpenState.getInt() == 1; }
    const std::string &getMessage() const { return myMessage; }
    TIVRO_WindowContext *getViewer() const { return myViewer; }
    UI_Window *getWindow() const { return myWindow; }
    SI_FileChooser *getChooser() const { return myChooser; }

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
    void fail(const std::string &file, const char *detail);

    TIVRO_WindowContext *myViewer;
    UI_Window *myWindow;
    SI_FileChooser *myChooser;
    std::string myMessage;
};

#endif
