/*
 * Each viewer window joins a 2D image view, a play bar, a sequence menu and stowable bars to one
 * set of image sources shared by every window. createViewer builds a viewer, lets initApplication
 * read the command line once and lay out the window, then opens it and, for the first window, runs
 * the startup work. After that control runs through UI values: a gadget, hotkey or method sets a
 * value and calls changed(), and the interests registered in the constructor and addInterests do
 * the work. Sources, the background image and the time value are common to the windows, so changes
 * to sources walk theManagers.
 */
#include "TIVRO_ViewerManager.h"
#include "TIVRO_InterfaceFile.h"

#include "TIVRO_Commands.h"
#include "IMGUI_FileDialog.h"
#include "IMGUI_View2D.h"
#include "IMGUI_ViewerPrefs.h"
#include "SI_FileChooser.h"
#include "SI_FileHistoryMenu.h"
#include "SI_MainMenu.h"
#include "SI_MessageDialog.h"
#include "SI_ProgressMeter.h"
#include "SI_StowBar.h"
#include "PXL_Raster.h"
#include "TIL_Access.h"
#include "TIL_Sequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_Audio.h"
#include "TIVRO_AudioPanel.h"
#include "TIVRO_Hotkeys.h"
#include "TIVRO_ListenControl.h"
#include "TIVRO_LoadFile.h"
#include "TIVRO_Playback.h"
#include "TIVRO_Precacher.h"
#include "TIVRO_SavePreview.h"
#include "TIVRO_Settings.h"
#include "TIVRO_SourceFile.h"
#include "TIVRO_Blocking.h"
#include "TIVRO_SourceSocket.h"
#include "UI_ChoiceMenu.h"
#include "UI_HelpFeel.h"
#include "UI_InputField.h"
#include "UI_Menu.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"
#include "UT_PathSearch.h"
#include "UT_Signal.h"
#include "UT_String.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

const char *const TIVRO_ViewerManager::theUIFile = "tivro9.0.653/TIVRO_ViewerManager.ui";

namespace
{
// Cleared by the first createViewer that gets as far as an open window, so precaching, scripts,
// start of play and the difference settings run once per process.
bool theFirstViewer = true;
// True until the first successful createViewer is nearly done. Meanwhile addSource leaves the
// current source alone, and initApplication applies the play mode, zoom, range and gamma of the
// settings.
bool theBuildingFirst = true;
// Set as soon as reading begins, so later windows skip the command line even if the first reading
// failed.
bool theCommandLineRead = false;
bool theStartupEnded = false;
// The exit status that startupEnded hands out; it has meaning once theStartupEnded is true.
int theStartupStatus = 0;
// Numbers the viewers from 1. The number is appended to window names, as in tivro.gad2, so that
// the windows of two viewers do not share a name.
int theViewerCount = 1;
// Given to the play bar of every viewer, which ties all windows to one current time.
UI_Value theTimeValue(0.0);
// Written by the signal handler and read on the interface thread. volatile sig_atomic_t is the
// type the language allows a handler to store to, so do not widen it to an ordinary bool or a
// struct.
volatile sig_atomic_t theStopListening = 0;
// One background serves all windows. loadBackground replaces it, whichever viewer asks.
std::shared_ptr<TIVRO_SourceFile> theBackgroundSource;
std::shared_ptr<const PXL_Raster> theBackgroundImage;
// Made by the first viewer's constructor and kept, so that further viewers do not install the
// handler again.
UT_Signal *theSignal = nullptr;

// Runs in signal context, where locks, allocation and UI calls are not allowed. The flag is picked
// up by the callback that initApplication gives to setSignalCallback.
void
stopListeningOnSignal(int)
{
    // Only recorded: listening belongs to the interface thread.
    theStopListening = 1;
    UI_Manager::wakeFromSignal();
}

// Rounds to the nearest integer with halves going up: 2.5 gives 3 and -2.5 gives -2, where
// std::round would give -3. Frame numbers therefore round the same way on both sides of 0.
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}

} // namespace

TIVRO_ViewerManager::TIVRO_ViewerManager() : TIVRO_ViewerManager(TIVRO_CommandLine::settings())
{
}

// Sets up all that needs no window: values, view callbacks, menus and the background chooser. The
// window itself waits for initApplication. myBar is a plain pointer to the bar that myOwnBar owns;
// it stays in use after buildWindow passes the ownership on.
TIVRO_ViewerManager::TIVRO_ViewerManager(TIVRO_SettingsRecord &settings)
    : IMGUI_ViewerManager("imgview"), myOwnBar(new TIVRO_Playback(this, &theTimeValue)),
      myBar(myOwnBar.get()), myManager(nullptr), myWindow(nullptr),
      myViewFeel(nullptr), myOpenState(0.0), myFps(30.0), myRealTime(0.0), myStatus(""), myBackgroundFile(""), myDoubleBuffer(1.0), myToggleUI(1.0), myTopmost(0.0),
      myFullScreen(0.0), myHelp(1.0), myAudioFile(""), myAudioFrame(1.0), myAudioTime(0.0),
      myVolume(1.0), myMute(0.0), myKeypress(""), myHostFrameGadget(0.0), myExportBlockingGadget(0.0),
      myMenuBar(nullptr), mySeqMenu(nullptr), myHidden(false),
      mySettings(settings), myMissingMode(settings.missingMode), myNumber(theViewerCount++)
{
    if (!theSignal)
        theSignal = new UT_Signal(SIGUSR1, stopListeningOnSignal, false);
    myRecentFiles.reset(new SI_FileHistoryMenu(1, true));
    myLoop.append("Loop");
    myLoop.append("Play Once");
    myLoop.append("Zig Zag");
    myMainMenu.reset(new SI_MainMenu);
    myMainMenu->setHotkeyValueName("keypress");
    myMainMenu->setAlternateHotkeyPrefix("tivro.");
    // The view asks for its picture through this callback, and currentImage also writes back the
    // frame number it chose.
    getView2D()->setImageFunction([this](int &frame) { return currentImage(frame); });
    // The difference display compares with the template source.
    getView2D()->setCompareFunction([this](int frame) -> std::shared_ptr<const PXL_Raster> {
        TIVRO_ImageSource *t = dynamic_cast<TIVRO_ImageSource *>(getTemplateSource());
        // myTemplate is the placeholder that stands in until a real source is loaded, so there is
        // nothing to compare with while it is the template.
        if (!t || t == myTemplate.get())
            return nullptr;
        auto raster = std::make_shared<PXL_Raster>();
        if (!t->getImage(*raster, frame, true))
            return nullptr;
        return raster;
    });
    getView2D()->setBackgroundFunction(
        [this](IMGUI_Viewport2D *port, int frame) { return getBackgroundImage(port, frame); });
    getView2D()->setMouseFunction([this](int x, int y) {
        if (TIVRO_SourceSocket *s = dynamic_cast<TIVRO_SourceSocket *>(getCurrentSource()))
        {
            // The view shows pixels square: back to display pixels.
            const TIL_Sequence *seq = s->getSequenceInfo(theCurrentTime);
            const float aspect = seq ? seq->getAspect() : 1.0f;
            // Scales x by the pixel aspect and rounds: with an aspect of 2, view column 100
            // becomes 200. An aspect of 0 or below, or exactly 1, leaves x as it is.
            s->setMouseLocation(aspect > 0 && aspect != 1 ? int(std::floor(x * aspect + 0.5)) : x, y);
        }
    });
    // Audio values, and the hotkey symbols the menu and the custom menu send.
    setValueSymbol("audiofile.val", &myAudioFile);
    setValueSymbol("audioframe.val", &myAudioFrame);
    setValueSymbol("audiotime.val", &myAudioTime);
    setValueSymbol("volume.val", &myVolume);
    setValueSymbol("mute.val", &myMute);
    // A change to any one of the five sends them all, since applyAudioValues passes the whole set
    // in one call.
    for (UI_Value *v : {&myAudioFile, &myAudioFrame, &myAudioTime, &myVolume, &myMute})
        v->addInterest(this, [this](UI_Value *) { applyAudioValues(); });
    // The opposite direction: settings changed elsewhere are copied into this viewer's values. The
    // value is shared by all viewers, so the destructor must take this interest away again.
    TIVRO_Audio::getAudioChangedValue().addInterest(this, [this](UI_Value *) { showAudioValues(); });
    showAudioValues();
    setValueSymbol("keypress", &myKeypress);
    myKeypress.addInterest(this, [this](UI_Value *v) { TIVRO_Hotkeys::handleKeypress(this, v->getString()); });
    TIVRO_ListenControl::bindValues(this);
    // The background chooser and the comment editor.
    myOwnBgChooser.reset(new SI_FileChooser(8, nullptr, 1));
    // Kept as a plain pointer because the owning pointer is released to the window when the
    // chooser is first opened.
    myBgChooser = myOwnBgChooser.get();
    myBgChooser->setValue(&myBackgroundFile);
    setValueSymbol("bgload.val", &myBgLoad);
    // bgload.val acts as the open state of the chooser: 0 closes it and anything else opens it,
    // building the window on first use.
    myBgLoad.addInterest(this, [this](UI_Value *v) {
        UI_Manager *m = UI_Manager::getManager();
        if (!v->getInt())
        {
            if (myBgWindow)
                myBgWindow->close();
            return;
        }
        if (!m)
            return;
        if (!myBgWindow)
        {
            myBgWindow = m->getWindow(("bgload.gad" + std::to_string(myNumber)).c_str());
            myBgWindow->setTitle("Load Background");
            // The window takes over the chooser here. This runs once, as myBgWindow is set from
            // then on; a second release would append null.
            myBgWindow->appendChild(myOwnBgChooser.release());
            // Closing the window by its own controls must also bring bgload.val back to 0, or the
            // value would go on claiming that the chooser is open.
            myBgWindow->setCloseCallback([this] {
                myBgLoad.setValue(0.0);
                myBgLoad.changed();
            });
        }
        myBgWindow->open();
    });
    myBackgroundFile.addInterest(this, [this](UI_Value *) {
        // A pick ends the chooser.
        if (myBgLoad.getInt())
        {
            myBgLoad.setValue(0.0);
            myBgLoad.changed();
        }
    });
    setValueSymbol("addcomment.val", &myAddComment);
    setValueSymbol("applycomment.val", &myApplyComment);
    myApplyComment.addInterest(this, [this](UI_Value *) { applyComment(); });
    // Works like the background chooser: the value is the window's open state, the window is made
    // on first use, and its close callback puts the value back to 0.
    myAddComment.addInterest(this, [this](UI_Value *v) {
        UI_Manager *m = UI_Manager::getManager();
        if (!v->getInt())
        {
            if (myCommentWindow)
                myCommentWindow->close();
            return;
        }
        if (!m)
            return;
        if (!myCommentWindow)
        {
            myCommentWindow = m->getWindow(("commentedit.gad" + std::to_string(myNumber)).c_str());
            myCommentWindow->setTitle("Comment");
            myCommentWindow->appendChild(new UI_InputField("Comment", &myCommentText, UI_InputField::TEXT));
            UI_TriggerButton *apply = new UI_TriggerButton("Apply", UI_TriggerButton::MOMENTARY);
            apply->setValue(&myApplyComment);
            myCommentWindow->appendChild(apply);
            myCommentWindow->setCloseCallback([this] {
                myAddComment.setValue(0.0);
                myAddComment.changed();
            });
        }
        myCommentWindow->open();
    });
}

