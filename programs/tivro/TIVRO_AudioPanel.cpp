/*
 * Builds the window that picks a sound file and its sync values, and hands them to TIVRO_Audio.
 * The widgets share the UI_Value members, so show() fills the window by setting values and the
 * Load button reaches load() through an interest on myLoad. load() tries the file, passes the
 * fields on and closes the panel through myOpenState, whose interest opens and closes the window.
 * Problems go to fail(), which lets the user retry or abort.
 */
#include "TIVRO_AudioPanel.h"
#include "TIVRO_InterfaceFile.h"

#include "CL_Clip.h"
#include "TIVRO_MemoryLimit.h"
#include "SI_FileChooser.h"
#include "SI_MessageDialog.h"
#include "TIVRO_Audio.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_InputField.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"
#include "UT_String.h"

#include <cstdio>

const char *const TIVRO_AudioPanel::theUIFile = "tivro9.0.653/TIVRO_AudioPanel.ui";

namespace
{
// Numbers the windows so that each panel asks for a name of its own: the first gets
// "audiopanel.gad1".
int thePanelCount = 0;
const char *const theDetail =
    "The file may not exist at the specified location, or it may be in use by another program.";
} // namespace

// The starting values match those of TIVRO_Audio::Settings, such as rate 30 and scrub rate 45. The
// virtual call in the body runs this class's own initApplication(), since a subclass is not yet
// constructed.
TIVRO_AudioPanel::TIVRO_AudioPanel(TIVRO_WindowContext *viewer)
    : AP_Interface("TIVRO_AudioPanel"), myOpenState(0.0), myLoad(0.0), myPath(""), myFrame(1.0),
      myAudioTime(0.0), myVolume(1.0), mySustain(1.0), myStretch(1.0), myAudioFps(30.0), myScrubFreq(45.0),
      myViewer(viewer), myWindow(nullptr), myChooser(nullptr)
{
    initApplication(UI_Manager::getManager(), 0, nullptr);
}

