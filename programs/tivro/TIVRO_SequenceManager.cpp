/*
 * Runs the one dialog that lists the sequences of the first viewer window, with extra rows for its
 * background image and for the parts of compound sources. rebuild does the main work: it deletes
 * the window, then the rows, reads the sources anew and has buildWindow lay out the new rows. Rows
 * ask for this through scheduleRebuild, which waits for a timer so that a row is not destroyed
 * inside its own event. Choosing a compare or current row clears that mark on the others.
 */
#include "TIVRO_SequenceManager.h"
#include "TIVRO_InterfaceFile.h"

#include "TIVRO_CompoundSource.h"
#include "TIVRO_SequenceUI.h"
#include "TIVRO_SourceFile.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_Feel.h"
#include "UI_KeyboardHook.h"
#include "UI_Manager.h"
#include "UI_Window.h"

#include <cstdio>

const char *const TIVRO_SequenceManager::theUIFile = "tivro9.0.653/TIVRO_SequenceManager.ui";

namespace
{
TIVRO_SequenceManager *theDialog = nullptr;
// Each rebuild makes a new window, and the count keeps its name distinct from the last one.
int theWindowCount = 0;
} // namespace

TIVRO_SequenceManager::TIVRO_SequenceManager()
    : AP_Interface("sequencelist"), myOpenState(0.0), myKeyPress(0.0), myWindow(nullptr),
      myRebuildPending(false)
{
    bindValue("openState", &myOpenState);
    bindValue("keyPress", &myKeyPress);
    myKeyPress.addInterest(this, [this](UI_Value *v) { keyPressed(v->getInt()); });
    // This value only closes the window; opening is done by buildWindow.
    myOpenState.addInterest(this, [this](UI_Value *v) {
        if (v->getInt() != 1 && myWindow)
            myWindow->close();
    });
}

TIVRO_SequenceManager::~TIVRO_SequenceManager()
{
    // The window goes before the rows, because its gadgets show values the rows own.
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
    clearRows();
}

TIVRO_SequenceManager *
TIVRO_SequenceManager::getInstance()
{
    if (!theDialog)
    {
        theDialog = new TIVRO_SequenceManager;
        // Runs after theDialog is set, so a getInstance call made during the load would find this
        // object instead of making a second.
        theDialog->initApplication(UI_Manager::getManager(), 0, nullptr);
    }
    return theDialog;
}

void
TIVRO_SequenceManager::initApplication(UI_Manager *uims, int, const char **)
{
    TIVRO_InterfaceFile::load(*this, theUIFile, uims);
}

void
TIVRO_SequenceManager::scheduleRebuild()
{
    UI_Manager *m = UI_Manager::getManager();
    // With no manager or window there is no timer to start or nothing to refresh, so the request
    // is only noted until rebuild is called.
    if (!m || !myWindow)
    {
        myRebuildPending = true;
        return;
    }
    // Several requests within one event share a single timer.
    if (myRebuildPending)
        return;
    myRebuildPending = true;
    m->startTimer(0, [this] {
        // A rebuild called directly in the meantime has cleared the flag, and the timer then does
        // nothing.
        if (myRebuildPending)
            rebuild();
    });
}

void
TIVRO_SequenceManager::buildWindow()
{
    // Without a manager the rows still exist, just with no window to show them.
    UI_Manager *m = UI_Manager::getManager();
    if (!m)
        return;
    // The rows' gadgets go with the old window.
    if (myWindow)
        m->deleteWindow(myWindow);
    myWindow = m->getWindow(("TIVRO_SequenceManager" + std::to_string(++theWindowCount)).c_str());
    myWindow->setTitle("Sequence List");
    myWindow->setMargin(0.08);
    myWindow->setSpacing(0.04);
    UI_Feel *list = new UI_Feel(UI_Feel::COLUMN);
    list->setSpacing(0.04);
    for (auto &row : myRows)
        list->appendChild(row->makeRowFeel());
    myWindow->appendChild(list);
    myWindow->setCloseCallback([this] {
        myOpenState.setValue(0.0);
        myOpenState.changed();
    });
    // Return and Escape are passed on as codes 13 and 27 through myKeyPress, whose interest calls
    // keyPressed. Other keys report false, as not handled.
    UI_KeyboardHook::install(myWindow, [this](const std::string &key) {
        if (key != "Return" && key != "Escape")
            return false;
        myKeyPress.setValue(key == "Return" ? 13.0 : 27.0);
        myKeyPress.changed();
        return true;
    });
    myWindow->open();
}