TIVRO_ViewerManager::~TIVRO_ViewerManager()
{
    // This value outlives the viewer and its callback holds this, so a leftover interest would
    // call into a destroyed object.
    TIVRO_Audio::getAudioChangedValue().removeInterest(this);
    TIVRO_ListenControl::forgetValues(this);
    clearImageCache();
    myBackgroundFile.removeInterest(this);
    if (UI_Manager *m = UI_Manager::getManager())
    {
        // The windows are deleted through the manager that handed them out. Without a manager they
        // are left alone.
        for (UI_Window *w : {myCommentWindow, myBgWindow})
            if (w)
                m->deleteWindow(w);
        if (myWindow)
            m->deleteWindow(myWindow);
    }
}

// Tells the caller whether startup has finished without a usable window. The status is written in
// either case and is 0 as long as nothing failed.
bool
TIVRO_ViewerManager::startupEnded(int &status)
{
    status = theStartupStatus;
    return theStartupEnded;
}

std::string
TIVRO_ViewerManager::sourceCommand(const std::string &path)
{
    return TIVRO_Commands::sourceCommand(path);
}

bool
TIVRO_ViewerManager::runScript(const std::string &path)
{
    return TIVRO_Commands::runScriptFile(path.c_str());
}

TIVRO_ViewerManager *
TIVRO_ViewerManager::createViewer(UI_Manager *uims, int argc, const char **argv)
{
    return createViewer(uims, argc, argv, TIVRO_CommandLine::settings());
}

// The order matters: sources are copied before the window is built so its menu can list them, and
// hotkeys, audio and scripts come after the window is open. The viewer is returned even when
// building failed, so callers should look at isBuilt or startupEnded.
TIVRO_ViewerManager *
TIVRO_ViewerManager::createViewer(UI_Manager *uims, int argc, const char **argv,
                                  TIVRO_SettingsRecord &settings)
{
    TIVRO_ViewerManager *v = new TIVRO_ViewerManager(settings);
    TIVRO_Commands::installViewerCommands();
    if (theManagers.size() > 1)
    {
        TIVRO_ViewerManager *first = dynamic_cast<TIVRO_ViewerManager *>(theManagers.front());
        // Calls the base method by name. The override would hand each source to every window again
        // and duplicate it in those that already have it.
        for (int i = 0; first && first != v && i < first->getNumSources(); ++i)
            v->IMGUI_ViewerManager::addSource(first->getSourcePtr(i));
    }
    v->initApplication(uims, argc, argv);
    // Leaves before the first-viewer flags are touched, as no window exists to open or to run
    // startup work on.
    if (!v->isBuilt())
        return v;
    v->open(1);
    TIVRO_Hotkeys::install(v);
    TIVRO_Audio::attach(v);
    if (theFirstViewer)
    {
        theFirstViewer = false;
        TIVRO_SettingsRecord &s = v->mySettings;
        // The precacher lives for this one statement, so its constructor and destructor have both
        // run before the scripts start.
        if (s.precacheAll)
            TIVRO_Precacher precache(v, nullptr);
        for (const std::string &script : s.scripts)
            TIVRO_Commands::runScriptFile(script.c_str());
        float first, last;
        v->getPlaybar()->getPlayRange(first, last);
        // A range of a single frame has nothing to play. The request is cleared once it has been
        // honoured.
        if (s.playAtStart && first != last)
        {
            v->getPlaybar()->startPlay(1);
            s.playAtStart = false;
        }
        if (s.diffGiven)
        {
            v->getDiffDialog().setCurrentDiffMethod(s.diffMode);
            // The position is set before the difference display is enabled, so that the first
            // comparison already uses it.
            if (s.diffPositionGiven)
            {
                v->getDiffDialog().setBlendFactor(s.blendFactor);
                v->getDiffDialog().blendChanged(nullptr);
            }
            v->setDiffEnable(true);
            v->compareChanged(nullptr);
        }
        if (s.aspectDisplay >= 0)
            v->getView2D()->setPixelAspectDisplay(s.aspectDisplay != 0);
        TIVRO_ListenControl::startup(v);
    }
    // From here on a source added to any window also becomes its current source.
    theBuildingFirst = false;
    const std::string &err = v->mySettings.loadError;
    // Shown for the first window alone; another window made from the same settings would otherwise
    // repeat the message.
    if (!err.empty() && theManagers.size() == 1)
        SIopenMessageDialog(err.c_str(), UI_Manager::WARNING, nullptr, "Tivro");
    return v;
}

