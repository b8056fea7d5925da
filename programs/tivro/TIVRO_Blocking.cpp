/*
 * Keeps the one source whose frame blocking is being edited, whether its changes wait for export,
 * and whether block editing is on. Setting the source or the changed flag updates the export
 * gadget in the viewer windows, which are found by casting the entries of the shared manager list.
 */
#include "TIVRO_Blocking.h"

#include "TIVRO_Playback.h"
#include "TIVRO_SourceSocket.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"

namespace
{
TIVRO_SourceSocket *theSource = nullptr;
bool theChanged = false;
bool theEditing = false;
} // namespace

void
TIVRO_Blocking::setBlockingSource(TIVRO_SourceSocket *source)
{
    // Setting the same source again keeps its blocking.
    if (theSource && theSource != source)
        theSource->discardBlocking();
    theSource = source;
    setBlockingChanged(false);
}

TIVRO_SourceSocket *
TIVRO_Blocking::getBlockingSource()
{
    return theSource;
}

void
TIVRO_Blocking::setBlockingChanged(bool changed)
{
    theChanged = changed;
    // A copy, so that a change to the list during the calls does not invalidate the iterators.
    const std::vector<IMGUI_ViewerManager *> all = IMGUI_ViewerManager::theManagers;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(*it))
            v->enableExportBlockingGadget(changed && theSource);
}

bool
TIVRO_Blocking::getBlockingChanged()
{
    return theChanged;
}

void
TIVRO_Blocking::setAllBlockEditing(bool on)
{
    theEditing = on;
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
        if (TIVRO_WindowContext *v = dynamic_cast<TIVRO_WindowContext *>(m))
            if (v->getPlaybar())
                v->getPlaybar()->setBlockEditing(on);
}

bool
TIVRO_Blocking::getAllBlockEditing()
{
    return theEditing;
}

void
TIVRO_Blocking::forgetSource(TIVRO_SourceSocket *source)
{
    if (theSource == source)
    {
        // Makes no call on the source, which may already be partly destroyed.
        theSource = nullptr;
        theChanged = false;
    }
}
