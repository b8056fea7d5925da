/*
 * Collects declarations, interface settings, bindings, help and info texts from directives that
 * arrive as word lists. Each ld_ function takes the target object and the words, with the
 * directive in word 0, and returns 1 when it accepted them, 0 when not. Declarations must be
 * loaded first: a setting for a parameter is accepted only if uiFor finds it declared as parm or
 * export.
 */
#include "ZEL_Assemble.h"

#include "ZEL_Error.h"

#include <cstdlib>
#include <cstring>

namespace
{
// One name shared by all ZEL_Assemble objects; the pointer from getName holds until the next
// setName.
std::string theName;

// The list must end in a null pointer, which is what stops the loop.
bool
oneOf(const char *word, const char *const *list)
{
    for (; *list; ++list)
        if (!strcmp(word, *list))
            return true;
    return false;
}
}

ZEL_Assemble::ZEL_Assemble(ZEL_Context *context) : myContext(context)
{
}

void
ZEL_Assemble::setName(const char *name)
{
    theName = name ? name : "";
}

const char *
ZEL_Assemble::getName()
{
    return theName.c_str();
}

int
ZEL_Assemble::ld_decl(ZEL_Assemble *as, int argc, char **argv)
{
    static const char *const theTypes[] = {"vector4", "vector", "float", "int",
        "string", "matrix3", "matrix", "bsdf", nullptr};
    static const char *const theKinds[] = {"parm", "export", "const", "local",
        nullptr};
    // The words are _decl, name, type, kind and then an optional value, so four is the least.
    if (!as || argc < 4 || !argv || !argv[0] || strcmp(argv[0], "_decl"))
    {
        ZELerror("Bad declaration");
        return 0;
    }
    for (int i = 1; i < argc; ++i)
        if (!argv[i])
        {
            ZELerror("Bad declaration");
            return 0;
        }
    if (!oneOf(argv[2], theTypes) || !oneOf(argv[3], theKinds))
    {
        ZELerror("Bad declaration of %s", argv[1]);
        return 0;
    }
    // Names are unique whatever their type or kind; the first declaration stays.
    for (const Declaration &d : as->myDecls)
        if (d.name == argv[1])
        {
            ZELerror("%s declared twice", argv[1]);
            return 0;
        }
    // The remaining words are joined with single blanks, so "1", "2", "3" become "1 2 3"; with
    // four words the value stays empty.
    Declaration d{argv[1], argv[2], argv[3], ""};
    for (int i = 4; i < argc; ++i)
    {
        if (i > 4)
            d.value += ' ';
        d.value += argv[i];
    }
    as->myDecls.push_back(d);
    return 1;
}

const ZEL_Assemble::Declaration *
ZEL_Assemble::findDeclaration(const char *name) const
{
    for (const Declaration &d : myDecls)
        if (name && d.name == name)
            return &d;
    return nullptr;
}

// Looks up without creating, so a declared parameter that has had no settings yet gives null, as
// does a null name.
const ZEL_Assemble::UIRecord *
ZEL_Assemble::getUI(const char *name) const
{
    for (const auto &e : myUI)
        if (name && e.first == name)
            return &e.second;
    return nullptr;
}

// Finds the settings record of a parameter, creating it on first use. Names that are undeclared,
// or declared as const or local, give null.
ZEL_Assemble::UIRecord *
ZEL_Assemble::uiFor(const char *name)
{
    const Declaration *d = findDeclaration(name);
    if (!d || (d->kind != "parm" && d->kind != "export"))
        return nullptr;
    for (auto &e : myUI)
        if (e.first == name)
            return &e.second;
    myUI.push_back({name, UIRecord()});
    return &myUI.back().second;
}

namespace
{
// Every word there (none null).
bool
wordsGiven(int argc, char **argv)
{
    if (!argv || argc < 0)
        return false;
    for (int i = 0; i < argc; ++i)
        if (!argv[i])
            return false;
    return true;
}

// Gives an empty string when from is at or past argc.
std::string
joinWords(int from, int argc, char **argv)
{
    std::string t;
    for (int i = from; i < argc; ++i)
    {
        if (i > from)
            t += ' ';
        t += argv[i];
    }
    return t;
}

// A range end: a number, "!" after it makes the end hard.
bool
rangeEnd(const char *text, double &value, bool &hard)
{
    // strtod leaves end at the first character it did not use: "10" is a soft end, "10!" a hard
    // one, while "10!x", "10x" and "!" are refused.
    char *end = nullptr;
    value = strtod(text, &end);
    if (end == text)
        return false;
    hard = *end == '!';
    return *end == 0 || (hard && end[1] == 0);
}
}

