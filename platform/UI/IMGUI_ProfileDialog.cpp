/*
 * Keeps a command line for each named profile in one store shared by the process, and edits it
 * through a window. loaded() fills the store on first use, with the built-in defaults first and
 * then the usable lines of the profile file over them. Edits change the store in memory, and
 * save() writes the whole of it back through a file replacer. A dialog holds just its current
 * profile number, its window and the window's values, so an edit made in one dialog is seen by the
 * others.
 */
#include "IMGUI_ProfileDialog.h"

#include "UI_ChoiceMenu.h"
#include "UI_InputField.h"
#include "UI_Manager.h"
#include "UI_StringList.h"
#include "UI_TriggerButton.h"
#include "UI_Value.h"
#include "UI_Window.h"
#include "UT_FileReplacer.h"
#include "UT_MakeDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// A name's position is its profile number, and theDefaults and the window's menu follow the same
// order: "flipbook" is 3 and starts with "-p". A new profile needs an entry at the same place in
// both tables.
const char *const theNames[IMGUI_ProfileDialog::NUM_PROFILES] = {
    "default", "tools", "render", "flipbook", "viewer", "monitor", "full", "minimal"};
// Options each profile starts with.
const char *const theDefaults[IMGUI_ProfileDialog::NUM_PROFILES] = {"", "", "", "-p", "", "-H", "", "-H"};
// The profile file is small: names and a few options each.
const long theMaxFileSize = 1 << 20;

struct Store
{
    bool loaded = false;
    std::string lines[IMGUI_ProfileDialog::NUM_PROFILES];
};

Store &
store()
{
    static Store s;
    return s;
}

// Tabs and newlines separate the fields and lines of the file, so they may not appear raw in a
// command line. Backslashes are doubled so that a typed backslash followed by 'n' does not come
// back as a newline.
std::string
escaped(const std::string &text)
{
    std::string out;
    for (char c : text)
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    return out;
}

std::string
unescaped(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= text.size())
        {
            out += c;
            continue;
        }
        const char n = text[++i];
        // Another escaped character stands for itself, which also turns a doubled backslash back
        // into one.
        out += n == 'n' ? '\n' : n == 't' ? '\t' : n;
    }
    return out;
}