void
TIVRO_SequenceManager::clearRows()
{
    // Last to first, so the rows of a compound's parts go before the row of the compound they name
    // as parent.
    while (!myRows.empty())
        myRows.pop_back();
}

void
TIVRO_SequenceManager::rebuild()
{
    myRebuildPending = false;
    // The window and its gadgets go before the rows they show.
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
        {
            m->deleteWindow(myWindow);
            // Cleared because buildWindow would otherwise delete the same window again.
            myWindow = nullptr;
        }
    clearRows();
    TIVRO_WindowContext *first = TIVRO_WindowContext::firstWindow();
    if (first)
    {
        const TIL_ImageSource *compare = first->manager().getTemplateSource();
        const TIL_ImageSource *shown = first->manager().getCurrentSource();
        std::vector<std::shared_ptr<TIL_ImageSource>> sources;
        for (int i = 0; i < first->manager().getNumSources(); ++i)
            sources.push_back(first->manager().getSourcePtr(i));
        // The background takes the index after the sources: with 3 sources they are rows 0 to 2
        // and it is 3.
        const int plain = int(sources.size());
        // The background image is not one of the window's sequences.
        std::shared_ptr<TIL_ImageSource> background;
        // Aliasing an empty shared_ptr gives a non-null pointer that owns nothing, so dropping the
        // row does not delete the background.
        if (TIVRO_SourceFile *bg = first->backgroundSource())
            background = std::shared_ptr<TIL_ImageSource>(std::shared_ptr<TIL_ImageSource>(), bg);
        for (int i = 0; i < plain + (background ? 1 : 0); ++i)
        {
            const bool isBackground = i == plain;
            std::shared_ptr<TIL_ImageSource> src = isBackground ? background : sources[size_t(i)];
            myRows.emplace_back(new TIVRO_SequenceUI(this, src, i, isBackground, false));
            // The plain pointer stays good while myRows grows, since the vector moves the smart
            // pointers and not the rows.
            TIVRO_SequenceUI *row = myRows.back().get();
            TIVRO_ImageSource *tsrc = row->getSource();
            // The first marks are set before the interests below exist, so they cannot arrive as a
            // user's choice.
            if (compare && tsrc && tsrc->isSameSource(compare))
                row->setCompare(true);
            if (shown && tsrc && tsrc->isSameSource(shown))
                row->setCurrent(true);
            // Only switching on counts as a choice; the clearing of other rows is ignored here.
            row->value("compare.val").addInterest(row, [this, row](UI_Value *v) {
                if (v->getInt())
                    compareChosen(row);
            });
            row->value("current.val").addInterest(row, [this, row](UI_Value *v) {
                if (v->getInt())
                    currentChosen(row);
            });
            if (TIVRO_CompoundSource *c = dynamic_cast<TIVRO_CompoundSource *>(tsrc))
                for (int m = 0; m < c->getNumChildren(); ++m)
                {
                    // The part's pointer shares ownership with its compound, which therefore lives
                    // as long as any of these rows. Here m counts within the compound, so part
                    // rows start again at 0.
                    myRows.emplace_back(new TIVRO_SequenceUI(
                        this, std::shared_ptr<TIL_ImageSource>(src, c->getChild(m)), m, false, true,
                        c->getSegmentStart(m)));
                    myRows.back()->setParent(c);
                }
        }
    }
    buildWindow();
    myOpenState.setValue(1.0);
    myOpenState.changed();
}

void
TIVRO_SequenceManager::markCurrentSource(const TIL_ImageSource *source)
{
    bool found = false;
    for (auto &row : myRows)
    {
        // Only the first matching row is marked, even if the same source is listed twice; a null
        // source clears every mark.
        const bool match = !found && source && row->getSource() && row->getSource()->isSameSource(source);
        found = found || match;
        row->value("current.val").setValue(match ? 1.0 : 0.0);
        row->value("current.val").refresh();
    }
}

void
TIVRO_SequenceManager::compareChosen(TIVRO_SequenceUI *chosen)
{
    for (auto &row : myRows)
        if (row.get() != chosen)
            row->setCompare(false);
    chosen->setCompare(true);
}

void
TIVRO_SequenceManager::currentChosen(TIVRO_SequenceUI *chosen)
{
    for (auto &row : myRows)
        if (row.get() != chosen)
            row->setCurrent(false);
    chosen->setCurrent(true);
}

void
TIVRO_SequenceManager::keyPressed(int key)
{
    if (key == 13 || key == 27)
    {
        myOpenState.setValue(0.0);
        myOpenState.changed();
    }
}
