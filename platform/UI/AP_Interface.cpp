/*
 * Keeps the application object, its named values and gadgets, its preference files and its
 * interface scripts. A script is parsed as a whole, then each assignment looks its value up by
 * name, first in this object and then in the UI manager, sets it and announces the change.
 * Preference files are written through one UT_FileReplacer, which lives from createPreferenceFile
 * to closePreferenceFile. The UI manager may be absent; publishing and error messages then skip
 * it.
 */
#include "AP_Interface.h"

#include "AP_UIScript.h"
#include <map>
#include "UI_Manager.h"
#include "UI_Value.h"
#include "UT_FileReplacer.h"
#include "UT_MakeDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
AP_Interface *theApplication = nullptr;
} // namespace

AP_Interface *AP_Interface::theMainApplication = nullptr;

AP_Interface::AP_Interface(const char *name) : myName(name ? name : "")
{
    theApplication = this;
}

// Each pointer is cleared only when it refers to this object, so destroying an older application
// does not unregister a newer one.
AP_Interface::~AP_Interface()
{
    if (theApplication == this)
        theApplication = nullptr;
    if (theMainApplication == this)
        theMainApplication = nullptr;
}

AP_Interface *
AP_Interface::getApplication()
{
    return theApplication;
}

void
AP_Interface::getSignalList(int *list, int size)
{
    // The default list is just the terminator, so no signals are asked for.
    if (list && size > 0)
        list[0] = 0;
}

void
AP_Interface::setValueSymbol(const char *name, UI_Value *value)
{
    if (!name)
        return;
    myValues[name] = value;
    if (UI_Manager *m = UI_Manager::getManager())
        m->setValueSymbol(name, value);
}

void
AP_Interface::bindValue(const char *name, UI_Value *value)
{
    if (name)
        myValues[name] = value;
}

UI_Value *
AP_Interface::getValueSymbol(const char *name) const
{
    // A std::string cannot be built from a null pointer, so a null name is looked up as an empty
    // one.
    auto it = myValues.find(name ? name : "");
    if (it != myValues.end())
        return it->second;
    UI_Manager *m = UI_Manager::getManager();
    return m ? m->getValueSymbol(name) : nullptr;
}

UI_Value *
AP_Interface::getValueSymbol(const char *name, bool create)
{
    if (!create || !name)
        return getValueSymbol(name);
    auto it = myValues.find(name);
    if (it != myValues.end())
        return it->second;
    // The UI manager is not asked here, so a value it holds under this name is hidden by the new
    // one. Bindings are never erased, so this point is reached once per name and no value already
    // handed out is destroyed.
    std::unique_ptr<UI_Value> &own = myOwnValues[name];
    own.reset(new UI_Value(0.0));
    bindValue(name, own.get());
    return own.get();
}

void
AP_Interface::setFeelSymbol(const char *name, UI_Feel *feel)
{
    if (name)
        myFeels[name] = feel;
}

UI_Feel *
AP_Interface::getFeelSymbol(const char *name) const
{
    auto it = myFeels.find(name ? name : "");
    return it != myFeels.end() ? it->second : nullptr;
}

std::string
AP_Interface::getPreferenceDir()
{
    const char *home = std::getenv("HOME");
    // An unset or empty HOME falls back to the current directory.
    std::string dir = home && *home ? home : ".";
    dir += "/corvane9.0";
    CorvaneMakeDirectory(dir.c_str(), 0777);
    return dir;
}

FILE *
AP_Interface::openPreferenceFile(const char *name)
{
    const std::string path = getPreferenceDir() + "/" + name;
    return std::fopen(path.c_str(), "r");
}

FILE *
AP_Interface::createPreferenceFile(const char *name)
{
    const std::string path = getPreferenceDir() + "/" + name;
    // There is a single replacer, so one preference file can be written at a time.
    myReplacer.reset(new UT_FileReplacer);
    FILE *f = myReplacer->open(path.c_str()) ? myReplacer->getFile() : nullptr;
    if (!f)
    {
        if (UI_Manager *m = UI_Manager::getManager())
            m->errorMessage(UI_Manager::ERROR, "%s: cannot write %s: %s",
                            m->getProgramName(), path.c_str(), myReplacer->getError().c_str());
        myReplacer.reset();
    }
    return f;
}