void
load()
{
    Store &s = store();
    // Set before the file is tried, so a missing file leaves the defaults in place and is not
    // looked for on each access. reload() comes here directly and so drops edits not yet saved.
    s.loaded = true;
    for (int i = 0; i < IMGUI_ProfileDialog::NUM_PROFILES; ++i)
        s.lines[i] = theDefaults[i];
    FILE *f = std::fopen(IMGUI_ProfileDialog::getProfileFile().c_str(), "r");
    if (!f)
        return;
    std::string data;
    char buf[8192];
    size_t n;
    while (long(data.size()) < theMaxFileSize && (n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    // The last block read can pass the limit. A line cut here has lost its newline, so the loop
    // below leaves it out.
    if (long(data.size()) > theMaxFileSize)
        data.resize(size_t(theMaxFileSize));
    size_t start = 0;
    while (start < data.size())
    {
        size_t end = data.find('\n', start);
        // A last line cut short is not taken.
        if (end == std::string::npos)
            break;
        const std::string line = data.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        int profile = 0;
        // The first tab ends the name; later ones belong to the text. If a name occurs twice, the
        // later line wins.
        if (tab == std::string::npos || !IMGUI_ProfileDialog::matchesProfile(line.substr(0, tab).c_str(), profile))
            continue;
        const std::string text = unescaped(line.substr(tab + 1));
        // The limit applies to the text after unescaping, the same measure as in
        // setProfileCommandLine(); a longer one leaves the default.
        if (text.size() <= IMGUI_ProfileDialog::MAX_COMMAND_LINE)
            s.lines[profile] = text;
    }
}

Store &
loaded()
{
    if (!store().loaded)
        load();
    return store();
}

int theWindowCount = 0;
} // namespace

IMGUI_ProfileDialog::IMGUI_ProfileDialog() = default;

IMGUI_ProfileDialog::~IMGUI_ProfileDialog()
{
    // The widgets hold plain pointers to the choice and value members, so the window goes first;
    // those members are destroyed after this body.
    if (UI_Manager *m = UI_Manager::getManager())
        if (myWindow)
            m->deleteWindow(myWindow);
}

bool
IMGUI_ProfileDialog::matchesProfile(const char *word, int &profile)
{
    // A null word matches nothing, and profile is left unchanged unless a name matches.
    for (int i = 0; word && i < NUM_PROFILES; ++i)
        if (std::strcmp(word, theNames[i]) == 0)
        {
            profile = i;
            return true;
        }
    return false;
}

const char *
IMGUI_ProfileDialog::getProfileName(int profile)
{
    return profile >= 0 && profile < NUM_PROFILES ? theNames[profile] : "";
}

void
IMGUI_ProfileDialog::setProfile(int profile)
{
    // Other numbers are ignored, which keeps myProfile a valid index; the command line methods use
    // it without a check.
    if (profile >= 0 && profile < NUM_PROFILES)
        myProfile = profile;
}

bool
IMGUI_ProfileDialog::applyProfile(const char *name)
{
    int profile = 0;
    if (!matchesProfile(name, profile))
        return false;
    setProfile(profile);
    return true;
}

std::string
IMGUI_ProfileDialog::getProfileCommandLine() const
{
    return loaded().lines[myProfile];
}

bool
IMGUI_ProfileDialog::setProfileCommandLine(const char *text)
{
    if (!text)
        text = "";
    if (std::strlen(text) > MAX_COMMAND_LINE)
        return false;
    loaded().lines[myProfile] = text;
    return true;
}

std::string
IMGUI_ProfileDialog::getProfileFile()
{
    // With HOME unset or empty, the path starts at the current directory.
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/corvane9.0/viewer.profiles";
}

void
IMGUI_ProfileDialog::reload()
{
    load();
}

bool
IMGUI_ProfileDialog::save()
{
    const Store &s = loaded();
    const std::string file = getProfileFile();
    // The result is not tested: if the directory cannot be used, opening the file below fails and
    // is reported there.
    CorvaneMakeDirectory(file.substr(0, file.rfind('/')).c_str(), 0777);
    UT_FileReplacer out;
    // The stream belongs to the replacer, so it is not closed here, and commit() ends the write.
    FILE *f = out.open(file.c_str()) ? out.getFile() : nullptr;
    if (f)
        for (int i = 0; i < NUM_PROFILES; ++i)
            std::fprintf(f, "%s\t%s\n", theNames[i], escaped(s.lines[i]).c_str());
    if (f && out.commit())
        return true;
    UI_Manager *m = UI_Manager::getManager();
    std::fprintf(stderr, "%s: cannot save the profiles: %s\n", m ? m->getProgramName() : "viewer",
                 out.getError().c_str());
    return false;
}

void
IMGUI_ProfileDialog::buildWindow()
{
    UI_Manager *m = UI_Manager::getManager();
    if (!m || myWindow)
        return;
    myChoice.reset(new UI_StringList);
    for (const char *name : theNames)
        myChoice->append(name);
    myText.reset(new UI_Value(""));
    myApply.reset(new UI_Value(0.0));
    mySave.reset(new UI_Value(0.0));
    myWindow = m->getWindow(("profiles.gad" + std::to_string(++theWindowCount)).c_str());
    myWindow->setTitle("Profiles");
    myWindow->setMargin(0.08);
    myWindow->setSpacing(0.06);
    UI_Feel *row = new UI_Feel(UI_Feel::ROW);
    row->setSpacing(0.06);
    row->appendChild(new UI_ChoiceMenu(myChoice.get()));
    UI_InputField *text = new UI_InputField("Options", myText.get(), UI_InputField::TEXT);
    text->setMinWidth(4.0);
    row->appendChild(text);
    myWindow->appendChild(row);
    UI_Feel *buttons = new UI_Feel(UI_Feel::ROW);
    buttons->setSpacing(0.06);
    UI_TriggerButton *apply = new UI_TriggerButton("Apply", UI_TriggerButton::MOMENTARY);
    apply->setValue(myApply.get());
    UI_TriggerButton *saveButton = new UI_TriggerButton("Save", UI_TriggerButton::MOMENTARY);
    saveButton->setValue(mySave.get());
    buttons->appendChild(apply);
    buttons->appendChild(saveButton);
    myWindow->appendChild(buttons);

    // Choosing a menu entry just shows its stored options; the current profile changes when a
    // button is pressed.
    myChoice->addInterest(this, [this](UI_Value *v) {
        const int profile = v->getInt();
        if (profile >= 0 && profile < NUM_PROFILES)
        {
            myText->setValue(loaded().lines[profile].c_str());
            myText->refresh();
        }
    });
    // The profile must be set first, because the command line is stored under the current one.
    auto apply_ = [this] {
        setProfile(myChoice->getInt());
        setProfileCommandLine(myText->getString().c_str());
    };
    myApply->addInterest(this, [apply_](UI_Value *) { apply_(); });
    // Saving applies the fields first, so text typed but not applied is written too.
    mySave->addInterest(this, [this, apply_](UI_Value *) {
        apply_();
        save();
    });
}

void
IMGUI_ProfileDialog::launch()
{
    buildWindow();
    if (!myWindow)
        return;
    // The fields are filled again at each launch, so text left unapplied from last time is
    // replaced.
    myChoice->setValue(double(myProfile));
    myChoice->refresh();
    myText->setValue(getProfileCommandLine().c_str());
    myText->refresh();
    myWindow->open();
}
