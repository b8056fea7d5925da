/*
 * Turns the name of an image or a numbered sequence into a file source placed in the viewer. A
 * change of the path runs analyseName, which fills the preview, the range and size fields and the
 * flag myCannotLoad; load then builds the source from those fields, so the name must have been
 * analysed first. The dialog reaches both steps through interests on its values, while loadFile
 * calls them directly. Opening and closing pass through myOpenState, whose interest drives the
 * window. The mode and target stored by openDialog or loadFile stay in the object until load reads
 * them.
 */
#include "TIVRO_LoadFile.h"
#include "TIVRO_InterfaceFile.h"

#include "FS_FileHistoryManager.h"
#include "SI_FileChooser.h"
#include "SI_FileHistoryMenu.h"
#include "SI_MessageDialog.h"
#include "TIL_FileSequence.h"
#include "TIVRO_CommandLine.h"
#include "TIVRO_CompoundSource.h"
#include "TIVRO_Precacher.h"
#include "TIVRO_Playback.h"
#include "TIVRO_SourceFile.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_ChoiceMenu.h"
#include "UI_InputField.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"
#include "UT_String.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

const char *const TIVRO_LoadFile::theUIFile = "tivro9.0.653/TIVRO_LoadFile.ui";

namespace
{
// Counts the dialogs made in this process, so that each asks the manager for a window name of its
// own: loadfile.gad1, then loadfile.gad2.
int theDialogCount = 0;

int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}

// Splits a name around its frame number: "a0001.pic" gives "a" and ".pic". On false, for an empty
// name or one without a number, prefix and suffix keep their old contents.
bool
splitNumbered(const std::string &name, std::string &prefix, std::string &suffix)
{
    UT_String s(UT_String::ALWAYS_DEEP, name.c_str()), pre, num, suf;
    if (name.empty() || !s.parseNumberedFilename(pre, num, suf, TIVRO_SourceFile::getNegativeFrames(),
                                                 TIVRO_SourceFile::getFractionalFrames()))
        return false;
    prefix = pre.buffer() ? pre.buffer() : "";
    suffix = suf.buffer() ? suf.buffer() : "";
    return true;
}

// Reads the frame number out of a name, in base 10 so that leading zeros do no harm: "a0012.pic"
// gives 12. On false the caller's frame is unchanged.
bool
parseFrame(const std::string &name, int &frame)
{
    UT_String s(UT_String::ALWAYS_DEEP, name.c_str()), pre, num, suf;
    if (name.empty() || !s.parseNumberedFilename(pre, num, suf, TIVRO_SourceFile::getNegativeFrames(),
                                                 TIVRO_SourceFile::getFractionalFrames()))
        return false;
    frame = int(std::strtol(num.buffer() ? num.buffer() : "1", nullptr, 10));
    return true;
}

// Works on a deep copy, so the caller's name keeps its variables. That matters in load, where the
// source's pattern is the name as typed and its file is the expanded one.
std::string
expanded(const std::string &name)
{
    UT_String s(UT_String::ALWAYS_DEEP, name.c_str());
    s.expandVariables();
    return s.buffer() ? s.buffer() : "";
}
} // namespace

