/*
 * Links one row of keys to a playback bar and to the image source whose frames those keys place.
 * setChannel supplies the source and channel and hands the same source to the look that marks
 * moved cells. Edits come in through virtual calls: saveUndoState makes the undo record and
 * channelChanged has the source apply the edited channel. Menu picks and hotkeys take separate
 * routes, menuPicked and handleHotkey, to the same actions. A frame change on the sheet is passed
 * on to the bar. The source and channel are borrowed, so setChannel must replace them before they
 * are destroyed.
 */
#include "TIVRO_DopeSheet.h"
#include "TIVRO_InterfaceFile.h"

#include "AP_UIScript.h"
#include "CH_Channel.h"
#include "CH_Manager.h"
#include "TIVRO_BlockingUndo.h"
#include "TIVRO_DopeSheetLook.h"
#include "TIVRO_ImageSource.h"
#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UT_UndoManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

namespace
{
// The live sheets; never destroyed, since a window may outlive the
// program's static objects.
std::set<const TIVRO_DopeSheet *> &
sheets()
{
    static std::set<const TIVRO_DopeSheet *> *live = new std::set<const TIVRO_DopeSheet *>;
    return *live;
}

// Rounds to the nearest whole number with halves going up, for negative values too: 2.5 gives 3
// and -2.5 gives -2. A plain cast would cut toward zero and turn 23.9999 into 23.
int
nearest(double x)
{
    return int(std::floor(x + 0.5));
}

// The menu: label, hotkey, the value's name in the interface file; an
// empty label is the separator.
const char *const theMenu[][3] = {
    {"Snap Selection to Keys", "h.pane.chedit.dope.snap", "dope.snap.val"},
    {"Select Entire Row", "h.pane.chedit.dope.growrow", "dope.growrow.val"},
    {"Clear Selection", "h.pane.chedit.dope.clearsel", "dope.clearsel.val"},
    {"", "", ""},
    {"Home Selection", "h.pane.chedit.home", "dope.homesel.val"},
    {"Home All", "h.pane.chedit.home_all", "dope.homeall.val"},
    {"Home Frame Range", "h.pane.chedit.home_all_range", "dope.homerange.val"},
};
} // namespace

const char *const TIVRO_DopeSheet::theUIFile = "tivro9.0.653/TIVRO_DopeSheet.ui";

TIVRO_DopeSheet::TIVRO_DopeSheet(TIVRO_Playback *bar, TIVRO_WindowContext *viewer)
    : SI_ChannelDopeSheet(nullptr), myBar(bar), myViewer(viewer), mySource(nullptr), myChannel(nullptr),
      myHomeSelection(0.0), myHomeAll(0.0), myHomeRange(0.0), mySelectRow(0.0), mySnap(0.0),
      myClearSelection(0.0)
{
    sheets().insert(this);
    // The factory must be set before getPlaybackLook is called below, because getDopeLook casts
    // whatever look the sheet has to TIVRO_DopeSheetLook without a check.
    setLookFactory([this] { return new TIVRO_DopeSheetLook(this); }, false);
    setByteOption(0, 1);
    SI_PlaybackLook *look = getPlaybackLook();
    look->setPreferredCellHeight(0.18);
    look->setPreferredTickHeight(0.14);
    look->setMode(2);

    // Runs parallel to theMenu, with null at the separator. A row added to or moved in theMenu
    // needs the same change here and in getMenuValue, or a label would drive another entry's
    // action.
    UI_Value *values[] = {&mySnap, &mySelectRow, &myClearSelection, nullptr,
                          &myHomeSelection, &myHomeAll, &myHomeRange};
    std::vector<std::string> labels, hotkeys;
    std::vector<UI_Value *> items;
    for (size_t i = 0; i < sizeof(theMenu) / sizeof(theMenu[0]); ++i)
    {
        labels.push_back(theMenu[i][0]);
        hotkeys.push_back(theMenu[i][1]);
        items.push_back(values[i]);
    }
    setRMBMenu(labels, hotkeys, items, 1);
    for (UI_Value *v : values)
        if (v)
            v->addInterest(this, [this](UI_Value *picked) { menuPicked(picked); });

    setDisplayBit(0, true);
    setDisplayBit(1, true);
    setDisplayBit(2, false);
    CHgetManager()->setOptionBit(0, true);

    // Runs after the interests are added, so values set from the file find their handler in place.
    // A file that is not found is passed over silently, while one that is found but fails to load
    // gives a warning and the sheet carries on.
    std::string path, error;
    if (TIVRO_InterfaceFile::find(theUIFile, path) && !loadInterface(path, error))
        std::fprintf(stderr, "tivro warning: %s\n", error.c_str());
}

