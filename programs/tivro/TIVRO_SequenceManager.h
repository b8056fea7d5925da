#ifndef TIVRO_SEQUENCEMANAGER_H
#define TIVRO_SEQUENCEMANAGER_H

// The sequence list: one row per sequence of the first viewer window,
// each compound's members right after it, and the background image last.
// Exactly one row is marked current and one compare.

#include "AP_Interface.h"
#include "UI_Value.h"

#include <memory>
#include <vector>

class TIL_ImageSource;
class TIVRO_SequenceUI;

class TIVRO_SequenceManager : public AP_Interface
{
public:
    TIVRO_SequenceManager();
    ~TIVRO_SequenceManager() override;
    const char *className() const override { return "TIVRO_SequenceManager"; }
    void initApplication(UI_Manager *, int, const char **) override {}

    // Builds the rows again and opens the dialog.
    void rebuild();
    bool isOpen() const { return myOpenState.getInt() == 1; }
    void markCurrentSource(const TIL_ImageSource *source);
    // A row's compare (current) value was switched on: it alone is on.
    void compareChosen(TIVRO_SequenceUI *row);
    void currentChosen(TIVRO_SequenceUI *row);
    // Enter (13) or Escape (27) closes the dialog.
    void keyPressed(int key);

    int getNumRows() const { return int(myRows.size()); }
    TIVRO_SequenceUI *getRow(int i) const { return myRows[size_t(i)].get(); }

private:
    void clearRows();

    std::vector<std::unique_ptr<TIVRO_SequenceUI>> myRows;
    UI_Value myOpenState;
    UI_Value myKeyPress;
};

#endif
