/*
 * Writes frames of an image source to files, with a small window to choose the name and range.
 * open() fills the value objects from the source's sequence and raises the window; the save
 * button's value calls save(), which walks the range with a file iterator. Each frame then goes
 * through writeFrame() to writeRaster(), which writes to a temporary path and commits it last. The
 * window's fields edit the same value objects the accessors hand out, so save() does not need the
 * window.
 */
#include "IMGUI_FileDialog.h"

#include "IMG_File.h"
#include "IMG_Stat.h"
#include "PXL_Raster.h"
#include "SI_FileChooser.h"
#include "TIL_FileIterator.h"
#include "TIL_ImageSource.h"
#include "TIL_Sequence.h"
#include "UI_InputField.h"
#include "UI_Manager.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"
#include "UT_FileReplacer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace
{
int theDialogCount = 0;
} // namespace

IMGUI_FileDialog::IMGUI_FileDialog(IMGUI_ViewerManager *viewer)
    : myViewer(viewer), myWindow(nullptr), myOpen(0.0), mySave(0.0), myFileName("./untitled$F.pic"),
      myStart(1.0), myEnd(1.0), myStep(1.0), myMode(SAVE_SEQUENCE)
{
    mySave.addInterest(this, [this](UI_Value *) { save(); });
    // This value drives the window: open() and close() just set it and call changed(), which lands
    // here.
    myOpen.addInterest(this, [this](UI_Value *v) {
        if (!myWindow)
            return;
        if (v->getInt())
            myWindow->open();
        else
            myWindow->close();
    });
}