TIVRO_AudioPanel::~TIVRO_AudioPanel()
{
    // The manager is looked up again because it may be gone by now. myWindow is null when the
    // panel was built without one.
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

void
TIVRO_AudioPanel::initApplication(UI_Manager *uims, int, const char **)
{
    const struct
    {
        const char *name;
        UI_Value *value;
    } values[] = {{"openState", &myOpenState},     {"load", &myLoad},
                  {"frame.val", &myFrame},         {"audiotime.val", &myAudioTime},
                  {"volume.val", &myVolume},       {"sustain.val", &mySustain},
                  {"stretch.val", &myStretch},     {"audiofps.val", &myAudioFps},
                  {"scrubfreq.val", &myScrubFreq}, {"fchooser.val", &myPath}};
    // Bound before the interface file is loaded, since that file refers to the values by these
    // names.
    for (const auto &v : values)
        bindValue(v.name, v.value);
    myLoad.addInterest(this, [this](UI_Value *) { load(); });
    myOpenState.addInterest(this, [this](UI_Value *v) {
        if (!myWindow)
            return;
        if (v->getInt() == 1)
            myWindow->open();
        else
            myWindow->close();
    });

    // Both early returns leave myWindow and myChooser null. The interests are already in place,
    // and the code that uses the two pointers tests them first.
    if (!TIVRO_InterfaceFile::load(*this, theUIFile, uims))
        return;
    if (!uims)
        return;
    myWindow = uims->getWindow(("audiopanel.gad" + std::to_string(++thePanelCount)).c_str());
    myWindow->setTitle("Load Audio");
    myWindow->setPosition(0.6, 0.6);
    myWindow->setMargin(0.08);
    myWindow->setSpacing(0.06);
    // "fchooser.gad": the sound file.
    myChooser = new SI_FileChooser(8, nullptr, 8);
    myChooser->setFilterMask(64);
    // The chooser works on myPath, so load() can read the path there whether or not a chooser
    // exists.
    myChooser->setValue(&myPath);
    myChooser->setMinWidth(4.5);
    myWindow->appendChild(myChooser);
    UI_TriggerButton *loadButton = new UI_TriggerButton("Load", UI_TriggerButton::MOMENTARY);
    loadButton->setValue(&myLoad);
    myWindow->appendChild(loadButton);
    UI_Feel *sync = new UI_Feel(UI_Feel::ROW);
    sync->setSpacing(0.06);
    sync->appendChild(new UI_InputField("Frame", &myFrame));
    sync->appendChild(new UI_InputField("Audio Time", &myAudioTime, UI_InputField::FLOAT));
    sync->appendChild(new UI_InputField("Volume", &myVolume, UI_InputField::FLOAT));
    myWindow->appendChild(sync);
    UI_Feel *scrub = new UI_Feel(UI_Feel::ROW);
    scrub->setSpacing(0.06);
    // valueChanged() is called by hand once so that each toggle starts out showing its value,
    // which is 1 for both.
    for (const auto &t : {std::make_pair("Scrub Sustain", &mySustain), std::make_pair("Audio Rate", &myStretch)})
    {
        UI_TriggerButton *b = new UI_TriggerButton(t.first, UI_TriggerButton::TOGGLE);
        b->setValue(t.second);
        b->valueChanged(t.second);
        scrub->appendChild(b);
    }
    scrub->appendChild(new UI_InputField("FPS", &myAudioFps));
    scrub->appendChild(new UI_InputField("Scrub Rate", &myScrubFreq));
    myWindow->appendChild(scrub);
    // Closing the window by its own controls also goes through myOpenState, which keeps isOpen()
    // right.
    myWindow->setCloseCallback([this] {
        myOpenState.setValue(0.0);
        myOpenState.changed();
    });
}

void
TIVRO_AudioPanel::set(UI_Value &v, double value)
{
    // changed() runs the interests, so setting myOpenState this way is what opens or closes the
    // window.
    v.setValue(value);
    v.changed();
    v.refresh();
}

void
TIVRO_AudioPanel::show(const char *path, float volume, int frame, float time, int sustain, int stretch,
                       int rate, int scrubRate)
{
    set(myOpenState, 1);
    // A null path keeps the file chosen before, while the other fields are replaced.
    if (path)
    {
        if (myChooser)
            myChooser->setPath(path);
        else
        {
            myPath.setValue(path);
            myPath.changed();
        }
    }
    set(myFrame, frame);
    set(myAudioTime, time);
    set(mySustain, sustain);
    set(myStretch, stretch);
    set(myAudioFps, rate);
    set(myVolume, volume);
    set(myScrubFreq, scrubRate);
}

void
TIVRO_AudioPanel::fail(const std::string &file, const char *detail)
{
    const std::string text = "Cannot load audio file " + file;
    // Kept for getMessage(). load() clears it once a file has passed its test.
    myMessage = text + "\n" + detail;
    // The answer is the button's index: Retry is 0 and Abort is 1.
    const char *const buttons[] = {"Retry", "Abort", nullptr};
    // Retry keeps the panel open with its values; Abort closes it.
    if (SIopenPromptDialog(text.c_str(), buttons, UI_Manager::WARNING, 0, detail, "Tivro") == 1)
        set(myOpenState, 0);
}

bool
TIVRO_AudioPanel::load()
{
    // A deep copy, so the expansion leaves the variables in myPath as the user typed them.
    UT_String path(UT_String::ALWAYS_DEEP, myPath.getString().c_str());
    path.expandVariables();
    const std::string file = path.buffer() ? path.buffer() : "";
    // A clip of its own: a failed test leaves the loaded audio alone.
    {
        // The inner block frees the trial samples before setAudioSettings() reads the file again,
        // so the two copies are not held together.
        CL_Clip trial;
        if (trial.load(file.c_str(), TIVRO_MemoryLimit::bytes(TIVRO_WindowContext::settingsOf(myViewer))) != 0)
        {
            fail(file, theDetail);
            return false;
        }
    }
    myMessage.clear();
    // False can only mean a rate below 1, which is why the message below speaks of rates and not
    // of the file.
    if (!TIVRO_Audio::setAudioSettings(file.c_str(), myFrame.getInt(), float(myAudioTime.getFloat()),
                                       float(myVolume.getFloat()), mySustain.getInt(), myStretch.getInt(),
                                       myAudioFps.getInt(), myScrubFreq.getInt(), true))
    {
        fail(file, "The audio and scrub rates must be 1 or more.");
        return false;
    }
    set(myOpenState, 0);
    return true;
}