// Looks the name up in the third column of theMenu and returns the value at the same index. The
// separator's null slot is skipped, so it cannot match.
UI_Value *
TIVRO_DopeSheet::getMenuValue(const std::string &name)
{
    UI_Value *values[] = {&mySnap, &mySelectRow, &myClearSelection, nullptr,
                          &myHomeSelection, &myHomeAll, &myHomeRange};
    for (size_t i = 0; i < sizeof(theMenu) / sizeof(theMenu[0]); ++i)
        if (values[i] && name == theMenu[i][2])
            return values[i];
    return nullptr;
}

bool
TIVRO_DopeSheet::loadInterface(const std::string &path, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in)
    {
        // One byte more than the limit is asked for, so that an oversized file still exceeds
        // MAX_SCRIPT_SIZE when it reaches the parser instead of being cut to a length that looks
        // acceptable.
        text.resize(AP_UIScript::MAX_SCRIPT_SIZE + 1);
        in.read(&text[0], std::streamsize(text.size()));
        text.resize(size_t(in.gcount()));
    }
    // A file shorter than the buffer sets both the fail and the end-of-file state, which is the
    // normal case. Failure without end of file means that the open or the read went wrong.
    if (!in && !in.eof())
    {
        error = "cannot read the interface file " + path;
        return false;
    }
    AP_UIScript script;
    if (!script.parse(text.data(), text.size()))
    {
        error = "cannot read the interface file " + path + ": line " + std::to_string(script.getErrorLine()) +
                ": " + script.getError();
        return false;
    }
    for (const AP_UIScript::Assignment &a : script.getAssignments())
        if (UI_Value *v = getMenuValue(a.name))
        {
            // Text that is not a number becomes 0, which menuPicked ignores.
            v->setValue(std::atof(a.value.c_str()));
            v->changed();
        }
    return true;
}

TIVRO_DopeSheet::~TIVRO_DopeSheet()
{
    sheets().erase(this);
}

// Compares the address with the live set and does not follow the pointer, so it can be asked about
// a sheet that has already been destroyed.
bool
TIVRO_DopeSheet::isAlive(const TIVRO_DopeSheet *sheet)
{
    return sheet && sheets().count(sheet) != 0;
}

TIVRO_DopeSheetLook *
TIVRO_DopeSheet::getDopeLook()
{
    return static_cast<TIVRO_DopeSheetLook *>(getPlaybackLook());
}

void
TIVRO_DopeSheet::setChannel(TIVRO_ImageSource *source, CH_Channel *channel)
{
    mySource = source;
    myChannel = channel;
    // The old row goes first because it refers to the previous channel. With a null channel the
    // sheet is left without rows.
    getRows().clear();
    if (channel)
    {
        getRows().emplace_back("frames");
        getRows().back().append(channel);
    }
    getDopeLook()->setSource(source);
}

double
TIVRO_DopeSheet::getFrameRate() const
{
    return theFrameRate;
}

void
TIVRO_DopeSheet::homeAll()
{
    if (myChannel)
    {
        // Time zero is frame 1, hence the added one. At 24 frames a second, a channel starting at
        // 0 with a length of 1 second gives the range 1 to 25.
        const double s = myChannel->getStart(), l = myChannel->getLength();
        setDisplayRange(nearest(s * theFrameRate) + 1, nearest((s + l) * theFrameRate) + 1, true);
    }
    redraw();
}