void
TIVRO_ViewerManager::addCustomMenuItems(UI_Menu *menu)
{
    TIVRO_Commands::appendCustomMenuItems(menu);
}

// Made on first request and kept for the life of the viewer, like the file and load dialogs.
TIVRO_SavePreview *
TIVRO_ViewerManager::getSavePreview()
{
    if (!mySavePreview)
        mySavePreview.reset(new TIVRO_SavePreview(this));
    return mySavePreview.get();
}

IMGUI_FileDialog *
TIVRO_ViewerManager::getFileDialog()
{
    if (!myFileDialog)
        myFileDialog.reset(new IMGUI_FileDialog(this));
    return myFileDialog.get();
}

namespace
{
// The source a port shows: the viewer has one port, the view's source.
std::shared_ptr<TIL_ImageSource>
portSource(const IMGUI_ViewerManager *viewer, int port)
{
    // Guards every way of having no source: a port other than 0, no current source, or an index
    // past the end all give null, on which the save methods return false.
    const int index = viewer->getCurrentSourceIndex();
    if (port != 0 || index < 0 || index >= viewer->getNumSources())
        return nullptr;
    return viewer->getSourcePtr(index);
}
} // namespace

// Opens the save dialog with its range narrowed to the current frame. Start and end get the same
// rounded number, so a bar position of 12.6 fills in 13 for both.
bool
TIVRO_ViewerManager::saveFrame()
{
    std::shared_ptr<TIL_ImageSource> source = portSource(this, mySavingPort);
    if (!source)
        return false;
    IMGUI_FileDialog *dialog = getFileDialog();
    dialog->open(source, "Save Frame ", IMGUI_FileDialog::SAVE_FRAME);
    const int frame = int(std::floor(myBar->getCurrentFrame() + 0.5));
    for (UI_Value *v : {&dialog->frameStart(), &dialog->frameEnd()})
    {
        v->setValue(double(frame));
        v->refresh();
    }
    return true;
}

// Unlike saveFrame, this leaves the range as the dialog sets it up.
bool
TIVRO_ViewerManager::saveSequence()
{
    std::shared_ptr<TIL_ImageSource> source = portSource(this, mySavingPort);
    if (!source)
        return false;
    getFileDialog()->open(source, "Save Sequence ", IMGUI_FileDialog::SAVE_SEQUENCE);
    return true;
}

// Stores the edited text at the current time in the current source; a source that is not a
// TIVRO_ImageSource is passed over.
void
TIVRO_ViewerManager::applyComment()
{
    // The text is copied before the editor is told to close, so the closing cannot affect what is
    // stored.
    const std::string text = myCommentText.getString();
    myAddComment.setValue(0.0);
    myAddComment.changed();
    if (TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(getCurrentSource()))
        src->setComment(text.c_str(), double(theCurrentTime));
}

TIVRO_LoadFile *
TIVRO_ViewerManager::getLoadDialog()
{
    if (!myLoadDialog)
        myLoadDialog.reset(new TIVRO_LoadFile(this));
    return myLoadDialog.get();
}

void
TIVRO_ViewerManager::openLoadDialog(bool openMode)
{
    getLoadDialog()->openDialog(openMode ? 0 : 1, nullptr);
}

// Loads the chosen history entry. The name is looked up on the texture path first, and if that
// finds nothing the name is used as it stands.
void
TIVRO_ViewerManager::openRecentFile()
{
    const std::string name = myRecentFiles->getFile(myRecentFiles->getInt());
    if (name.empty())
        return;
    UT_String found;
    std::string path = name;
    if (UT_PathSearch::getInstance(UT_TEXTURE_PATH)->findFile(found, name.c_str()) && found.buffer())
        path = found.buffer();
    getLoadDialog()->loadFile(path.c_str(), 0, nullptr, true, false, 1, 1);
}

void
TIVRO_ViewerManager::openLoadDialogWhenEmpty()
{
    // A viewer listening for renders or flipbooks waits for them instead.
    const UI_Value *listening = getValueSymbol("socket_server");
    const TIVRO_SettingsRecord &s = mySettings;
    // The value exists once something has defined the symbol, hence the null test. The two
    // settings cover listening that was asked for but is not yet shown by the value.
    if ((listening && listening->getInt() != 0) || s.listenRenders || s.listenFlipbooks)
        return;
    if (getNumSources() == 0)
        openLoadDialog(true);
}

// Fills the settings, builds the sources and sets the play range and template from them. It
// returns false when the program is to end, having recorded the status and told the manager to
// terminate.
bool
TIVRO_ViewerManager::readCommandLine(UI_Manager *uims, int argc, const char **argv)
{
    TIVRO_SettingsRecord &s = mySettings;
    theCommandLineRead = true;
    // Read before the arguments are parsed, so that an option handled by the parser can still
    // replace the rate. strtol stops at the first non-digit, so "24fps" reads as 24; negative
    // numbers and those above 2 to the power 30 are ignored.
    const char *fps = std::getenv("FPS");
    if (fps && *fps)
    {
        const long v = std::strtol(fps, nullptr, 10);
        if (v >= 0 && v <= 1073741824)
            myBar->setFrameRate(float(v));
    }
    std::vector<TIVRO_CommandLine::FileArg> files;
    const int rc = TIVRO_CommandLine::parse(argc, argv, myBar, files, mySettings);
    getProfileDialog().setProfile(s.profile);
    if (rc != 0)
    {
        theStartupEnded = true;
        // A positive result is an orderly end with exit status 0, a negative one a failure with
        // status 1. Both stop the start here.
        theStartupStatus = rc > 0 ? 0 : 1;
        uims->terminate(theStartupStatus);
        return false;
    }
    std::vector<std::shared_ptr<TIVRO_ImageSource>> sources;
    TIVRO_CommandLine::buildSources(this, files, sources, mySettings);
    for (auto &src : sources)
        addSource(src);
    // A negative frame sets up the range without asking for a particular frame.
    updateFrameRange(-1);
    theTimeValue.setValue(double(myBar->getStartTime()));
    // addSource made the first source the template, replacing the placeholder. Here the last one
    // takes over: with sources A, B and C the template ends up as C.
    if (getNumSources() > 0)
        setTemplateSource(getSource(getNumSources() - 1));
    return true;
}

