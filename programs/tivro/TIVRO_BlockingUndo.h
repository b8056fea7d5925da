#ifndef TIVRO_BLOCKINGUNDO_H
#define TIVRO_BLOCKINGUNDO_H

// One dope-sheet edit in the undo history: a copy of the channel as it
// was.  Undo and redo both exchange the copy with the channel shown, so
// the copy always holds the other direction's state.  A record whose
// dope sheet is gone does nothing.

#include "UT_Undo.h"

class CH_Channel;
class TIVRO_DopeSheet;
class TIVRO_FrameCollection;

class TIVRO_BlockingUndo : public UT_Undo
{
public:
    // Records the sheet's channel when the undo manager accepts it.
    static void create(TIVRO_DopeSheet *sheet);

    TIVRO_BlockingUndo(TIVRO_DopeSheet *sheet, const CH_Channel &channel);
    ~TIVRO_BlockingUndo() override;

    void undo() override { exchange(); }
    void redo() override { exchange(); }
    bool isValid() const override;
    CH_Channel *getSavedChannel() const { return mySaved; }

private:
    void exchange();

    TIVRO_FrameCollection *myCollection;
    CH_Channel *mySaved;
    TIVRO_DopeSheet *mySheet;
};

#endif
