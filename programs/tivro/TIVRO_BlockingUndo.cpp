/*
 * Puts channel edits of a dope sheet in the undo history. create() copies the channel as it
 * stands, so it has to run before the edit.
 */
#include "TIVRO_BlockingUndo.h"

#include "CH_Channel.h"
#include "TIVRO_DopeSheet.h"
#include "TIVRO_FrameCollection.h"
#include "UT_UndoManager.h"

void
TIVRO_BlockingUndo::create(TIVRO_DopeSheet *sheet)
{
    if (!sheet || !sheet->getChannel() || !UTwillAcceptUndoAddition())
        return;
    UTaddToUndoBlock("Channel blocking", new TIVRO_BlockingUndo(sheet, *sheet->getChannel()));
}

// myCollection is declared before mySaved and so is built first; the copy depends on it.
TIVRO_BlockingUndo::TIVRO_BlockingUndo(TIVRO_DopeSheet *sheet, const CH_Channel &channel)
    : myCollection(new TIVRO_FrameCollection), mySaved(myCollection->copyChannel(channel)), mySheet(sheet)
{
}

TIVRO_BlockingUndo::~TIVRO_BlockingUndo()
{
    // The collection owns the saved channel.
    mySaved = nullptr;
    delete myCollection;
}

bool
TIVRO_BlockingUndo::isValid() const
{
    return TIVRO_DopeSheet::isAlive(mySheet);
}

void
TIVRO_BlockingUndo::exchange()
{
    // Aliveness comes first: the pointer may be stale, and must not be followed until it is known.
    if (!TIVRO_DopeSheet::isAlive(mySheet) || !mySheet->getChannel() || !mySaved)
        return;
    mySheet->getChannel()->swapContents(*mySaved);
    mySheet->channelChanged();
    mySheet->redraw();
}