// Runs in a fixed order: the placeholder template, the command line, the value symbols, the menus,
// the interface file, the window, and at the end the interests that need the window. A failure on
// the way returns before the window is built.
void
TIVRO_ViewerManager::initApplication(UI_Manager *uims, int argc, const char **argv)
{
    myManager = uims;
    myTemplate.reset(new TIVRO_SourceFile(this, -1, true));
    setTemplateSource(myTemplate.get());
    TIVRO_SettingsRecord &s = mySettings;
    // For later windows the first test is already false and the arguments are not looked at, which
    // is why openAnotherWindow can pass none.
    if (!theCommandLineRead && !readCommandLine(uims, argc, argv))
        return;
    setValueSymbol("openState", &myOpenState);
    setValueSymbol("fps.val", &myFps);
    setValueSymbol("realtime.val", &myRealTime);
    setValueSymbol("status.val", &myStatus);
    setValueSymbol("seq.val", &mySeq);
    setValueSymbol("loop.val", &myLoop);
    setValueSymbol("tivro.toggledbuf", &myDoubleBuffer);
    setValueSymbol("tivro.toggleui", &myToggleUI);
    setValueSymbol("tivro.toggletopmost", &myTopmost);
    setValueSymbol("tivro.fullscreen", &myFullScreen);
    setValueSymbol("tivro.togglehelp", &myHelp);
    myHelp.setValue(s.help ? 1.0 : 0.0);
    // No interest is attached yet, so this only stores the value. The window gets it by the direct
    // setKeepOnTop call further down.
    if (s.topmost)
        myTopmost.setValue(1.0);
    setValueSymbol("bgfile.val", &myBackgroundFile);
    setValueSymbol("audiooptions.val", &myAudioOptions);
    for (int bar = 0; bar < NUM_BARS; ++bar)
        setValueSymbol(getBarValueName(bar), &getBarValue(bar));
    // The interface file opens the stow bars.
    for (const char *name : {"unstowMenubar", "unstowAudio", "unstowPlaybar"})
        getValueSymbol(name, true);
    setValueSymbol("recentfiles.menu", myRecentFiles.get());
    myRecentFiles->addInterest(this, [this](UI_Value *) { openRecentFile(); });
    myCustomMenu.reset(new UI_Menu("Custom"));
    addCustomMenuItems(myCustomMenu.get());
    myMainMenu->appendMenu(myCustomMenu.get());
    // The menu bar is a loose pointer until buildWindow puts it in the window, so a return in
    // between has to delete it. The custom menu is appended before this call so that it is there
    // when the bar is made.
    UI_Feel *menuBar = myMainMenu->parseXMLMenuFilesAndGetMenuBar(*this, "MainMenuTivro", nullptr);
    myBackgroundFile.addInterest(this, [this](UI_Value *) { backgroundChanged(); });
    UI_HelpFeel::setHelpEnable("tivro.togglehelp");
    myFps.setValue(double(theFrameRate));
    myRealTime.setValue(double(myBar->getRealTime()));

    std::string uiPath;
    const TIVRO_InterfaceFile::Read read = TIVRO_InterfaceFile::read(*this, theUIFile, uiPath);
    if (read != TIVRO_InterfaceFile::READ)
    {
        if (read == TIVRO_InterfaceFile::UNOPENED)
            uims->errorMessage(UI_Manager::ERROR, "tivro: cannot read the interface file %s",
                               uiPath.c_str());
        else
            uims->errorMessage(UI_Manager::ERROR, "tivro: cannot build the window from %s",
                               uiPath.c_str());
        delete menuBar;
        // Recorded before terminating, so that startupEnded can report the failure with status 1.
        theStartupEnded = true;
        theStartupStatus = 1;
        uims->terminate(1);
        return;
    }

    if (theBuildingFirst)
    {
        SI_Playback::setPlayMode(myBar, s.playMode);
        setLoopValue(s.playMode);
        setZoomFactor(s.zoom);
        if (s.rangeGiven)
        {
            // Times turn into frames as rate x time + 1, because frame 1 lies at time 0: at 24
            // frames a second a start of 1 s is frame 25 and an end of 2 s is frame 49.
            const float r = theFrameRate;
            myBar->setTimeRange(s.rangeStart, s.rangeEnd);
            myBar->setPlayEvery(float(s.frameStep));
            myBar->updateFromManager();
            for (int i = 0; i < getNumSources(); ++i)
                if (TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(getSource(i)))
                    src->setFrameRange(true, nearest(r * s.rangeStart) + 1, nearest(r * s.rangeEnd) + 1);
        }
        // A negative gamma means that none was given. The default is changed as well as this view,
        // so the preferences agree with what is shown.
        if (s.gamma >= 0)
        {
            IMGUI_ViewerPrefs::theDefGamma = s.gamma;
            getView2D()->setGamma(s.gamma);
        }
    }
    if (!IMGUI_ViewerPrefs::theBackgroundFile.empty())
    {
        loadBackground();
        for (int i = 0; i < IMGUI_View2D::MAX_VIEWPORTS; ++i)
            if (IMGUI_Viewport2D *port = getView2D()->getViewport(i))
                port->setTransparency(true);
    }
    // Expands variables in a LUT path. The string is a deep copy because expansion edits it in
    // place, and a null buffer becomes an empty string.
    auto expand = [](const std::string &text) {
        UT_String e(UT_String::ALWAYS_DEEP, text.c_str());
        e.expandVariables();
        return std::string(e.buffer() ? e.buffer() : "");
    };
    if (!s.displayLUT.empty())
        IMGUI_ViewerPrefs::setDisplayLUT(expand(s.displayLUT).c_str());
    if (!s.inspectLUT.empty())
        IMGUI_ViewerPrefs::setInspectLUT(expand(s.inspectLUT).c_str());
    // -1 in the first entry marks a region that was not given.
    if (s.region[0] != -1)
        getView2D()->setSelectionRegion(s.region[0], s.region[1], s.region[2], s.region[3],
                                        s.regionInPixels);

    buildWindow(uims, menuBar);
    // The bars' unstow values, held here.
    const struct
    {
        int bar;
        const char *name;
    } stows[] = {{BAR_MENU, "unstowMenubar"}, {BAR_AUDIO, "unstowAudio"}, {BAR_PLAY, "unstowPlaybar"}};
    for (const auto &st : stows)
        holdUnstowValue(st.bar, getValueSymbol(st.name, true));
    // Must follow buildWindow, since the interests use myWindow directly.
    addInterests();
    myWindow->setKeepOnTop(myTopmost.getInt() != 0);
    // This and the full screen setting come after addInterests on purpose: changed() has to find
    // the interests in place to have any effect on the window.
    if (s.singleBuffer)
    {
        myDoubleBuffer.setValue(0.0);
        myDoubleBuffer.changed();
    }
    if (s.fullScreen)
    {
        myFullScreen.setValue(1.0);
        myFullScreen.changed();
    }
    // The flag is copied and cleared before the work is done, so a signal arriving during
    // handleSignals is recorded anew and not wiped out afterwards. The lambda captures no viewer
    // and so does not depend on one staying alive.
    uims->setSignalCallback([] {
        const bool takenOver = theStopListening != 0;
        theStopListening = 0;
        TIVRO_ListenControl::handleSignals(takenOver);
    });
    updateSequenceMenu();
}

