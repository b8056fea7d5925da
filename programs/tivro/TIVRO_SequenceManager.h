#ifndef TIVRO_SEQUENCEMANAGER_H
#define TIVRO_SEQUENCEMANAGER_H

// The sequence list: one row per sequence of the first viewer window,
// each compound's members right after it, and the background image last.
// Exactly one row is marked current and one compare.

#include "AP_Interface.h"
#include "TIVRO_SequenceList.h"
#include "UI_Value.h"

#include <memory>
#include <vector>

class TIL_ImageSource;
class TIVRO_SequenceUI;
class UI_Window;

class TIVRO_SequenceManager : public AP_Interface, public TIVRO_SequenceList
{
public:
    static const char *const theUIFile;

    TIVRO_SequenceManager();
    ~TIVRO_SequenceManager() override;
    const char *className() const override { return "TIVRO_SequenceManager"; }
    // Reads the interface file; with a UI manager the dialog gets its
    // window, rows shown one a line.
    void initApplication(UI_Manager *uims, int, const char **) override;
    // The process's dialog, made on first use ("tivro.sequencelist").
    static TIVRO_SequenceManager *getInstance();

    // Builds the rows again and opens the dialog.
    void rebuild();
    bool isOpen() const { return myOpenState.getInt() == 1; }
    void markCurrentSource(const TIL_ImageSource *source);
    // A row's compare (current) value was switched on: it alone is on.
    void compareChosen(TIVRO_SequenceUI *row);
    void currentChosen(TIVRO_SequenceUI *row);
    // Enter (13) or Escape (27) closes the dialog.
    void keyPressed(int key);
    // A row changed the sequences: the rows are built again once the
    // event that asked is over (at once without a UI manager's loop,
    // where the caller rebuilds).
    void scheduleRebuild() override;
    bool isRebuildPending() const { return myRebuildPending; }
    UI_Window *getWindow() const { return myWindow; }

    int getNumRows() const { return int(myRows.size()); }
    TIVRO_SequenceUI *getRow(int i) const { return myRows[size_t(i)].get(); }

private:
    void clearRows();
    void buildWindow();

    std::vector<std::unique_ptr<TIVRO_SequenceUI>> myRows;
    UI_Value myOpenState;
    UI_Value myKeyPress;
    UI_Window *myWindow;
    bool myRebuildPending;
};

#endif