int
ZEL_Assemble::ld_ui(ZEL_Assemble *as, int argc, char **argv)
{
    if (!as || argc < 3 || !wordsGiven(argc, argv))
        return 0;
    const std::string key = argv[1];
    // Bindings name no parameter, so they are handled before uiFor is asked. Slots 0 and 1 hold
    // selectors and reserved selectors, 2 and 3 handles and reserved handles.
    if (key == "bindselector" || key == "bindselectorreserved")
    {
        as->bindings[key == "bindselector" ? 0 : 1].push_back(
            std::vector<std::string>(argv + 2, argv + argc));
        return 1;
    }
    if (key == "bindhandle" || key == "bindhandlereserved")
    {
        as->bindings[key == "bindhandle" ? 2 : 3].push_back(
            std::vector<std::string>(argv + 2, argv + argc));
        return 1;
    }
    if (key == "group")
    {
        // A first pass checks every member, so one unknown name refuses the group before any
        // member's group is changed.
        for (int i = 3; i < argc; ++i)
            if (!as->uiFor(argv[i]))
                return 0;
        for (int i = 3; i < argc; ++i)
            as->uiFor(argv[i])->group = argv[2];
        return 1;
    }
    UIRecord *ui = as->uiFor(argv[2]);
    if (!ui)
    {
        ZELerror("No parameter %s for the pragma %s", argv[2], argv[1]);
        return 0;
    }
    if (key == "label")
        ui->label = argv[3];
    else if (key == "parmhelp")
        ui->help = argv[3];
    else if (key == "callback")
        ui->callback = argv[3];
    else if (key == "range")
    {
        bool hardLow = false, hardHigh = false;
        if (!rangeEnd(argv[3], ui->range[0], hardLow)
            || !rangeEnd(argv[4], ui->range[1], hardHigh))
            return 0;
        // Bit 2 says a range was given, 32 that its low end is hard, 64 its high end: "0!" with
        // "10" adds 34.
        ui->flags |= 2 | (hardLow ? 32 : 0) | (hardHigh ? 64 : 0);
    }
    else if (key == "hint")
    {
        // The position in this list is the stored uiType, so "color" is 1 and "embed" 15;
        // reordering would change the stored numbers.
        static const char *const theTypes[] = {"none", "color", "direction", "vector",
            "vector4", "uv", "uvw", "angle", "toggle", "button", "file", "image",
            "geometry", "oppath", "oplist", "embed", nullptr};
        // One hint may mix a type with flag words such as hidden or joinnext; of several types the
        // last one wins.
        for (int w = 3; w < argc; ++w)
        {
            const std::string h = argv[w];
            bool found = false;
            for (int t = 0; theTypes[t]; ++t)
                if (h == theTypes[t])
                {
                    ui->uiType = t;
                    found = true;
                }
            if (h == "hidden")
                ui->flags |= 1;
            else if (h == "invisible")
                ui->flags |= 4;
            else if (h == "nolabel")
                ui->flags |= 8;
            else if (h == "joinnext")
                ui->flags |= 16;
            else if (h == "log")
                ui->flags |= 128;
            else if (!found)
                return 0;
        }
    }
    else if (key == "choice" || key == "choicereplace" || key == "choicetoggle")
    {
        // choicereplace and choicetoggle share one menu. Without a label the token serves as its
        // own, while "0 Not Used" gives the pair "0" and "Not Used".
        auto &list = key == "choice" ? ui->menu : ui->menuReplace;
        list.push_back({argv[3], argc > 4 ? joinWords(4, argc, argv) : argv[3]});
    }
    else if (key == "parmtag" || key == "attribute")
    {
        std::vector<UIRecord::Pair> l;
        l.push_back({argv[3], joinWords(4, argc, argv)});
        ui->valueLists.push_back(l);
    }
    else if (key == "disable" || key == "export" || key == "choicescript"
             || key == "choicereplacescript" || key == "choicetogglescript")
    {
        std::vector<UIRecord::Pair> l;
        // The pair starts with the directive's own key, which tells these entries apart within
        // valueLists.
        l.push_back({key, joinWords(3, argc, argv)});
        ui->valueLists.push_back(l);
    }
    else
        return 0;
    return 1;
}

int
ZEL_Assemble::ld_help(ZEL_Assemble *as, int argc, char **argv)
{
    if (!as || argc < 2 || !wordsGiven(argc, argv))
        return 0;
    // The separator goes in before all but the first text, so each call adds one line with no
    // trailing newline.
    if (!as->help.empty())
        as->help += '\n';
    as->help += joinWords(1, argc, argv);
    return 1;
}

int
ZEL_Assemble::ld_info(ZEL_Assemble *as, int argc, char **argv)
{
    if (!as || argc < 2 || !wordsGiven(argc, argv))
        return 0;
    if (!as->info.empty())
        as->info += '\n';
    as->info += joinWords(1, argc, argv);
    return 1;
}

int
ZEL_Assemble::ld_rendermask(ZEL_Assemble *as, int argc, char **argv)
{
    if (!as || argc != 3 || !wordsGiven(argc, argv))
        return 0;
    // A later mask replaces an earlier one.
    as->renderMask = argv[2];
    return 1;
}

int
ZEL_Assemble::ld_inputlabel(ZEL_Assemble *as, int argc, char **argv)
{
    if (!as || argc != 4 || !wordsGiven(argc, argv))
        return 0;
    char *end = nullptr;
    const long n = strtol(argv[2], &end, 10);
    // Refuses text without digits, trailing characters as in "3x", and numbers outside 1 to 64,
    // which also bounds the resize below.
    if (end == argv[2] || *end || n < 1 || n > 64)
        return 0;
    // Labels may come in any order: if number 3 comes first, entries 1 and 2 are empty until set.
    // The list never shrinks.
    if ((long)as->inputLabels.size() < n)
        as->inputLabels.resize((size_t)n);
    // Inputs are numbered from 1, the list from 0.
    as->inputLabels[(size_t)n - 1] = argv[3];
    return 1;
}