// Stacks the window from top to bottom: menu bar, image view, audio bar, play bar. Everything made
// here is handed to the window through appendChild. The interface file must have been read before,
// as initApplication sees to.
void
TIVRO_ViewerManager::buildWindow(UI_Manager *uims, UI_Feel *menuBar)
{
    myWindow = uims->getWindow(("tivro.gad" + std::to_string(myNumber)).c_str());
    myWindow->setMargin(0);
    myWindow->setSpacing(0);
    // Beside the menus: the progress of the image being received and the
    // host's gadgets.
    UI_Feel *top = new UI_Feel(UI_Feel::ROW);
    if (menuBar)
        top->appendChild(menuBar);
    SI_ProgressMeter *meter = new SI_ProgressMeter(&getProgressValue(), nullptr);
    meter->setFixedSize(0.6, 0.16);
    top->appendChild(meter);
    const struct
    {
        const char *name;
        const char *label;
        const char *symbol;
        UI_Value *value;
    } gadgets[] = {{"tivro.setcorvaneframe.gad", "Frame", "tivro.setcorvaneframe", &myHostFrameGadget},
                   {"tivro.exportblocking.gad", "Export", "tivro.exportblocking", &myExportBlockingGadget}};
    // Matched to the gadgets by position, so an entry added to one table needs its partner in the
    // other.
    const char *const helps[] = {"Set the host's current frame to this frame",
                                 "Export the channel blocking to the host"};
    int help = 0;
    for (const auto &g : gadgets)
    {
        UI_TriggerButton *b = new UI_TriggerButton(g.label, UI_TriggerButton::MOMENTARY);
        b->setValue(g.value);
        b->setFixedSize(0.5, 0.2);
        b->setHelp(helps[help++]);
        const std::string symbol = g.symbol;
        // A click is passed on as the hotkey symbol of the same action, so button and key share
        // one handler. The symbol is captured as a string copy because the table is local to this
        // method.
        g.value->addInterest(this, [this, symbol](UI_Value *) { TIVRO_Hotkeys::handleKeypress(this, symbol); });
        setFeelSymbol(g.name, b);
        top->appendChild(b);
    }
    // Both start disabled. This has to come after the loop, because the enabling methods find the
    // buttons by the names registered there.
    enableHostFrameGadget(false);
    enableExportBlockingGadget(false);
    myViewFeel = new UI_Feel(UI_Feel::CELL);
    myViewFeel->setLook(getView2D());
    UI_Feel *bottom = new UI_Feel(UI_Feel::ROW);
    mySeqMenu = new UI_ChoiceMenu(&mySeq);
    mySeqMenu->setHelp("The sequence shown");
    bottom->appendChild(mySeqMenu);
    // The row takes over the play bar. myOwnBar is empty afterwards, while myBar still points to
    // the bar.
    bottom->appendChild(myOwnBar.release());
    // The audio bar: the audio panel and muting.
    UI_Feel *audio = new UI_Feel(UI_Feel::ROW);
    UI_TriggerButton *options = new UI_TriggerButton("Audio...", UI_TriggerButton::MOMENTARY);
    options->setValue(&myAudioOptions);
    options->setHelp("Audio settings");
    audio->appendChild(options);
    UI_TriggerButton *mute = new UI_TriggerButton("Mute", UI_TriggerButton::TOGGLE);
    mute->setValue(&myMute);
    // showAudioValues ran in the constructor, before this button existed, so the button is brought
    // up to the present value by hand.
    mute->valueChanged(&myMute);
    mute->setHelp("Mute the audio");
    audio->appendChild(mute);
    // Each bar in a stow bar of its name, open as its unstow value says.
    const struct
    {
        int bar;
        const char *name;
        const char *unstow;
        UI_Feel *feel;
        SI_StowBar **stow;
    } bars[] = {{BAR_MENU, "menubar", "unstowMenubar", top, &myMenuBar},
                {BAR_AUDIO, "audiobar", "unstowAudio", audio, &myAudioStow},
                {BAR_PLAY, "playbar", "unstowPlaybar", bottom, &myPlayStow}};
    for (const auto &b : bars)
    {
        *b.stow = new SI_StowBar(getValueSymbol(b.unstow, true), b.feel);
        // Registered under the names that setLayout uses to find the stow bars again; setBarFeel
        // does the same for their contents.
        setFeelSymbol(b.name, *b.stow);
        setBarFeel(b.bar, b.feel);
    }
    myWindow->appendChild(myMenuBar);
    myWindow->appendChild(myViewFeel);
    myWindow->appendChild(myAudioStow);
    myWindow->appendChild(myPlayStow);
}

// Connects the values to the window and the play bar. It dereferences both, so it is called once
// they exist.
void
TIVRO_ViewerManager::addInterests()
{
    mySeq.addInterest(this, [this](UI_Value *) { sequenceChosen(); });
    // A close by the user becomes a change of myOpenState, whose interest then removes the viewer.
    myWindow->setCloseCallback([this] {
        myOpenState.setValue(0.0);
        myOpenState.changed();
    });
    myOpenState.addInterest(this, [this](UI_Value *v) {
        if (v->getInt() != 1)
            removeViewer();
    });
    myBar->getCurrentFrameValue()->addInterest(this, [this](UI_Value *) { refresh(true); });
    myDoubleBuffer.addInterest(this, [this](UI_Value *v) { myWindow->setDoubleBuffer(v->getInt() != 0); });
    // Nonzero means the interface is shown. The test acts just when value and state disagree: with
    // the interface showing, a 0 hides it, and the changed() that toggleInterface may raise finds
    // them agreeing and stops there.
    myToggleUI.addInterest(this, [this](UI_Value *v) {
        if ((v->getInt() != 0) == myHidden)
            toggleInterface();
    });
    // Applies to every window, whichever viewer's value was changed, and skips viewers that have
    // no window yet.
    myTopmost.addInterest(this, [](UI_Value *v) {
        for (IMGUI_ViewerManager *m : theManagers)
            if (TIVRO_ViewerManager *t = dynamic_cast<TIVRO_ViewerManager *>(m))
                if (t->myWindow)
                    t->myWindow->setKeepOnTop(v->getInt() != 0);
    });
    myFullScreen.addInterest(this, [this](UI_Value *) { fullScreenChanged(); });
    // The settings dialog, once made, follows the rate and the play mode.
    auto rateValuesChanged = [this](UI_Value *) {
        // peekDialog may give null, in which case there is no dialog to keep up to date.
        if (TIVRO_Settings *d = TIVRO_Settings::peekDialog())
        {
            d->refreshValues();
            d->setRateValues(myRealTime.getInt() != 0, float(myFps.getFloat()));
        }
    };
    myFps.addInterest(this, rateValuesChanged);
    myRealTime.addInterest(this, rateValuesChanged);
    myLoop.addInterest(this, [this](UI_Value *) {
        if (TIVRO_Settings *d = TIVRO_Settings::peekDialog())
        {
            d->refreshValues();
            d->setPlayModeValue(myLoop.getInt());
        }
    });
    myHelp.addInterest(this, [this](UI_Value *) { helpToggled(); });
    myAudioOptions.addInterest(this, [this](UI_Value *) { openAudioPanel(); });
}

void
TIVRO_ViewerManager::helpToggled()
{
    UI_HelpFeel::setHelpEnable(myHelp.getInt());
}

// Passes the layout to the base, then applies the three bars that this window has. State 1 shows a
// bar, any other state stows it, and 2 also makes the stow bar vanish entirely when stowed.
void
TIVRO_ViewerManager::setLayout(int menubar, int mainbar, int toolbar, int displaybar, int controlbar,
                               int inspectbar, int diffbar, int playbar, int audiobar)
{
    IMGUI_ViewerManager::setLayout(menubar, mainbar, toolbar, displaybar, controlbar, inspectbar, diffbar,
                                   playbar, audiobar);
    const struct
    {
        int bar;
        const char *name;
        int state;
    } bars[] = {{BAR_MENU, "menubar", menubar}, {BAR_PLAY, "playbar", playbar}, {BAR_AUDIO, "audiobar", audiobar}};
    for (const auto &b : bars)
    {
        if (UI_Feel *f = getBarFeel(b.bar))
        {
            f->setShown(b.state == 1);
            f->redraw();
        }
        UI_Value &v = getBarValue(b.bar);
        v.setValue(b.state == 1 ? 1.0 : 0.0);
        v.changed();
        if (SI_StowBar *stow = dynamic_cast<SI_StowBar *>(getFeelSymbol(b.name)))
            stow->hideEntirelyOnStow(b.state == 2);
    }
}

// Opens or closes the window while keeping myOpenState in step. Without a window it does nothing.
void
TIVRO_ViewerManager::open(int state)
{
    if (!myWindow)
        return;
    if (myOpenState.getInt() != (state != 0))
    {
        myOpenState.setValue(state != 0 ? 1.0 : 0.0);
        // Notifies on opening alone. On closing, the interest on myOpenState would call
        // removeViewer, and this method itself is meant to close the window, not to take the
        // viewer out of the list.
        if (state)
            myOpenState.changed();
    }
    if (state)
        myWindow->open();
    else
        myWindow->close();
}

// Takes the viewer out of the list and closes its window; with the last one gone the program ends.
// The object itself is not deleted here.
void
TIVRO_ViewerManager::removeViewer()
{
    auto it = std::find(theManagers.begin(), theManagers.end(), this);
    // Makes a repeated call harmless. Closing the window below can lead back here through
    // myOpenState, and by then the viewer is no longer in the list.
    if (it == theManagers.end())
        return;
    theManagers.erase(it);
    if (myWindow && theManagers.empty() && AP_Interface::theMainApplication)
    {
        // The last window's place is where the next run opens.
        int w, h, x, y;
        myWindow->getGeometry(w, h, x, y);
        if (w > 0 && h > 0)
            AP_Interface::theMainApplication->saveWindowGeometry(w, h, x, y);
    }
    if (myWindow)
        myWindow->close();
    if (theManagers.empty())
    {
        clearImageCache();
        // A window closed by the user ends the program normally.
        if (myManager)
            myManager->terminate(0);
    }
}