void
TIVRO_DopeSheet::homeFrameRange()
{
    if (myChannel)
        setDisplayRange(nearest(double(theStartTime) * theFrameRate) + 1,
                        nearest(double(theEndTime) * theFrameRate) + 1, true);
    redraw();
}

void
TIVRO_DopeSheet::doRender(RE_Render *r, int width, int height)
{
    if (isOnScreen())
        SI_ChannelDopeSheet::doRender(r, width, height);
}

void
TIVRO_DopeSheet::saveUndoState()
{
    TIVRO_BlockingUndo::create(this);
}

void
TIVRO_DopeSheet::validateSelection()
{
    // A pending selection is kept only while the source has blocking changes; without a source it
    // is dropped.
    if (mySource && mySource->hasBlockingChanges())
        return;
    clearPendingSelection();
}

void
TIVRO_DopeSheet::frameChanged(double frame, int reason)
{
    if (reason == 3 && myBar)
        myBar->setPlayDirection(1);
    // The tolerance keeps rounding noise from counting as a move. The sheet stores the new frame
    // before it tells the bar, so a report of the same frame coming back meets this test and goes
    // no further.
    if (std::fabs(frame - getCurrentFrame()) > 0.00001)
    {
        setCurrentFrame(frame, reason);
        redraw();
        if (myBar && std::fabs(double(myBar->getCurrentFrame()) - frame) > 0.00001)
        {
            // The bar is first given the whole frame and then the exact one: for 12.4, updateFrame
            // gets 12 and scrubTo gets 12.4.
            SI_Playback::updateFrame(myBar, nearest(frame), 0, true);
            myBar->scrubTo(frame, reason);
        }
    }
    // Stands outside the test above, so a change with this reason reaches the bar even when the
    // frame itself is the same.
    if (reason == 1 && myBar)
        myBar->scrubTo(frame, 1);
}

// The result tells the caller whether to go on looking for another handler. A known symbol gives 1
// even if its action finds nothing to do, such as a snap without a selected row.
int
TIVRO_DopeSheet::handleHotkey(const std::string &symbol)
{
    if (symbol == "h.pane.chedit.dope.snap")
        snapSelectionToKeys();
    else if (symbol == "h.pane.chedit.dope.growrow")
        selectAll();
    else if (symbol == "h.pane.chedit.dope.clearsel")
        clearSelection();
    else if (symbol == "h.pane.chedit.home")
        homeToSelection();
    else if (symbol == "h.pane.chedit.home_all")
        homeAll();
    else if (symbol == "h.pane.chedit.home_all_range")
        homeFrameRange();
    else if (symbol == "h.undo")
        UT_UndoManager::getManager()->undo(false, true);
    else if (symbol == "h.redo")
        UT_UndoManager::getManager()->redo(false);
    else
        return 0;
    return 1;
}

void
TIVRO_DopeSheet::snapSelectionToKeys()
{
    if (myChannel && mySource && mySource->hasBlockingChanges() && getSelectedRow() >= 0)
        snapSelection();
}

void
TIVRO_DopeSheet::channelChanged()
{
    if (mySource && myChannel)
        mySource->applyBlocking(*myChannel);
}

void
TIVRO_DopeSheet::menuPicked(UI_Value *value)
{
    if (value->getInt() == 0)
        return;
    // Put back to zero before the action, so the entry is ready to be picked again and a repeated
    // notice during the action stops at the test above.
    value->setValue(0.0);
    if (value == &mySnap)
        snapSelectionToKeys();
    else if (value == &mySelectRow)
        selectAll();
    else if (value == &myClearSelection)
        clearSelection();
    else if (value == &myHomeSelection)
        homeToSelection();
    else if (value == &myHomeAll)
        homeAll();
    else if (value == &myHomeRange)
        homeFrameRange();
}
