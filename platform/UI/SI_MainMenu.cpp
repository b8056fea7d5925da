/*
 * Loads a menu bar from a text file, builds it with Qt and turns choices into changes of named
 * interface values. parseXMLMenuFilesAndGetMenuBar finds and reads the file, parseMenuText makes
 * menus and entries of it, and the returned MenuBarFeel builds widgets from those when asked. Its
 * actions call back into SI_MainMenu, which looks the value up by name at that moment, so the
 * value may be created after the bar. The feel keeps plain pointers to the menu and the interface,
 * so both must outlive it.
 */
#include "SI_MainMenu.h"

#include "AP_Interface.h"
#include "UI_Feel.h"
#include "UI_HotkeyManager.h"
#include "UI_Menu.h"
#include "UI_MenuItem.h"
#include "UI_Manager.h"
#include "UI_StringList.h"
#include "UI_Value.h"
#include "UT_PathSearch.h"
#include "UT_String.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace
{
// The bar's cell: a menu bar of the menus.
class MenuBarFeel : public UI_Feel
{
public:
    explicit MenuBarFeel(SI_MainMenu *menu, AP_Interface *app) : myMenu(menu), myApp(app) {}

protected:
    QWidget *makeWidget(QWidget *parent) override
    {
        QMenuBar *bar = new QMenuBar(parent);
        // Keeps the bar a widget inside its window; on some platforms Qt would otherwise move it
        // to the desktop's global menu bar.
        bar->setNativeMenuBar(false);
        for (const SI_MainMenu::Menu &m : myMenu->getMenus())
        {
            QMenu *menu = bar->addMenu(QString::fromUtf8(m.label.c_str()));
            for (const SI_MainMenu::Entry &e : m.entries)
            {
                if (e.kind == SI_MainMenu::Entry::SEPARATOR)
                    menu->addSeparator();
                else if (e.kind == SI_MainMenu::Entry::ITEM)
                {
                    QAction *a = menu->addAction(QString::fromUtf8(e.label.c_str()));
                    if (!e.key.empty())
                    {
                        a->setShortcut(QKeySequence(QString::fromUtf8(e.key.c_str())));
                        a->setShortcutContext(Qt::WindowShortcut);
                        // The key works while the bar's window has the focus.
                        parent->addAction(a);
                    }
                    // The symbol is copied because the action may fire after a later parse has
                    // replaced the entries that e refers to.
                    const std::string symbol = e.symbol;
                    QObject::connect(a, &QAction::triggered,
                                     [this, symbol](bool) { myMenu->sendHotkey(symbol.c_str()); });
                }
                else
                {
                    QMenu *sub = menu->addMenu(QString::fromUtf8(e.label.c_str()));
                    const std::string name = e.symbol;
                    // The submenu is filled afresh each time it opens, so it follows the list's
                    // present entries and works even if the value appears only after the bar was
                    // built.
                    QObject::connect(sub, &QMenu::aboutToShow, [this, sub, name] {
                        sub->clear();
                        UI_StringList *list = dynamic_cast<UI_StringList *>(myApp->getValueSymbol(name.c_str()));
                        for (int i = 0; list && i < list->entries(); ++i)
                        {
                            QAction *a = sub->addAction(QString::fromUtf8((*list)(i).c_str()));
                            QObject::connect(a, &QAction::triggered, [this, name, i](bool) {
                                myMenu->chooseFromList(name.c_str(), i);
                            });
                        }
                        // A missing value, a value that is not a string list and an empty list all
                        // end here, with one greyed line in place of an empty popup.
                        if (sub->isEmpty())
                            sub->addAction("(none)")->setEnabled(false);
                    });
                }
            }
        }
        for (UI_Menu *m : myMenu->getItemMenus())
        {
            if (m->entries() == 0)
                continue;
            QMenu *menu = bar->addMenu(QString::fromUtf8(m->getLabel().c_str()));
            for (int i = 0; i < m->entries(); ++i)
            {
                UI_MenuItem *item = m->getItem(i);
                // The key is shown only: the window's key hook sends it.
                std::string text = item->getLabel();
                // Qt shows the text after a tab in the shortcut column without binding a key, so
                // the key does not fire twice.
                const std::string key = UI_HotkeyManager::getInstance().getCustomKey(item->getHotkey().c_str());
                if (!key.empty())
                    text += "\t" + key;
                QAction *a = menu->addAction(QString::fromUtf8(text.c_str()));
                // The lambda keeps the bare item pointer, so items must live as long as the bar;
                // later additions to the menu do not show, as it is read once here.
                QObject::connect(a, &QAction::triggered, [item](bool) { item->pick(); });
            }
        }
        return bar;
    }

private:
    SI_MainMenu *myMenu;
    AP_Interface *myApp;
};

// The next word or quoted text of line at i; false when there is none.
bool
nextWord(const std::string &line, size_t &i, std::string &word, bool &quoted, std::string &error)
{
    while (i < line.size() && std::isspace((unsigned char)line[i]))
        ++i;
    word.clear();
    quoted = false;
    // A '#' ends the line only outside quotes; "Item #1" in quotes keeps it. The error stays
    // untouched here, which is how callers tell a finished line from a broken one.
    if (i >= line.size() || line[i] == '#')
        return false;
    if (line[i] == '"')
    {
        quoted = true;
        // A backslash takes the next character as it is: \" gives a quote and \n gives a plain n,
        // not a line break.
        for (++i; i < line.size() && line[i] != '"'; ++i)
        {
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            word += line[i];
        }
        if (i >= line.size())
        {
            error = "a quoted text does not end";
            return false;
        }
        ++i;
        return true;
    }
    // An unquoted word stops at a space or '#', so tivro.open#note yields tivro.open and the rest
    // is a comment.
    while (i < line.size() && !std::isspace((unsigned char)line[i]) && line[i] != '#')
        word += line[i++];
    return true;
}

// Accepts letters, digits, '_' and '.', but no leading digit: tivro.open passes, 3d.view and the
// empty string do not.
bool
isSymbol(const std::string &s)
{
    if (s.empty() || std::isdigit((unsigned char)s[0]))
        return false;
    for (char c : s)
        if (!std::isalnum((unsigned char)c) && c != '_' && c != '.')
            return false;
    return true;
}
} // namespace