// Works in two stages. The outer call sets the static flag and calls this method on every window;
// those nested calls see the flag and do the adding for their own window. The flag is not guarded
// by a lock, so calls belong on one thread.
void
TIVRO_ViewerManager::addSource(std::shared_ptr<TIL_ImageSource> source)
{
    static bool adding = false;
    if (!source)
        return;
    if (!adding)
    {
        // Every window shows the same sources.
        adding = true;
        // Walks a copy, so a change to the list during the calls cannot upset the loop.
        const std::vector<IMGUI_ViewerManager *> all = theManagers;
        for (IMGUI_ViewerManager *m : all)
            m->addSource(source);
        adding = false;
        return;
    }
    if (TIVRO_ImageSource *t = dynamic_cast<TIVRO_ImageSource *>(source.get()))
        t->setFlip(mySettings.flip);
    // The count before adding is the index the new source gets: with two sources present it is 2,
    // which is then made current.
    const int n = getNumSources();
    IMGUI_ViewerManager::addSource(source);
    if (!theBuildingFirst)
        setCurrentSourceIndex(n);
    if (!getTemplateSource() || getTemplateSource() == myTemplate.get())
        setTemplateSource(source.get());
    updateSequenceMenu();
}

// Removes the source from every window, after asking about unexported blocking changes if it is
// the blocking source. An index out of range or a cancelled prompt changes nothing.
void
TIVRO_ViewerManager::removeSource(int index)
{
    if (index < 0 || index >= getNumSources())
        return;
    TIL_ImageSource *gone = getSource(index);
    TIVRO_SourceSocket *blocking = TIVRO_Blocking::getBlockingSource();
    if (blocking && blocking->isSameSource(gone))
    {
        if (TIVRO_Blocking::getBlockingChanged())
        {
            const char *const buttons[] = {"Remove", "Export then Remove", "Cancel", nullptr};
            const int answer = SIopenPromptDialog("This sequence has unexported channel blocking changes.", buttons,
                                                  2, 2, nullptr, "Tivro");
            // The buttons count from 0, so 0 removes, 1 exports and then removes, and any other
            // answer keeps the source.
            if (answer != 0 && answer != 1)
                return;
            if (answer == 1)
                blocking->exportBlocking();
        }
        if (myBar)
            myBar->clearSource();
        TIVRO_Blocking::setBlockingSource(nullptr);
    }
    // The play bars hold plain pointers to the source they last showed. They must let go before
    // the source is dropped, as it may be destroyed with its last owner.
    for (IMGUI_ViewerManager *m : theManagers)
        if (TIVRO_ViewerManager *v = dynamic_cast<TIVRO_ViewerManager *>(m))
            if (v->myBar && v->myBar->getLastSource() == gone)
                v->myBar->clearSource();
    // Worked out while the source still exists; from the removal on, gone may no longer be valid.
    const bool wasTemplate = getTemplateSource() == gone;
    const std::vector<IMGUI_ViewerManager *> all = theManagers;
    for (IMGUI_ViewerManager *m : all)
    {
        if (wasTemplate)
            m->setTemplateSource(nullptr);
        // The base method is named for the same reason as in createViewer: the override would
        // start the whole removal again for each window. One index fits all windows because they
        // hold the same sources in the same order.
        m->IMGUI_ViewerManager::removeSource(index);
    }
    if (wasTemplate && getNumSources() > 0)
        for (IMGUI_ViewerManager *m : all)
            m->setTemplateSource(getSource(getNumSources() - 1));
}

// Called when a source has changed. Only the current source matters; the bar is told each time,
// but the view is repainted just when the source, its first frame or its length differs from the
// last call, or when no valid sequence was found.
void
TIVRO_ViewerManager::sourceUpdated(TIVRO_ImageSource *source, bool adjust)
{
    static struct
    {
        const void *source;
        int first;
        int length;
    } last = {nullptr, 0, 0};
    if (!source || getCurrentSource() != source)
        return;
    if (myBar)
        myBar->setSource(source, adjust);
    bool valid = false;
    int first = 0, length = 0;
    {
        // Keeps the source open while its sequence is read; the block ends the access before any
        // repainting starts.
        TIL_Access access(source, 0, TIL_ImageSource::CURRENT_TIME);
        if (access.isValid())
            if (const TIL_Sequence *seq = source->getSequence(theCurrentTime))
            {
                valid = true;
                first = nearest(seq->getStart());
                length = seq->getLength();
            }
    }
    if (!myViewFeel)
        return;
    if (valid && last.source == source && last.first == first && last.length == length)
        return;
    last.source = source;
    if (valid)
    {
        last.first = first;
        last.length = length;
    }
    myViewFeel->repaint();
}

void
TIVRO_ViewerManager::setTemplateSourceByName(const char *name)
{
    if (!name)
        return;
    TIL_ImageSource *found = nullptr;
    for (int i = 0; i < getNumSources() && !found; ++i)
        if (getSource(i)->getSourceName() == name)
            found = getSource(i);
    // The background is tried last, so a loaded source of the same name wins over it. A name that
    // matches neither leaves the templates as they are.
    if (!found && theBackgroundSource && theBackgroundSource->getSourceName() == name)
        found = theBackgroundSource.get();
    if (found)
        for (IMGUI_ViewerManager *m : theManagers)
        {
            m->setTemplateSource(found);
            m->refresh(true);
        }
}

TIVRO_SourceFile *
TIVRO_ViewerManager::getBackgroundSource()
{
    return theBackgroundSource.get();
}

// Replaces the shared background by the file named in the preferences, found on the texture path
// if possible. An empty name just removes the old one.
void
TIVRO_ViewerManager::loadBackground()
{
    std::string name = IMGUI_ViewerPrefs::theBackgroundFile;
    if (!name.empty())
    {
        UT_String found;
        if (UT_PathSearch::getInstance(UT_TEXTURE_PATH)->findFile(found, name.c_str()) && found.buffer())
            name = found.buffer();
    }
    theBackgroundImage.reset();
    // The cached images go first, while the old source is still there to give its key prefix.
    if (theBackgroundSource)
        theImageCache.removeKeysWithPrefix(theBackgroundSource->getCacheKeyPrefix());
    theBackgroundSource.reset();
    if (name.empty())
        return;
    theBackgroundSource = std::make_shared<TIVRO_SourceFile>(this, TIVRO_ImageSource::theNextSourceId++, true);
    theBackgroundSource->setFrameRate(myBar->getFrameRate());
    theBackgroundSource->clearSequenceCache();
    theBackgroundSource->setPattern(name);
    theBackgroundSource->setHoldFrame(3);
    // Comes last, after the rate, the pattern and the hold mode have been set on the new source.
    theBackgroundSource->sourceChanged(true);
}

std::shared_ptr<const PXL_Raster>
TIVRO_ViewerManager::getBackgroundImage(IMGUI_Viewport2D *port, int frame)
{
    TIVRO_SourceFile *bg = theBackgroundSource.get();
    if (!bg || !port || !port->getBackground())
        return nullptr;
    // Frame 1 is time 0, so at 24 frames a second frame 25 is looked up at 1 s.
    const double t = (frame - 1) / double(bg->getFrameRate());
    const TIL_Sequence *seq = nullptr;
    {
        TIL_Access access(bg, 0, t);
        if (access.isValid())
            seq = bg->getSequence(t);
    }
    // An empty sequence has to be refused here, as std::clamp needs a lower bound no greater than
    // the upper one.
    if (!seq || seq->getLength() < 1)
        return nullptr;
    // Held before the first and after the last frame.
    const int first = nearest(seq->getStart());
    // For a background starting at 10 with 5 frames the bounds are 10 and 14, so frame 3 shows 10
    // and frame 20 shows 14.
    const int f = std::clamp(frame, first, first + seq->getLength() - 1);
    auto raster = std::make_shared<PXL_Raster>();
    if (!bg->getImage(*raster, f))
        return nullptr;
    theBackgroundImage = raster;
    return theBackgroundImage;
}