// myCannotLoad starts true, so a load asked for before any name was analysed prompts the user
// instead of building a source.
TIVRO_LoadFile::TIVRO_LoadFile(TIVRO_WindowContext *viewer)
    : AP_Interface("TIVRO_LoadFile"), myViewer(viewer), myWindow(nullptr), myChooser(nullptr),
      myOpenState(0.0), myLoad(0.0), myCancel(0.0), myStart(1.0), myEnd(1.0), myStep(1.0),
      myRangeLock(0.0), mySizeLock(0.0), myXres(100.0), myYres(100.0), myFlip(0.0),
      myBuffered(1.0), myPath(""), myTarget(nullptr), myMode(0), myOpenedByProgram(true),
      myCannotLoad(true)
{
    myRangeMenu.setValue(1.0);
    myPreview.setResolution(100, 100);
    const struct
    {
        const char *name;
        UI_Value *value;
    } values[] = {{"openState", &myOpenState}, {"load", &myLoad},         {"cancel", &myCancel},
                  {"rangemenu.val", &myRangeMenu}, {"start.val", &myStart}, {"end.val", &myEnd},
                  {"step.val", &myStep},         {"rangelock.val", &myRangeLock},
                  {"resmenu.val", &myResMenu},   {"sizelock.val", &mySizeLock},
                  {"xres.val", &myXres},         {"yres.val", &myYres},   {"flip.val", &myFlip},
                  {"buffered.val", &myBuffered}, {"fchooser.val", &myPath}};
    // The values are bound before the interface file is read, so value() finds them by name even
    // when the reading fails and the constructor returns early.
    for (const auto &v : values)
        bindValue(v.name, v.value);

    std::string uiPath;
    const TIVRO_InterfaceFile::Read read =
        TIVRO_InterfaceFile::read(*this, theUIFile, uiPath);
    UI_Manager *m = UI_Manager::getManager();
    // Without the interface file there is neither a window nor any interest. loadFile still works
    // then, because it calls analyseName and load itself. An unopened file is the one outcome
    // reported here.
    if (read != TIVRO_InterfaceFile::READ)
    {
        if (m && read == TIVRO_InterfaceFile::UNOPENED)
            m->errorMessage(UI_Manager::ERROR, "tivro: cannot read the interface file %s",
                            uiPath.c_str());
        return;
    }
    if (m)
    {
        myWindow = m->getWindow(("loadfile.gad" + std::to_string(++theDialogCount)).c_str());
        myWindow->setTitle("Load Image");
        // Beside the viewer's corner rather than over it.
        myWindow->setPosition(0.6, 0.6);
        myWindow->setMargin(0.08);
        myWindow->setSpacing(0.06);
        myChooser = new SI_FileChooser(8, nullptr, 8);
        myChooser->setFilterMask(1);
        myChooser->setValue(&myPath);
        myChooser->setMinWidth(4.5);
        myWindow->appendChild(myChooser);
        UI_Feel *buttons = new UI_Feel(UI_Feel::ROW);
        buttons->setSpacing(0.06);
        UI_TriggerButton *load = new UI_TriggerButton("Load", UI_TriggerButton::MOMENTARY);
        load->setValue(&myLoad);
        UI_TriggerButton *cancel = new UI_TriggerButton("Cancel", UI_TriggerButton::MOMENTARY);
        cancel->setValue(&myCancel);
        buttons->appendChild(load);
        buttons->appendChild(cancel);
        myWindow->appendChild(buttons);
        // What to load: one image or the frame range, and how.
        myRangeMenu.clear();
        // The order of the entries is the meaning of the value: analyseName sets 0 for a single
        // image and 1 for a range, and load tests for 0.
        myRangeMenu.append("Single Image");
        myRangeMenu.append("Frame Range");
        UI_Feel *range = new UI_Feel(UI_Feel::ROW);
        range->setSpacing(0.06);
        range->appendChild(new UI_ChoiceMenu(&myRangeMenu));
        range->appendChild(new UI_InputField("Start", &myStart));
        range->appendChild(new UI_InputField("End", &myEnd));
        range->appendChild(new UI_InputField("Step", &myStep));
        myWindow->appendChild(range);
        UI_Feel *how = new UI_Feel(UI_Feel::ROW);
        how->setSpacing(0.06);
        for (const auto &t : {std::make_pair("Flip", &myFlip), std::make_pair("Keep in Cache", &myBuffered)})
        {
            UI_TriggerButton *b = new UI_TriggerButton(t.first, UI_TriggerButton::TOGGLE);
            b->setValue(t.second);
            b->valueChanged(t.second);
            how->appendChild(b);
        }
        myWindow->appendChild(how);
        // Closing the window goes through myOpenState like Cancel does, so the value and the
        // window agree and the interest below clears myOpenedByProgram.
        myWindow->setCloseCallback([this] {
            myOpenState.setValue(0.0);
            myOpenState.changed();
        });
    }

    // Once the dialog has been closed, a nonzero value that did not come from openDialog is put
    // back to 0 and the window stays closed. The test has to come first, since the second one acts
    // on the corrected value.
    myOpenState.addInterest(this, [this](UI_Value *v) {
        if (v->getInt() != 0 && !myOpenedByProgram)
            v->setValue(0.0);
        if (v->getInt() == 0)
        {
            myOpenedByProgram = false;
            if (myWindow)
                myWindow->close();
        }
        else if (myWindow)
            myWindow->open();
    });
    // The step field is not refreshed with the others because analyseName leaves it alone.
    myPath.addInterest(this, [this](UI_Value *) {
        analyseName();
        // The fields show what the name gave.
        for (UI_Value *v : {static_cast<UI_Value *>(&myRangeMenu), &myStart, &myEnd, &myXres, &myYres})
            v->refresh();
    });
    myLoad.addInterest(this, [this](UI_Value *) { load(); });
    myCancel.addInterest(this, [this](UI_Value *) {
        myOpenState.setValue(0.0);
        myOpenState.changed();
    });
    // Picking a scale writes the size fields even while the size lock is on; the lock holds back
    // analyseName, not the menu.
    myResMenu.addInterest(this, [this](UI_Value *) { setResolutionFields(true); });
    // Releasing the lock brings back the full size of the last analysed image, without the menu's
    // scale.
    mySizeLock.addInterest(this, [this](UI_Value *v) {
        if (v->getInt() == 0)
        {
            myXres.setValue(double(myPreview.getXres()));
            myYres.setValue(double(myPreview.getYres()));
        }
    });
    // Releasing the lock brings back the range found on disk. The last frame is start + length -
    // 1, so a start of 5 and a length of 10 give 5 to 14.
    myRangeLock.addInterest(this, [this](UI_Value *v) {
        if (v->getInt() == 0)
        {
            myStart.setValue(double(nearest(myPreview.getStart())));
            myEnd.setValue(double(nearest(myPreview.getStart() + myPreview.getLength() - 1)));
        }
    });
}