// Until a bar has been asked for there is no interface, and sendHotkey and chooseFromList just
// return false.
SI_MainMenu::SI_MainMenu() : myHotkeyValue("keypress"), myApp(nullptr) {}

SI_MainMenu::~SI_MainMenu() = default;

// Builds into a local list and swaps it in only at the end, so a failed parse leaves the previous
// menus in place and only sets the error.
bool
SI_MainMenu::parseMenuText(const std::string &text)
{
    std::vector<Menu> menus;
    myError.clear();
    bool inMenu = false;
    int lineNo = 0;
    auto fail = [&](const std::string &why) {
        myError = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    // The last line needs no newline: its end is set to the text size, which puts start one past
    // it and ends the loop. An empty text is one blank line and parses to no menus.
    for (size_t start = 0; start <= text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        size_t i = 0;
        std::string word, why;
        bool quoted;
        if (!nextWord(line, i, word, quoted, why))
        {
            if (!why.empty())
                return fail(why);
            continue;
        }
        std::vector<std::string> rest;
        std::vector<bool> restQuoted;
        std::string w;
        while (nextWord(line, i, w, quoted, why))
        {
            rest.push_back(w);
            restQuoted.push_back(quoted);
        }
        if (!why.empty())
            return fail(why);
        if (word == "menu")
        {
            if (inMenu)
                return fail("a menu inside a menu");
            if (rest.size() != 1 || !restQuoted[0])
                return fail("menu wants one quoted label");
            menus.push_back(Menu{rest[0], {}});
            inMenu = true;
        }
        else if (word == "end")
        {
            if (!inMenu || !rest.empty())
                return fail("end outside a menu");
            inMenu = false;
        }
        else if (!inMenu)
            return fail("\"" + word + "\" outside a menu");
        else if (word == "separator" && rest.empty())
            menus.back().entries.push_back(Entry{Entry::SEPARATOR, "", "", ""});
        else if (word == "item" && (rest.size() == 2 || rest.size() == 3) && restQuoted[0] &&
                 isSymbol(rest[1]))
            menus.back().entries.push_back(Entry{Entry::ITEM, rest[0], rest[1], rest.size() == 3 ? rest[2] : ""});
        else if (word == "list" && rest.size() == 2 && restQuoted[0] && isSymbol(rest[1]))
            menus.back().entries.push_back(Entry{Entry::LIST, rest[0], rest[1], ""});
        else
            return fail("\"" + word + "\" is not a menu entry (item \"label\" symbol [key], list \"label\" value, separator)");
        if (start > text.size())
            break;
    }
    if (inMenu)
        return fail("the last menu has no end");
    myMenus.swap(menus);
    return true;
}

// Tries the search path first, then the corvane directory beside the program, and at last opens
// the name as given. The caller owns the returned feel.
UI_Feel *
SI_MainMenu::parseXMLMenuFilesAndGetMenuBar(AP_Interface &app, const char *name, void *)
{
    myApp = &app;
    std::string path = name ? name : "";
    UT_String found;
    if (UT_PathSearch::getInstance(UT_CORVANE_PATH)->corvaneFindFile(path.c_str(), found) &&
        found.buffer())
        path = found.buffer();
    else
    {
        char self[4096];
        // readlink writes no terminating null, so the string is built from the returned length.
        // For /usr/bin/app the directory becomes /usr/bin/corvane/.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (n > 0)
        {
            std::string dir(self, size_t(n));
            dir = dir.substr(0, dir.rfind('/') + 1) + "corvane/" + path;
            if (::access(dir.c_str(), R_OK) == 0)
                path = dir;
        }
    }
    UI_Manager *m = UI_Manager::getManager();
    FILE *f = std::fopen(path.c_str(), "r");
    std::string text;
    if (f)
    {
        char buf[8192];
        size_t n;
        // Reading stops soon after the limit is passed, so a huge file costs at most 1048576 +
        // 8192 bytes of text; the size test below then refuses it.
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() <= MAX_MENU_FILE)
            text.append(buf, n);
        std::fclose(f);
    }
    // The order matters: only a file that was read and is within the limit gets parsed, so myError
    // is used below only when the parser has set it.
    if (!f || text.size() > MAX_MENU_FILE || !parseMenuText(text))
    {
        if (m)
            m->errorMessage(UI_Manager::WARNING, "%s: menu file %s: %s", m->getProgramName(),
                            path.c_str(),
                            !f ? "cannot be read"
                               : text.size() > MAX_MENU_FILE ? "too large" : myError.c_str());
        return nullptr;
    }
    return new MenuBarFeel(this, &app);
}

