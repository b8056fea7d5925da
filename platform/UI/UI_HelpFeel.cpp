/*
 * Keeps one process-wide switch for popup help and the list of feels to tell when it is set.
 * UI_Feel joins when given a help text and leaves when the text is emptied or the feel is
 * destroyed.
 */
#include "UI_HelpFeel.h"

#include "UI_Feel.h"
#include "UI_Manager.h"
#include "UI_Value.h"

#include <algorithm>
#include <vector>

namespace
{
bool theEnabled = true;

std::vector<UI_Feel *> &
feels()
{
    // Made on first use, so it is ready even for feels created during static initialisation.
    static std::vector<UI_Feel *> list;
    return list;
}
} // namespace

void
UI_HelpFeel::setHelpEnable(int on)
{
    theEnabled = on != 0;
    for (UI_Feel *f : feels())
        f->showHelp();
}

void
UI_HelpFeel::setHelpEnable(const char *symbol)
{
    UI_Manager *m = UI_Manager::getManager();
    if (UI_Value *v = m && symbol ? m->getValueSymbol(symbol) : nullptr)
        setHelpEnable(v->getInt());
}

bool
UI_HelpFeel::getHelpEnable()
{
    return theEnabled;
}

void
UI_HelpFeel::addFeel(UI_Feel *feel)
{
    std::vector<UI_Feel *> &list = feels();
    // A feel whose help text is set again must not be listed twice.
    if (std::find(list.begin(), list.end(), feel) == list.end())
        list.push_back(feel);
}

void
UI_HelpFeel::removeFeel(UI_Feel *feel)
{
    std::vector<UI_Feel *> &list = feels();
    list.erase(std::remove(list.begin(), list.end(), feel), list.end());
}