void
TIVRO_ViewerManager::backgroundChanged()
{
    IMGUI_ViewerPrefs::theBackgroundFile = myBackgroundFile.getString();
    // Transparency is switched on for a new background but not off again when the name is cleared.
    if (!IMGUI_ViewerPrefs::theBackgroundFile.empty())
        for (int i = 0; i < IMGUI_View2D::MAX_VIEWPORTS; ++i)
            if (IMGUI_Viewport2D *port = getView2D()->getViewport(i))
                port->setTransparency(true);
    loadBackground();
    refresh(true);
}

void
TIVRO_ViewerManager::getSourceNames(std::vector<std::string> &names) const
{
    for (int i = 0; i < getNumSources(); ++i)
        names.push_back(getSource(i)->getSourceName());
    if (theBackgroundSource)
        names.push_back(theBackgroundSource->getSourceName());
}

// Flips the hidden state first and then corrects myToggleUI if it disagrees. In that order the
// interest on the value finds both in agreement and does not toggle a second time.
void
TIVRO_ViewerManager::toggleInterface()
{
    myHidden = !myHidden;
    if ((myToggleUI.getInt() != 0) == myHidden)
    {
        myToggleUI.setValue(myHidden ? 0.0 : 1.0);
        myToggleUI.changed();
    }
    for (UI_Feel *f : {static_cast<UI_Feel *>(myMenuBar), static_cast<UI_Feel *>(myAudioStow),
                       static_cast<UI_Feel *>(myPlayStow)})
        if (f)
            f->setShown(!myHidden);
    if (mySeqMenu)
        mySeqMenu->setShown(!myHidden);
    if (myBar)
        myBar->setShown(!myHidden);
}

void
TIVRO_ViewerManager::fullScreenChanged()
{
    if (!myWindow)
        return;
    const bool on = myFullScreen.getInt() != 0;
    // Full screen hides the interface by way of myToggleUI, whose interest does the work. Leaving
    // full screen brings the interface back, even if it was already hidden before.
    if (on != myHidden)
    {
        myToggleUI.setValue(on ? 0.0 : 1.0);
        myToggleUI.changed();
    }
    myWindow->setFullScreen(on);
}

void
TIVRO_ViewerManager::setStatusText(const char *text)
{
    setEveryStatus(text);
}

void
TIVRO_ViewerManager::setStatus(const char *text)
{
    myStatus.setValue(text ? text : "");
    myStatus.changed();
}

TIVRO_WindowContext *
TIVRO_ViewerManager::openAnotherWindow(UI_Manager *uims)
{
    return createViewer(uims, 0, nullptr, mySettings);
}

void
TIVRO_ViewerManager::setLoopValue(int mode)
{
    // The three modes are the entries put in myLoop by the constructor: 0 Loop, 1 Play Once, 2 Zig
    // Zag. Other numbers are ignored.
    if (mode < 0 || mode > 2)
        return;
    myLoop.setValue(double(mode));
    myLoop.changed();
}

// Writes the view as rendered, not the source's own image. Failures go to standard error and
// return false, with one message for an image that could not be written and another built from the
// text that writeRaster returns.
bool
TIVRO_ViewerManager::saveViewportImage(const char *file)
{
    PXL_Raster raster;
    if (!file || !getView2D()->renderRaster(raster))
    {
        std::fprintf(stderr, "tivro: %s: no image to save\n", file ? file : "");
        return false;
    }
    std::string error;
    switch (IMGUI_FileDialog::writeRaster(raster, file, error))
    {
    case IMGUI_FileDialog::RASTER_WRITTEN:
        return true;
    case IMGUI_FileDialog::RASTER_UNWRITTEN:
        std::fprintf(stderr, "tivro: cannot write the image %s\n", file);
        return false;
    default:
        std::fprintf(stderr, "tivro: cannot write %s\n", error.c_str());
        return false;
    }
}

void
TIVRO_ViewerManager::refresh(bool viewsOnly)
{
    (void)viewsOnly;
    if (myViewFeel)
        myViewFeel->repaint();
}

// Gives the view its image. The frame number is set even when null is returned for want of a
// source; without a play bar it is 1.
std::shared_ptr<const PXL_Raster>
TIVRO_ViewerManager::currentImage(int &frame)
{
    frame = nearest(myBar ? myBar->getCurrentFrame() : 1);
    TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(getCurrentSource());
    if (!src)
        return nullptr;
    return src->getSharedImage(frame, true);
}

// Sets the bar's time and play range, either from the range in the settings or from the union of
// all sources, and then moves to frame unless it is negative. With a range from the settings, the
// frame asked for is replaced by the first frame of that range.
void
TIVRO_ViewerManager::updateFrameRange(int frame)
{
    TIVRO_SettingsRecord &s = mySettings;
    int first = 1, last = 1;
    if (s.rangeGiven)
    {
        const float r = myBar->getFrameRate();
        // The 1.5 is the 1 for counting frames from 1 plus 0.5 for rounding: 1 s at 24 frames a
        // second gives floor(25.5), which is 25.
        first = int(std::floor(s.rangeStart * r + 1.5));
        last = int(std::floor(s.rangeEnd * r + 1.5));
        myBar->setTimeRange(s.rangeStart, s.rangeEnd);
        frame = first;
    }
    else
    {
        bool any = false;
        int lo = 0, hi = 0;
        for (int i = 0; i < getNumSources(); ++i)
        {
            TIL_ImageSource *src = getSource(i);
            int token = 0;
            src->open(token, 0, TIL_ImageSource::CURRENT_TIME);
            if (const TIL_Sequence *seq = src->getSequence(0))
            {
                const int a = nearest(seq->getStart());
                const int b = a + seq->getLength() - 1;
                // Sources covering 5 to 12 and 8 to 20 give 5 to 20. The flag any lets the first
                // sequence set both ends, so that the starting zeros do not count.
                lo = any ? std::min(lo, a) : a;
                hi = any ? std::max(hi, b) : b;
                any = true;
            }
            src->close(token);
        }
        const float r = myBar->getFrameRate();
        if (any)
        {
            // The end frame is a count and the time range starts from frame 1 at 0 s: 5 to 20
            // gives 16 frames, from 4 / r to 19 / r seconds.
            myBar->setEndFrame(hi - lo + 1);
            myBar->setTimeRange((lo - 1) / r, (hi - 1) / r);
            first = lo;
            last = hi;
        }
        else
        {
            myBar->setEndFrame(1);
            myBar->setTimeRange(0, 0);
        }
    }
    myBar->setPlayRange(float(first), float(last));
    if (frame >= 0)
        SI_Playback::updateFrame(myBar, frame, 1, true);
    myBar->updateFromManager();
    if (TIVRO_ImageSource *t = dynamic_cast<TIVRO_ImageSource *>(getTemplateSource()))
        t->setFrameRate(theFrameRate);
}

// Moves every window to the frame at time t, each by its own bar's rate: 2 s at 24 frames a second
// is frame 49.
void
TIVRO_ViewerManager::gotoTime(float t)
{
    for (auto it = theManagers.rbegin(); it != theManagers.rend(); ++it)
        if (TIVRO_ViewerManager *v = dynamic_cast<TIVRO_ViewerManager *>(*it))
        {
            v->updateFrameRange(int(std::floor(v->myBar->getFrameRate() * t + 1.5)));
            v->refresh(false);
        }
}

// Sets a new play range in all windows. If the current frame lies outside, it is first moved to
// the nearer end: with a new range of 10 to 20, frame 5 goes to 10.
void
TIVRO_ViewerManager::frameRangeChanged(float first, float last)
{
    const float c = myBar->getCurrentTime() * myBar->getFrameRate() + 1;
    if (first > c)
        updateFrameRange(int(first));
    else if (c > last)
        updateFrameRange(int(last));
    for (auto it = theManagers.rbegin(); it != theManagers.rend(); ++it)
        if (TIVRO_ViewerManager *v = dynamic_cast<TIVRO_ViewerManager *>(*it))
        {
            // Has to follow updateFrameRange, which writes a play range of its own; in the reverse
            // order the range asked for would be lost.
            v->setBarRange(int(first), int(last));
            v->refresh(false);
        }
}