// The window came from the manager and is deleted through it. Both pointers are tested, as the
// constructor may have returned before making a window.
TIVRO_LoadFile::~TIVRO_LoadFile()
{
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

// An unknown name yields the path value rather than an error, so a misspelt name reads or writes
// the path.
UI_Value &
TIVRO_LoadFile::value(const char *name)
{
    UI_Value *v = getValueSymbol(name);
    return v ? *v : myPath;
}

// The index is the position in the resolution menu; one outside the table counts as full size.
// Entries 1 and 7 hold 0, which makes both size fields 0.
float
TIVRO_LoadFile::resolutionScale(int entry)
{
    static const float scales[] = {1.0f, 0.0f, 0.75f, 0.666666f, 0.5f, 0.3333333f, 0.25f, 0.0f, 1.0f};
    return entry >= 0 && entry < 9 ? scales[entry] : 1.0f;
}

// Scales the preview's size by the menu entry. Rounding matters because the table's fractions are
// inexact: 1920 at entry 3 comes to about 1279.999, shown as 1280 when asFloats is false and left
// as it is when true.
void
TIVRO_LoadFile::setResolutionFields(bool asFloats)
{
    const float scale = resolutionScale(myResMenu.getInt());
    const double w = myPreview.getXres() * double(scale), h = myPreview.getYres() * double(scale);
    myXres.setValue(asFloats ? w : double(nearest(w)));
    myYres.setValue(asFloats ? h : double(nearest(h)));
}

// The flag must be set before changed() runs, because the interest on myOpenState would otherwise
// turn the 1 back to 0. The target is kept as a bare pointer and is not owned.
void
TIVRO_LoadFile::openDialog(int mode, TIL_ImageSource *target)
{
    myMode = mode;
    myTarget = target;
    myOpenedByProgram = true;
    myOpenState.setValue(1.0);
    myOpenState.changed();
}

bool
TIVRO_LoadFile::joinSequence(const std::shared_ptr<TIVRO_SourceFile> &src)
{
    // The target, else the source the view shows.
    TIL_ImageSource *target = myTarget ? myTarget : myViewer->manager().getCurrentSource();
    // The target is looked up by address among the manager's sources before it is used, so one
    // that has since been removed is not found and the join is refused.
    int index = -1;
    for (int i = 0; i < myViewer->manager().getNumSources(); ++i)
        if (myViewer->manager().getSource(i) == target)
            index = i;
    if (index < 0)
        return false;
    TIVRO_CompoundSource *compound = dynamic_cast<TIVRO_CompoundSource *>(target);
    if (!compound)
    {
        // This shared pointer keeps the old source alive while it leaves the manager's list; the
        // compound then holds it as a child, since setPrimary receives a bare pointer. The cast is
        // checked before anything changes, so a refusal leaves the list as it was.
        std::shared_ptr<TIL_ImageSource> held = myViewer->manager().getSourcePtr(index);
        TIVRO_ImageSource *primary = dynamic_cast<TIVRO_ImageSource *>(held.get());
        if (!primary)
            return false;
        auto made = std::make_shared<TIVRO_CompoundSource>(myViewer, TIVRO_ImageSource::theNextSourceId++);
        made->holdChild(held);
        made->setPrimary(primary);
        myViewer->manager().removeSource(index);
        myViewer->manager().addSource(made);
        compound = made.get();
    }
    // The compound must hold src itself, as the calls that place it in the sequence pass a bare
    // pointer.
    compound->holdChild(src);
    if (myMode == 2)
        compound->prependSequence(src.get());
    else
        compound->appendSequence(src.get());
    compound->sourceChanged(true);
    myViewer->updateFrameRange(-1);
    return true;
}

// Because load is called directly, a name that cannot be loaded still brings up the Retry and
// Abort prompt, though the dialog itself was not shown.
bool
TIVRO_LoadFile::loadFile(const char *path, int mode, TIL_ImageSource *target, bool buffered,
                         bool setRange, int start, int end)
{
    myMode = mode;
    myTarget = target;
    myCannotLoad = false;
    myBuffered.setValue(buffered ? 1.0 : 0.0);
    // The range and its lock must be in place before the name is analysed, or the range found on
    // disk would replace them. They hold for a pattern; a plain file name sets both fields to its
    // own frame regardless.
    if (setRange)
    {
        myStart.setValue(double(start));
        myEnd.setValue(double(end));
        myRangeLock.setValue(1.0);
    }
    myPath.setValue(path ? path : "");
    analyseName();
    return load();
}

// Decides what the name stands for and sets myCannotLoad on every path through it. A name with
// "$F", "${F}" or "*" is a pattern; without one it is a single file.
void
TIVRO_LoadFile::analyseName()
{
    std::string name = myPath.getString();
    const bool pattern = name.find("$F") != std::string::npos ||
                         name.find("${F}") != std::string::npos || name.find('*') != std::string::npos;
    if (!pattern)
    {
        // The frame comes from the name, so "a0012.pic" sets start and end to 12; a name without a
        // number counts as frame 1. The size fields change only when the file could be read.
        int frame = 1;
        if (!parseFrame(name, frame))
            frame = 1;
        myRangeMenu.setValue(0.0);
        myStart.setValue(double(frame));
        myEnd.setValue(double(frame));
        myCannotLoad = !TIL_FileSequence::getSingleFileInfo(expanded(name), myPreview);
        if (!myCannotLoad && mySizeLock.getInt() == 0)
            setResolutionFields(false);
        return;
    }
    // Each variable or star becomes a 1 so that the name parser sees a number there. The width
    // digit after "$F" is copied behind it and joins that number: "a$F4.pic" becomes "a14.pic",
    // which splits into "a" and ".pic" and gives the pattern "a*.pic".
    std::string ones;
    for (size_t i = 0; i < name.size();)
        if (name.compare(i, 4, "${F}") == 0)
            ones += '1', i += 4;
        else if (name.compare(i, 2, "$F") == 0 || name[i] == '*')
            ones += '1', i += name[i] == '*' ? 1 : 2;
        else
            ones += name[i++];
    std::string prefix, suffix;
    if (splitNumbered(ones, prefix, suffix))
        name = prefix + "*" + suffix;
    TIL_FileSequence files;
    // A refused pattern gives no information either: the load then asks
    // again instead of loading an empty source.
    if (!files.setNewPattern(expanded(TIVRO_SourceFile::replaceFrameVariables(name))) ||
        !files.getFileInfo(myPreview))
    {
        myCannotLoad = true;
        return;
    }
    if (mySizeLock.getInt() == 0)
        setResolutionFields(false);
    // With the lock on, the range menu and both fields stay as they are. Otherwise a still selects
    // the single image with frame 1, and a sequence selects the range with its first and last
    // frames.
    if (myRangeLock.getInt() == 0)
    {
        if (!myPreview.isStill())
        {
            myRangeMenu.setValue(1.0);
            myStart.setValue(double(nearest(myPreview.getStart())));
            myEnd.setValue(double(nearest(myPreview.getStart() + myPreview.getLength() - 1)));
        }
        else
        {
            myRangeMenu.setValue(0.0);
            myStart.setValue(1.0);
            myEnd.setValue(1.0);
        }
    }
    myCannotLoad = false;
}

// With frame 12, "a$F4.pic" gives "a0012.pic" and "a$F.pic" gives "a12.pic". Other variables
// before the "$F" are skipped and left for expanded(). "${F}" and "*" are not replaced, and a name
// without "$F" comes back unchanged.
std::string
TIVRO_LoadFile::singleImageName(const std::string &path, int frame)
{
    for (size_t i = path.find('$'); i != std::string::npos; i = path.find('$', i + 1))
    {
        if (i + 1 >= path.size() || path[i + 1] != 'F')
            continue;
        size_t j = i + 2;
        while (j < path.size() && path[j] >= '0' && path[j] <= '9')
            ++j;
        const int width = j > i + 2 ? std::atoi(path.substr(i + 2, j - i - 2).c_str()) : 0;
        char buf[64];
        // The width is capped at 32 so that the padded number fits the buffer, however many digits
        // were typed.
        if (width <= 0)
            std::snprintf(buf, sizeof(buf), "%d", frame);
        else
            std::snprintf(buf, sizeof(buf), "%0*d", width > 32 ? 32 : width, frame);
        return path.substr(0, i) + buf + path.substr(j);
    }
    return path;
}

// Makes a name with a real number in it for splitNumbered: "a$F4.pic" gives "a0001.pic". One width
// digit is read here, unlike in singleImageName; a further digit is copied after the number, so
// "$F12" gives "12", still one run of digits. A "*" is kept.
std::string
TIVRO_LoadFile::firstFrameName(const std::string &path)
{
    std::string out;
    for (size_t i = 0; i < path.size();)
    {
        if (path.compare(i, 4, "${F}") == 0)
        {
            out += '1';
            i += 4;
        }
        else if (path.compare(i, 2, "$F") == 0)
        {
            i += 2;
            int width = 0;
            if (i < path.size() && path[i] >= '0' && path[i] <= '9')
                width = path[i++] - '0';
            char buf[16];
            std::snprintf(buf, sizeof(buf), "%0*d", width, 1);
            out += buf;
        }
        else
            out += path[i++];
    }
    return out;
}

bool
TIVRO_LoadFile::load()
{
    const std::string path = myPath.getString();
    // This return comes before any source is made or removed, so a failed load leaves the viewer's
    // sources untouched.
    if (myCannotLoad)
    {
        // Retry leaves the dialog open for another name; Abort closes it.
        const std::string text = "Cannot load file " + path;
        const char *const buttons[] = {"Retry", "Abort", nullptr};
        const int answer = SIopenPromptDialog(text.c_str(), buttons, UI_Manager::WARNING, 0,
                                              "The file may not exist at the specified location, or "
                                              "it may be in use by another program.",
                                              "Tivro");
        if (answer == 1)
        {
            myOpenState.setValue(0.0);
            myOpenState.changed();
        }
        return false;
    }
    std::shared_ptr<TIVRO_SourceFile> src;
    bool range = false;
    // Builds a source made of one named file. It serves a single image and also a range whose name
    // holds no frame number to split on.
    auto listSource = [&](const std::string &name) {
        src = std::make_shared<TIVRO_SourceFile>(myViewer, TIVRO_ImageSource::theNextSourceId++, false);
        src->setPattern(name);
        src->addFile(expanded(name), 1, 1);
    };
    if (myRangeMenu.getInt() == 0)
        listSource(singleImageName(path, myStart.getInt()));
    else
    {
        std::string prefix, suffix;
        if (!splitNumbered(firstFrameName(path), prefix, suffix))
            listSource(path);
        else
        {
            // A range is described by the text around the number plus first, last and step; no
            // file is added here one by one.
            src = std::make_shared<TIVRO_SourceFile>(myViewer, TIVRO_ImageSource::theNextSourceId++, true);
            src->setPattern(prefix + "*" + suffix);
            src->setPatternParts(prefix, suffix);
            src->setFrameRange(true, myStart.getInt(), myEnd.getInt());
            src->setFrameStep(myStep.getInt());
            range = true;
        }
    }
    // Caching is only ever switched off here; otherwise the source keeps its own setting.
    if (myBuffered.getInt() == 0)
        src->setCaching(false);
    src->setFrameRate(theFrameRate);
    src->setResolution(myXres.getInt(), myYres.getInt());
    src->setFlip(myFlip.getInt() != 0);
    if (myMode == 0)
    {
        // Removal runs from the last index down, so that the indices still to be visited do not
        // shift.
        for (int i = myViewer->manager().getNumSources() - 1; i >= 0; --i)
            myViewer->manager().removeSource(i);
        myViewer->manager().addSource(src);
        myViewer->updateFrameRange(1);
    }
    else if ((myMode == 2 || myMode == 3) && joinSequence(src))
        myViewer->updateSequenceMenu();
    else
    {
        myViewer->manager().addSource(src);
        myViewer->updateSequenceMenu();
    }
    // The precacher lives only for this statement and is given a bare pointer to the source.
    if (myViewer->settings().precacheAll)
        TIVRO_Precacher precache(myViewer, src.get());
    if (myMode != 2 && range && myViewer->manager().getNumSources() == 1)
    {
        // Time 0 is frame 1, hence the added 1: at 24 frames a second, 0.5 s is frame 13. If the
        // only source is a range that lacks the current frame, the nearer end is passed on: for 20
        // to 40, frame 13 gives 20.
        const int current = nearest(theFrameRate * theCurrentTime) + 1;
        if (current < myStart.getInt())
            myViewer->updateFrameRange(myStart.getInt());
        else if (current > myEnd.getInt())
            myViewer->updateFrameRange(myEnd.getInt());
    }
    myViewer->refresh(true);
    // The history gets the name as typed, variables included, rather than the expanded file name.
    FS_FileHistoryManager::get().addToHistory(path.c_str(), 1);
    if (SI_FileHistoryMenu *recent = myViewer->getRecentFilesMenu())
        recent->update();
    // The interest on this value closes the window and clears myOpenedByProgram, also after a load
    // that never showed the dialog.
    myOpenState.setValue(0.0);
    myOpenState.changed();
    return true;
}