// Looks at ITEM entries only, so the value name of a list never matches. The first match in file
// order wins, and the pointer holds until the next successful parse.
const SI_MainMenu::Entry *
SI_MainMenu::findEntry(const char *symbol) const
{
    for (const Menu &m : myMenus)
        for (const Entry &e : m.entries)
            if (e.kind == Entry::ITEM && symbol && e.symbol == symbol)
                return &e;
    return nullptr;
}

// The symbol is not checked against the entries. changed() is called even when the value already
// held this symbol, so choosing an entry twice announces it twice.
bool
SI_MainMenu::sendHotkey(const char *symbol)
{
    UI_Value *v = myApp ? myApp->getValueSymbol(myHotkeyValue.c_str()) : nullptr;
    if (!v || !symbol)
        return false;
    v->setValue(symbol);
    v->changed();
    return true;
}

bool
SI_MainMenu::handleHotkey(const char *symbol)
{
    // A symbol without the prefix that an entry offers with it.
    if (!symbol || myPrefix.empty() || std::string(symbol).compare(0, myPrefix.size(), myPrefix) == 0)
        return false;
    // With the prefix "tivro." the symbol open is tried as tivro.open; a symbol already carrying
    // the prefix was declined above, so it is never doubled.
    const std::string full = myPrefix + symbol;
    return findEntry(full.c_str()) && sendHotkey(full.c_str());
}

// Call this before the bar's widget is made, since makeWidget walks the list once.
void
SI_MainMenu::appendMenu(UI_Menu *menu)
{
    if (menu)
        myItemMenus.push_back(menu);
}

// The index is checked against the list as it is now, because it may have shrunk since the submenu
// was filled.
bool
SI_MainMenu::chooseFromList(const char *listName, int index)
{
    UI_StringList *list = myApp ? dynamic_cast<UI_StringList *>(myApp->getValueSymbol(listName)) : nullptr;
    if (!list || index < 0 || index >= list->entries())
        return false;
    list->setValue(double(index));
    list->changed();
    return true;
}