IMGUI_FileDialog::~IMGUI_FileDialog()
{
    // The window is deleted through the manager, so nothing is done here once the manager is gone.
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

void
IMGUI_FileDialog::buildWindow()
{
    UI_Manager *m = UI_Manager::getManager();
    if (!m || myWindow)
        return;
    // The counter gives each dialog its own window name, such as "filedialog.gad1" and then
    // "filedialog.gad2".
    myWindow = m->getWindow(("filedialog.gad" + std::to_string(++theDialogCount)).c_str());
    myWindow->setMargin(0.08);
    myWindow->setSpacing(0.06);
    SI_FileChooser *chooser = new SI_FileChooser(8, nullptr, 8);
    chooser->setFilterMask(1);
    chooser->setValue(&myFileName);
    chooser->setMinWidth(4.5);
    myWindow->appendChild(chooser);
    UI_Feel *range = new UI_Feel(UI_Feel::ROW);
    range->setSpacing(0.06);
    range->appendChild(new UI_InputField("Start", &myStart));
    range->appendChild(new UI_InputField("End", &myEnd));
    range->appendChild(new UI_InputField("Step", &myStep));
    myWindow->appendChild(range);
    UI_TriggerButton *saveButton = new UI_TriggerButton("Save", UI_TriggerButton::MOMENTARY);
    saveButton->setValue(&mySave);
    myWindow->appendChild(saveButton);
    // Closing from the window itself takes the same way as close(), so isOpen() stays in step with
    // it.
    myWindow->setCloseCallback([this] { close(); });
}

void
IMGUI_FileDialog::open(const std::shared_ptr<TIL_ImageSource> &source, const char *title, int mode)
{
    mySource = source;
    myMode = mode == SAVE_FRAME ? SAVE_FRAME : SAVE_SEQUENCE;
    myTitle = std::string(title ? title : "") + (source ? source->getSourceName() : "");
    if (source)
    {
        int token = 0;
        // The sequence is read between open() and close(); if the source does not open, the range
        // keeps its earlier values.
        if (source->open(token, 0, TIL_ImageSource::CURRENT_TIME))
        {
            if (const TIL_Sequence *seq = source->getSequence(0))
            {
                // The start is rounded to the nearest whole frame, and the end is inclusive: a
                // start of 1 with a length of 10 ends at 10.
                const int start = int(std::floor(seq->getStart() + 0.5));
                myStart.setValue(double(start));
                myEnd.setValue(double(myMode == SAVE_FRAME ? start : start + seq->getLength() - 1));
            }
            source->close(token);
        }
    }
    for (UI_Value *v : {&myStart, &myEnd, &myStep, &myFileName})
        v->refresh();
    buildWindow();
    if (myWindow)
        myWindow->setTitle(myTitle.c_str());
    // This must follow buildWindow(), as the callback does nothing while there is no window.
    myOpen.setValue(1.0);
    myOpen.changed();
}

void
IMGUI_FileDialog::close()
{
    myOpen.setValue(0.0);
    myOpen.changed();
}

bool
IMGUI_FileDialog::writeFrame(TIL_ImageSource &source, int frame, const char *name)
{
    PXL_Raster raster;
    // An image without pixels counts as a failure before the target is touched.
    if (!source.getImage(raster, frame) || raster.getXres() <= 0 || raster.getYres() <= 0)
        return false;
    std::string error;
    const RasterWrite written = writeRaster(raster, name, error);
    if (written == RASTER_UNOPENED)
        std::fprintf(stderr, "cannot write %s\n", error.c_str());
    return written == RASTER_WRITTEN;
}

IMGUI_FileDialog::RasterWrite
IMGUI_FileDialog::writeRaster(const PXL_Raster &raster, const char *name, std::string &error)
{
    UT_FileReplacer target;
    // The new file keeps the target's extension, which picks the format.
    if (!target.open(name))
    {
        error = target.getError();
        return RASTER_UNOPENED;
    }
    IMG_Stat stat(unsigned(raster.getXres()), unsigned(raster.getYres()), IMG_UCHAR, IMG_RGBA);
    std::unique_ptr<IMG_File> out(IMG_File::create(target.getTempPath(), stat));
    bool ok = out != nullptr;
    for (int y = 0; ok && y < raster.getYres(); ++y)
        ok = out->write(y, raster.getPixel(0, y));
    // close() stands before ok in the test so that it runs even after a row failed, and its own
    // failure counts too.
    ok = out && out->close() && ok;
    // The image file is let go before the replacer commits or gives up its temporary file.
    out.reset();
    if (!ok)
    {
        // The image file reports just true or false, so a general input/output error is given as
        // the reason.
        target.fail(EIO);
        return RASTER_UNWRITTEN;
    }
    if (!target.commit())
    {
        error = target.getError();
        return RASTER_UNCOMMITTED;
    }
    return RASTER_WRITTEN;
}

bool
IMGUI_FileDialog::save()
{
    // The lock keeps the source alive for the whole save; if it has already gone, the completion
    // function is not called.
    std::shared_ptr<TIL_ImageSource> source = mySource.lock();
    if (!source)
        return false;
    std::string pattern = myFileName.getString();
    if (pattern.size() > MAX_PATTERN)
        pattern.resize(MAX_PATTERN);
    TIL_FileIterator files(pattern.c_str());
    if (myMode == SAVE_FRAME)
        files.init(myStart.getInt(), myStart.getInt(), 1);
    else
        files.init(myStart.getInt(), myEnd.getInt(), myStep.getInt() > 0 ? myStep.getInt() : 1);
    int written = 0, failed = 0;
    std::string failures;
    int token = 0;
    // The source is opened once around the whole range. If that fails, the callback below returns
    // false for each name, so the failure still reaches the iterator's tally.
    const bool opened = source->open(token, 0, TIL_ImageSource::CURRENT_TIME);
    files.writeEach(
        [&](const char *name, int frame) { return opened && writeFrame(*source, frame, name); },
        nullptr, written, failed, failures);
    if (opened)
        source->close(token);
    if (myCompleted)
        myCompleted(written, failed, failures);
    // After a failure the window stays up, so the name or range can be changed and saved again.
    if (!failed)
        close();
    return failed == 0;
}
