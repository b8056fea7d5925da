#ifndef TIVRO_SETTINGS_H
#define TIVRO_SETTINGS_H

// The viewer's settings dialog: playback range, rate, step, real time,
// play mode, RGB-only loading, the missing-frame mode and the Cineon
// conversion.  Changes apply at once to every viewer window; Save writes
// them as command-line options into the current profile of the first
// window, so the next start with that profile behaves the same.  One
// dialog for the process (getDialog), made on first use.

#include "AP_Interface.h"
#include "UI_StringList.h"
#include "UI_Value.h"

#include <string>

class TIVRO_WindowContext;
class UI_Window;

class TIVRO_Settings : public AP_Interface
{
public:
    static const char *const theUIFile;

    TIVRO_Settings();
    ~TIVRO_Settings() override;
    const char *className() const override { return "TIVRO_Settings"; }
    void initApplication(UI_Manager *uims, int argc, const char **argv) override;

    // The process's dialog, made on first use; peekDialog: null until then.
    static TIVRO_Settings *getDialog();
    static TIVRO_Settings *peekDialog();

    // The present state into the values.
    void refreshValues();
    void setRateValues(bool realTime, float rate);
    void setPlayModeValue(int mode);
    // The save button.
    void writeSettingsAsOptions();

    // Cuts the first whole option word "-<letter>" and count words after
    // it out of text; a letter inside a word or a file name is no option.
    static std::string removeOption(const std::string &text, char letter, int count);
    // The profile's command line with the viewer's options taken apart
    // and written again ("" stays ""), as the save starts from.
    static std::string normalizeCommandLine(const std::string &text);

    UI_Value &value(const char *name);
    bool isOpen() const { return myOpen.getInt() != 0; }
    bool isEnabled(const char *name) const;
    UI_Window *getWindow() const { return myWindow; }
    bool hasHandlers() const { return myHandlers; }

private:
    static TIVRO_WindowContext *firstManager();
    void keyPressed(int key);
    void rangeChanged();
    void stepChanged();
    void rateChanged();
    void realTimeChanged();
    void playModeChanged();
    void loadPlanesChanged();
    void missingFramesChanged();
    void cineonConvertChanged();
    void lutFileChanged();
    void cineonNumbersChanged();
    void updateCineonEnabling(const char *lutText);
    void buildWindow(UI_Manager *uims);
    void openChanged();
    void stopWatching();
    // Sets v to x and redraws it; notify also runs its handlers.
    void show(UI_Value &v, double x, bool notify);

    UI_Window *myWindow;
    UI_Value myOpen, myKey, myStart, myEnd, myStep, myRate, myRateModSource, myRealTime;
    UI_StringList myPlayMode, myLoadPlanes, myMissingFrames;
    UI_Value myCineonConvert, myLutFile, myCineonWhite, myCineonGamma, myCineonImageWhite, mySave;
    // The first window's frame value while open, and that window.
    UI_Value *myWatched;
    const void *myWatchedManager;
    bool myLutEnabled, myNumbersEnabled;
    bool myHandlers;
    // Set while the values are being filled: their handlers do nothing.
    int myFilling;
};

#endif