bool
AP_Interface::closePreferenceFile(FILE *file)
{
    // Accepts only the file createPreferenceFile handed out last. Callers pass it here instead of
    // calling fclose.
    if (!myReplacer || !file || myReplacer->getFile() != file)
        return false;
    const bool ok = myReplacer->commit();
    if (!ok)
        if (UI_Manager *m = UI_Manager::getManager())
            m->errorMessage(UI_Manager::ERROR, "%s: %s", m->getProgramName(),
                            myReplacer->getError().c_str());
    // Comes after the message, which still needs the replacer's error text.
    myReplacer.reset();
    return ok;
}

namespace
{
const int MAX_GEOMETRY = 65536;
} // namespace

bool
AP_Interface::getWindowGeometry(int &width, int &height, int &x, int &y)
{
    FILE *f = openPreferenceFile((myName + ".geometry").c_str());
    if (!f)
        return false;
    char line[256] = "";
    const bool read = std::fgets(line, sizeof(line), f) != nullptr;
    std::fclose(f);
    // Read into locals first, so the caller's variables stay unchanged on failure.
    int w, h, px, py;
    char extra;
    // The trailing %c catches extra text: "800 600 10 20" gives 4 and passes, "800 600 10 20 x"
    // gives 5 and is refused.
    if (!read || std::sscanf(line, "%d %d %d %d %c", &w, &h, &px, &py, &extra) != 4)
        return false;
    // Sizes must be at least 1, while positions may be negative.
    if (w < 1 || h < 1 || w > MAX_GEOMETRY || h > MAX_GEOMETRY || px < -MAX_GEOMETRY ||
        py < -MAX_GEOMETRY || px > MAX_GEOMETRY || py > MAX_GEOMETRY)
        return false;
    width = w;
    height = h;
    x = px;
    y = py;
    return true;
}

bool
AP_Interface::saveWindowGeometry(int width, int height, int x, int y)
{
    FILE *f = createPreferenceFile((myName + ".geometry").c_str());
    if (!f)
        return false;
    std::fprintf(f, "%d %d %d %d\n", width, height, x, y);
    return closePreferenceFile(f);
}

bool
AP_Interface::parseUI(const char *name, FILE *file, bool verbose)
{
    std::string text;
    char buf[8192];
    size_t n;
    // A null file counts as an empty script. Reading stops once the limit is passed, so at most
    // one buffer more than the limit is kept.
    while (file && (n = std::fread(buf, 1, sizeof(buf), file)) > 0)
    {
        text.append(buf, n);
        if (text.size() > AP_UIScript::MAX_SCRIPT_SIZE)
            break;
    }
    return parseUIText(name, text, verbose);
}

bool
AP_Interface::parseUIText(const char *name, const std::string &text, bool verbose)
{
    AP_UIScript script;
    UI_Manager *m = UI_Manager::getManager();
    // The whole script is parsed before any value is set, so a syntax error changes nothing.
    if (!script.parse(text.data(), text.size()))
    {
        if (m)
            m->errorMessage(UI_Manager::ERROR, "%s: %s: %s", m->getProgramName(), name,
                            script.getError().c_str());
        return false;
    }
    for (const AP_UIScript::Assignment &a : script.getAssignments())
    {
        UI_Value *v = getValueSymbol(a.name.c_str());
        if (!v)
        {
            if (verbose && m)
                m->errorMessage(UI_Manager::WARNING, "%s: %s line %d: no value %s",
                                m->getProgramName(), name, a.line, a.name.c_str());
            continue;
        }
        // Text is stored as text only in a value that holds text. Otherwise it is read as a
        // number, and "abc" becomes 0.
        if (a.isText && v->isText())
            v->setValue(a.value.c_str());
        else
            v->setValue(std::strtod(a.value.c_str(), nullptr));
        // Announced after the new value is in place, so whoever reacts reads the new one.
        v->changed();
    }
    return true;
}
