/*
 * Reaches the viewer's windows through the framework's own list, IMGUI_ViewerManager::theManagers,
 * so no second list has to be kept in step with it.
 */
#include "TIVRO_WindowContext.h"

#include "IMGUI_ViewerManager.h"
#include "TIVRO_CommandLine.h"
#include "UI_Feel.h"

std::vector<TIVRO_WindowContext *>
TIVRO_WindowContext::everyWindow()
{
    std::vector<TIVRO_WindowContext *> out;
    // A manager that is not a TIVRO_WindowContext casts to null and is skipped; the others keep
    // their order.
    for (IMGUI_ViewerManager *m : IMGUI_ViewerManager::theManagers)
        if (TIVRO_WindowContext *w = dynamic_cast<TIVRO_WindowContext *>(m))
            out.push_back(w);
    return out;
}

TIVRO_WindowContext *
TIVRO_WindowContext::firstWindow()
{
    if (IMGUI_ViewerManager::theManagers.empty())
        return nullptr;
    return dynamic_cast<TIVRO_WindowContext *>(IMGUI_ViewerManager::theManagers.front());
}

void
TIVRO_WindowContext::setEveryStatus(const char *text)
{
    for (TIVRO_WindowContext *w : everyWindow())
        w->setStatus(text);
}

void
TIVRO_WindowContext::enableFeel(UI_Feel *feel, bool on)
{
    // Without a gadget, or with one already in the wanted state, nothing is redrawn.
    if (!feel || feel->isEnabled() == on)
        return;
    feel->enable(on);
    feel->redraw();
}

TIVRO_SettingsRecord &
TIVRO_WindowContext::settingsOf(TIVRO_WindowContext *window)
{
    return window ? window->settings() : TIVRO_CommandLine::settings();
}
