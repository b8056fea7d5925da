/*
 * Builds the save dialog and writes the window's image to files named from a pattern. open fills
 * the range fields from the current source; save lets TIL_FileIterator make the names, moves the
 * shared playback time through a range, and writes through writeImage, which a subclass can
 * replace. The counts and failure texts gathered on the way decide whether a summary is shown and
 * whether the dialog closes.
 */
#include "TIVRO_SavePreview.h"
#include "TIVRO_InterfaceFile.h"

#include "SI_FileChooser.h"
#include "SI_MessageDialog.h"
#include "TIL_FileIterator.h"
#include "TIL_Sequence.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_InputField.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"

#include <cmath>
#include <cstdio>

const char *const TIVRO_SavePreview::theUIFile = "tivro9.0.653/TIVRO_SavePreview.ui";

namespace
{
// Gives each dialog's window a name of its own: savepreview.gad1, savepreview.gad2 and so on.
int theDialogCount = 0;
const size_t theMaxPattern = 4096;
} // namespace

// The viewer is not owned; it must be non-null and outlive the dialog, since open, save and
// writeImage all go through it.
TIVRO_SavePreview::TIVRO_SavePreview(TIVRO_WindowContext *viewer)
    : AP_Interface("TIVRO_SavePreview"), myViewer(viewer), myWindow(nullptr), myOpen(0.0),
      mySave(0.0), myUseRange(1.0), myStart(1.0), myEnd(1.0), myStep(1.0),
      myFileName("./untitled$F.pic")
{
    initApplication(UI_Manager::getManager(), 0, nullptr);
}

