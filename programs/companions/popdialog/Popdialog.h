#ifndef POPDIALOG_H
#define POPDIALOG_H

// The progress dialog: a window that follows the 272-byte progress block a
// host keeps keyed by its process id (host byte order):
//   0   int32    control word, written here: 0 run, 1 interrupt, 2 paused
//   4   float32  main progress
//   8   float32  second progress
//   12  int32    2 when the second text is valid
//   16  char[128] progress text (at most 127 shown)
//   144 char[128] second text
// Command line: popdialog [-t] [-o] [-i] <title> <pid>.  It ends with
// status 1 when the host is gone, the block is lost or, after an
// interrupt, the framework asks to quit; SIGTERM saves the window's place
// in ".popdialog" and ends it with 0.

#include "AP_Interface.h"
#include "UI_Value.h"
#include "UT_SharedMem.h"
#include "UT_StopWatch.h"

#include "SYS_Types.h"

#include <memory>
#include <string>

class UI_Feel;
class UI_Label;
class UI_Manager;
class UI_Spinner;
class UI_Window;
class UT_Signal;

class Popdialog : public AP_Interface, public UT_SharedMem
{
public:
    enum
    {
        BLOCK_SIZE = 272,
        CONTROL_OFFSET = 0,
        PROGRESS_OFFSET = 4,
        SECOND_PROGRESS_OFFSET = 8,
        SECOND_FLAG_OFFSET = 12,
        TEXT_OFFSET = 16,
        SECOND_TEXT_OFFSET = 144,
        TEXT_SIZE = 128,
        POLL_MS = 200
    };

    Popdialog();
    ~Popdialog() override;
    const char *className() const override { return "Popdialog"; }

    void initApplication(UI_Manager *uims, int argc, const char **argv) override;
    // -h or --help: the usage on standard output, without a window.
    int answerCommandLine(int argc, const char **argv) override;
    void getSignalList(int *list, int size) override;
    void preTerminateCallback() override {}

    // One look at the block (the timer repeats it every 200 ms).
    void poll();
    void savePreferences();

    // The elapsed-time text for a stopwatch reading; false (nothing shown)
    // when it rounds to 0 seconds or less.
    static bool formatElapsed(double seconds, std::string &text);

    UI_Window *getWindowFeel() const { return myWindow; }
    UI_Spinner *getSpinner() const { return mySpinner.get(); }
    UI_Label *getTimeLabel() const { return myTimeLabel; }
    UI_Value &getPauseValue() { return myPause; }
    UI_Value &getInterruptValue() { return myInterrupt; }
    const UI_Value &getProgressText() const { return myText; }
    const UI_Value &getSecondText() const { return mySecondText; }
    const UI_Value &getProgress() const { return myProgress; }
    const UI_Value &getSecondProgress() const { return mySecondProgress; }
    bool wantsSecondMeter() const { return mySecondMeter != 0; }
    bool wantsButtons() const { return myButtons != 0; }

private:
    void usage(const char *program);
    void buildWindow();
    void updateTime();
    void pauseChanged();
    void interruptChanged();
    void terminateRequested();
    void setControl(int32 word);
    static void sigterm(int);

    UI_Value myTitle;
    UI_Value myText;
    UI_Value myInterrupt;
    UI_Value mySecondText;
    UI_Value myX;
    UI_Value myY;
    UI_Value myProgress;
    UI_Value mySecondProgress;
    UI_Value myPause;
    UI_Label *myTimeLabel;
    UI_Feel *myTimeCell;
    std::unique_ptr<UI_Spinner> mySpinner;
    UI_Window *myWindow;
    std::unique_ptr<UT_Signal> mySignals;
    UT_StopWatch myStopWatch;
    UI_Manager *myManager;
    int32 myPid;
    int32 mySecondMeter;
    uint8 myRasterSpinner;
    uint8 myButtons;
    bool myQuitInterest;
    // Timers scheduled by this dialog run only while it lives.
    std::shared_ptr<bool> myAlive = std::make_shared<bool>(true);
};

#endif