void
TIVRO_ViewerManager::setBarRange(int first, int last)
{
    myBar->setPlayRange(float(first), float(last));
    myBar->updateFromManager();
}

void
TIVRO_ViewerManager::setFrameRate(float rate)
{
    // A rate not above 0 changes nothing.
    if (!(rate > 0))
        return;
    const float r = theFrameRate;
    const float first = (r * theStartTime) * r / rate + 1;
    const float last = (r * theEndTime) * r / rate + 1;
    // The old rate and time are kept in locals because the calls below may change both before the
    // last line needs them.
    const float t = theCurrentTime;
    for (int i = 0; i < getNumSources(); ++i)
        if (TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(getSource(i)))
            src->setFrameRate(rate);
    frameRangeChanged(first, last);
    myBar->setFrameRate(rate);
    syncRateValues();
    // Time and old rate give back the old frame number, so the position is kept by frame and not
    // by time: frame 25 stays frame 25 at the new rate.
    updateFrameRange(int(std::floor(t * r + 1.5)));
}

// Brings the shown values in line with the bar. changed() is raised only for a value that really
// differs, which spares the interests on them needless work.
void
TIVRO_ViewerManager::syncRateValues()
{
    const int realTime = myBar->getRealTime();
    const int rate = nearest(theFrameRate);
    if (myRealTime.getInt() != realTime)
    {
        myRealTime.setValue(double(realTime));
        myRealTime.changed();
    }
    if (myFps.getInt() != rate)
    {
        myFps.setValue(double(rate));
        myFps.changed();
    }
    if (TIVRO_ImageSource *t = dynamic_cast<TIVRO_ImageSource *>(getTemplateSource()))
        t->setFrameRate(float(rate));
}

// Rebuilds the menu from the sources, selects the current one and updates the title and the play
// bar. Selection goes by name, so of two sources with the same name the first is marked.
void
TIVRO_ViewerManager::updateSequenceMenu()
{
    mySeq.clear();
    if (getNumSources() == 0)
        mySeq.append("(No images)");
    for (int i = 0; i < getNumSources(); ++i)
        mySeq.append(getSource(i)->getSourceName());
    TIL_ImageSource *src = getCurrentSource();
    if (src)
        for (int i = 0; i < mySeq.entries(); ++i)
            if (mySeq(i) == src->getSourceName())
            {
                mySeq.setValue(double(i));
                break;
            }
    mySeq.refresh();
    updateTitle(src);
    if (myBar)
        myBar->setSource(dynamic_cast<TIVRO_ImageSource *>(src), false);
}

// Finds the source by the chosen name, the first match winning. The "(No images)" entry leads
// nowhere, since it stands there when there are no sources to search.
void
TIVRO_ViewerManager::sequenceChosen()
{
    const int i = mySeq.getInt();
    if (i < 0 || i >= mySeq.entries())
        return;
    for (int k = 0; k < getNumSources(); ++k)
        if (getSource(k)->getSourceName() == mySeq(i))
        {
            setCurrentSourceIndex(k);
            updateTitle(getSource(k));
            if (myBar)
                myBar->setSource(dynamic_cast<TIVRO_ImageSource *>(getSource(k)), false);
            refresh(true);
            return;
        }
}

void
TIVRO_ViewerManager::selectSequence(int, int n)
{
    if (getNumSources() == 0)
        return;
    // Brings n into range: with three sources, 7 selects index 2 and -1 selects 0.
    setCurrentSourceIndex(n > 0 ? std::min(n, getNumSources() - 1) : 0);
    updateSequenceMenu();
    refresh(true);
}

std::string
TIVRO_ViewerManager::titleFor(TIL_ImageSource *source)
{
    std::string text;
    if (source)
    {
        text = source->getFullSourceName();
        // These full names are shared by whole groups of images, so the source's own name is shown
        // for them.
        if (text == "All Images" || text == "Rendered Images" || text == "Flipbook Images")
            text = source->getSourceName();
    }
    UT_String s(UT_String::ALWAYS_DEEP, text.c_str()), pre, num, suf;
    // Replaces the frame number by a star, so that the title stays the same for the whole
    // sequence: a name split into "shot.", "0012" and ".pic" becomes "shot.*.pic".
    if (!text.empty() && s.parseNumberedFilename(pre, num, suf, TIVRO_SourceFile::getNegativeFrames(),
                                                 TIVRO_SourceFile::getFractionalFrames()))
        text = std::string(pre.buffer() ? pre.buffer() : "") + "*" + (suf.buffer() ? suf.buffer() : "");
    return text.empty() ? "Tivro" : "Tivro - " + text;
}

void
TIVRO_ViewerManager::updateTitle(TIL_ImageSource *source)
{
    if (myWindow)
        myWindow->setTitle(titleFor(source).c_str());
}

void
TIVRO_ViewerManager::openAudioPanel()
{
    if (!myAudioPanel)
        myAudioPanel.reset(new TIVRO_AudioPanel(this));
    const TIVRO_Audio::Settings &s = TIVRO_Audio::getAudioSettings();
    myAudioPanel->show(s.file.empty() ? nullptr : s.file.c_str(), s.volume, s.frame, s.time, s.sustain,
                       s.useRate, s.rate, s.scrubRate);
}

// Sends this viewer's audio values to the shared settings. What the values do not cover, such as
// sustain and the scrub rate, is passed back unchanged from the present settings.
void
TIVRO_ViewerManager::applyAudioValues()
{
    // Set while showAudioValues is filling the values in; those changes came from the settings and
    // must not be sent back to them.
    if (myShowingAudio)
        return;
    const TIVRO_Audio::Settings s = TIVRO_Audio::getAudioSettings();
    // The audio rate becomes the rate the clip is timed for; before any
    // clip was timed there is none, and the stored audio rate stays.
    const int rate = s.playbackRate >= 1 ? s.playbackRate : s.rate;
    TIVRO_Audio::setAudioSettings(myAudioFile.getString().c_str(), myAudioFrame.getInt(),
                                  float(myAudioTime.getFloat()), float(myVolume.getFloat()), s.sustain,
                                  s.useRate, rate, s.scrubRate, myMute.getInt() != 0);
}

void
TIVRO_ViewerManager::showAudioValues()
{
    const TIVRO_Audio::Settings &s = TIVRO_Audio::getAudioSettings();
    // Each changed() below calls applyAudioValues. Without this guard, the first one would send
    // the new frame together with the old time, volume and file, and so overwrite the settings
    // being shown.
    myShowingAudio = true;
    const struct
    {
        UI_Value *value;
        double number;
    } numbers[] = {{&myAudioFrame, double(s.frame)},
                   {&myAudioTime, double(s.time)},
                   {&myVolume, double(s.volume)},
                   {&myMute, s.mute ? 1.0 : 0.0}};
    for (const auto &n : numbers)
    {
        n.value->setValue(n.number);
        n.value->changed();
        n.value->refresh();
    }
    myAudioFile.setValue(s.file.c_str());
    myAudioFile.changed();
    myAudioFile.refresh();
    myShowingAudio = false;
}

void
TIVRO_ViewerManager::enableHostFrameGadget(bool on)
{
    // The lookup gives nothing before buildWindow has registered the button, and the call then has
    // no effect.
    if (UI_Feel *feel = getFeelSymbol("tivro.setcorvaneframe.gad"))
        enableFeel(feel, on);
}

void
TIVRO_ViewerManager::enableExportBlockingGadget(bool on)
{
    if (UI_Feel *feel = getFeelSymbol("tivro.exportblocking.gad"))
        enableFeel(feel, on);
}