TIVRO_SavePreview::~TIVRO_SavePreview()
{
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

void
TIVRO_SavePreview::initApplication(UI_Manager *uims, int, const char **)
{
    const struct
    {
        const char *name;
        UI_Value *value;
    } values[] = {{"open.val", &myOpen},         {"savefile.val", &mySave},
                  {"userange.val", &myUseRange}, {"framestart.val", &myStart},
                  {"frameend.val", &myEnd},      {"framestep.val", &myStep},
                  {"filename.val", &myFileName}};
    for (const auto &v : values)
        bindValue(v.name, v.value);
    // A use-range value of 1 makes saving a range the default.
    for (UI_Value *v : {&myStart, &myEnd, &myStep, &myUseRange})
        v->setValue(1.0);
    mySave.addInterest(this, [this](UI_Value *) { save(); });
    // Added before the interface file is loaded, so the values respond even if that fails;
    // myWindow is then null, hence the test.
    myOpen.addInterest(this, [this](UI_Value *v) {
        if (!myWindow)
            return;
        if (v->getInt())
            myWindow->open();
        else
            myWindow->close();
    });

    if (!TIVRO_InterfaceFile::load(*this, theUIFile, uims))
        return;
    // Set again after the load, so the dialog starts with this pattern whatever the file did to
    // the value.
    myFileName.setValue("./untitled$F.pic");
    myFileName.changed();
    // Without a manager there is no window, but the values and save still work through the
    // accessors.
    if (!uims)
        return;
    myWindow = uims->getWindow(("savepreview.gad" + std::to_string(++theDialogCount)).c_str());
    myWindow->setTitle("Save Preview");
    myWindow->setMargin(0.08);
    myWindow->setSpacing(0.06);
    SI_FileChooser *chooser = new SI_FileChooser(8, nullptr, 8);
    chooser->setFilterMask(1);
    chooser->setValue(&myFileName);
    // The field starts with the pattern the value holds.
    chooser->valueChanged(&myFileName);
    chooser->setMinWidth(4.5);
    myWindow->appendChild(chooser);
    UI_Feel *range = new UI_Feel(UI_Feel::ROW);
    range->setSpacing(0.06);
    UI_TriggerButton *use = new UI_TriggerButton("Frame Range", UI_TriggerButton::TOGGLE);
    use->setValue(&myUseRange);
    use->valueChanged(&myUseRange);
    range->appendChild(use);
    range->appendChild(new UI_InputField("Start", &myStart));
    range->appendChild(new UI_InputField("End", &myEnd));
    range->appendChild(new UI_InputField("Step", &myStep));
    myWindow->appendChild(range);
    UI_TriggerButton *saveButton = new UI_TriggerButton("Save", UI_TriggerButton::MOMENTARY);
    saveButton->setValue(&mySave);
    myWindow->appendChild(saveButton);
    // Closing the window itself has to reset the open value too, or isOpen would go on answering
    // true.
    myWindow->setCloseCallback([this] {
        myOpen.setValue(0.0);
        myOpen.changed();
    });
}

void
TIVRO_SavePreview::open()
{
    // With no image source or no sequence the fields keep their previous numbers, and the dialog
    // opens all the same.
    TIVRO_ImageSource *src = dynamic_cast<TIVRO_ImageSource *>(myViewer->manager().getCurrentSource());
    if (src)
        if (const TIL_Sequence *seq = src->getSequence(theCurrentTime))
        {
            const int start = int(std::floor(seq->getStart() + 0.5));
            myStart.setValue(double(start));
            // The end is inclusive: start 1 and length 10 give 10.
            myEnd.setValue(double(start + seq->getLength() - 1));
            myStep.setValue(double(src->getFrameStep()));
            for (UI_Value *v : {&myStart, &myEnd, &myStep})
                v->refresh();
        }
    myOpen.setValue(1.0);
    myOpen.changed();
}

bool
TIVRO_SavePreview::writeImage(const char *name)
{
    return myViewer->saveViewportImage(name);
}

void
TIVRO_SavePreview::save()
{
    std::string pattern = myFileName.getString();
    if (pattern.size() > theMaxPattern)
        pattern.resize(theMaxPattern);
    TIL_FileIterator files(pattern.c_str());
    TIVRO_Playback *bar = myViewer->getPlaybar();
    // Saving a range moves the clock shared by all windows, so the time is kept and put back
    // afterwards.
    const float savedTime = theCurrentTime;
    int written = 0, failed = 0;
    std::string failures;
    // A failed single save is always summed up.
    bool forceSummary = false;
    if (myUseRange.getInt())
    {
        files.init(myStart.getInt(), myEnd.getInt(), myStep.getInt());
        // The first callback writes an image and the second moves the clock to a frame: 31 at rate
        // 30 is time 1. The iterator fills in the two counts and the failure text.
        files.writeEach([this](const char *name, int) { return writeImage(name); },
                        [bar](int frame) { bar->setCurrentTime(float((frame - 1) / theFrameRate)); },
                        written, failed, failures);
        bar->setCurrentTime(savedTime);
    }
    else
    {
        // Rounds time x rate + 1 to the nearest frame: time 0.99 at 30 gives 30.7, so frame 31.
        const int frame = int(std::floor(theCurrentTime * theFrameRate + 1.5));
        // A range of one frame, so the name is formed from the pattern just as for a longer range.
        files.init(frame, frame, 1);
        if (const char *n = files.iterate())
        {
            int overwriteAll = 0;
            bool errorAll = false;
            // Copied because the iterator is called again before the name is last used.
            const std::string name = n;
            const int answer = files.overwriteConfirm(name.c_str(), overwriteAll, false);
            if (answer == TIL_FileIterator::CANCEL)
            {
                // Told like a cancelled range: nothing written, no summary.
                failures += "Didn't overwrite: " + name + "\n";
                ++failed;
            }
            else if (writeImage(name.c_str()))
                ++written;
            else
            {
                files.errorAbort(name.c_str(), errorAll, false);
                failures += "Couldn't write to: " + name + "\n";
                ++failed;
                // One failure with nothing written otherwise reads as a cancel, and the summary
                // would be left out.
                forceSummary = true;
            }
        }
    }
    // Emptied first, so getSummary returns "" after a cancelled save.
    mySummary.clear();
    // Exactly one failure and no file written counts as a cancel and stays silent; 3 written with
    // 1 failed is reported.
    if (forceSummary || !(failed == 1 && written == 0))
    {
        if (failed)
            mySummary = std::to_string(written) + " file(s) written, " + std::to_string(failed) +
                        " unsuccessful file(s):\n" + failures;
        else
            mySummary = std::to_string(written) + " file(s) written successfully.";
        SIopenMessageDialog("Previews have been saved.", 0, mySummary.c_str(), "Tivro");
    }
    // After any failure the dialog stays open, so the name or range can be changed and the save
    // repeated.
    if (!failed)
    {
        myOpen.setValue(0.0);
        myOpen.changed();
    }
}
