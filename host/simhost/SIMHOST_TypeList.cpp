/*
 * Writes plain text listings of an engine's data types and of one type's options with their
 * defaults, ranges and menus. listTypes works from the factories alone. listOptions also makes a
 * temporary data item, because some options exist only on a live item and not in the type's
 * templates. knownOptions merges both sources into one set, and the listing then takes each
 * option's kind and default from that set and its label, range and menu from the templates.
 * Nothing is kept between calls.
 */
#include "SIMHOST_TypeList.h"

#include "SIM_Data.h"
#include "SIM_DataFactory.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "PRM_ChoiceList.h"
#include "PRM_Name.h"
#include "PRM_Range.h"
#include "PRM_Template.h"
#include "SIM_Options.h"
#include "UT_OptionEntry.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace
{
// Six significant digits hide the noise of a float widened to double: 0.1f prints as 0.1. Large
// values lose digits, so 1234567 prints as 1.23457e+06.
std::string
number(fpreal64 v)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.6g", v);
    return buf;
}

// The values 1 and 0.5 give "[1, 0.5]", and n of 0 gives "[]".
std::string
numbers(const float *v, int n)
{
    std::string s = "[";
    for (int i = 0; i < n; ++i)
        s += (i ? ", " : "") + number(v[i]);
    return s + "]";
}

// Puts a backslash before quotes and backslashes, so a"b becomes "a\"b". Null gives an empty pair
// of quotes, which lets callers pass a label that may be missing.
std::string
quoted(const char *s)
{
    std::string out = "\"";
    for (const char *p = s; p && *p; ++p)
    {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

std::string
defaultText(const SIM_Options &o, const char *name)
{
    switch (o.getOptionType(name))
    {
    case UT_OPTION_BOOL: return o.getOptionB(name) ? "true" : "false";
    // The cast selects one to_string overload whatever type the platform uses for a 64-bit
    // integer.
    case UT_OPTION_INT: return std::to_string((long long)o.getOptionI(name));
    case UT_OPTION_FPREAL: return number(o.getOptionF(name));
    case UT_OPTION_STRING:
    {
        UT_String s;
        o.getOptionS(name, s);
        return quoted(s.nonNullBuffer());
    }
    case UT_OPTION_VECTOR2:
    case UT_OPTION_UV:
    {
        const UT_Vector2 v = o.getOptionV2(name);
        const float f[2] = {v.x(), v.y()};
        return numbers(f, 2);
    }
    case UT_OPTION_VECTOR3:
    case UT_OPTION_UVW:
    {
        const UT_Vector3 v = o.getOptionV3(name);
        const float f[3] = {v.x(), v.y(), v.z()};
        return numbers(f, 3);
    }
    case UT_OPTION_VECTOR4:
    {
        const UT_Vector4 v = o.getOptionV4(name);
        const float f[4] = {v.x(), v.y(), v.z(), v.w()};
        return numbers(f, 4);
    }
    // Types that kindName calls "not settable" end up here. The two switches cover the same types
    // and have to be changed together.
    default: return "-";
    }
}
// The template of the option in the list, else null.
const PRM_Template *
findTemplate(const PRM_Template *list, const char *name)
{
    // A null list is treated as empty. The list has no count, so the terminator entry is what ends
    // the loop, and entries without a token are stepped over.
    for (int i = 0; list && !list[i].isTerminator(); ++i)
        if (list[i].getToken() && std::strcmp(list[i].getToken(), name) == 0)
            return &list[i];
    return nullptr;
}

// Callers rule out PRM_RANGE_FREE first, so two answers are enough.
const char *
boundKind(PRM_RangeFlag flag)
{
    return flag == PRM_RANGE_UI ? "slider" : "held";
}

// "range from 0 (held) to 10 (slider)", or empty for a free range.
std::string
rangeText(const PRM_Range *r)
{
    if (!r || (r->getMinFlag() == PRM_RANGE_FREE && r->getMaxFlag() == PRM_RANGE_FREE))
        return std::string();
    // Each end is added only when it is bound. A free minimum with a slider maximum of 10 gives
    // "range to 10 (slider)".
    std::string out = "range";
    if (r->getMinFlag() != PRM_RANGE_FREE)
        out += " from " + number(r->getMin()) + " (" + boundKind(r->getMinFlag()) + ")";
    if (r->getMaxFlag() != PRM_RANGE_FREE)
        out += " to " + number(r->getMax()) + " (" + boundKind(r->getMaxFlag()) + ")";
    return out;
}
} // namespace

const char *
SIMHOST_TypeList::kindName(const SIM_Options &options, const char *name)
{
    switch (options.getOptionType(name))
    {
    case UT_OPTION_BOOL: return "toggle";
    case UT_OPTION_INT: return "integer";
    case UT_OPTION_FPREAL: return "float";
    case UT_OPTION_STRING: return "string";
    case UT_OPTION_VECTOR2:
    case UT_OPTION_UV: return "2 floats";
    case UT_OPTION_VECTOR3:
    case UT_OPTION_UVW: return "3 floats";
    case UT_OPTION_VECTOR4: return "4 floats";
    default: return "not settable";
    }
}

// Gathers options from the templates, then the guide templates, then the item itself. A name
// already present is kept, so where a template gives a default, a different value held by the item
// does not replace it.
void
SIMHOST_TypeList::knownOptions(const SIM_Data &item, SIM_Options &known)
{
    const SIM_DopDescription *desc = item.getEngine().getDopDescription(item.getDataType());
    if (desc && desc->getTemplates())
        known.setOptionsFromTemplateDefaults(desc->getTemplates());
    if (desc && desc->getGuideTemplates())
    {
        // The guide defaults go into a set of their own first, so that they can be added one at a
        // time without overwriting an ordinary option of the same name.
        SIM_Options guide;
        guide.setOptionsFromTemplateDefaults(desc->getGuideTemplates());
        for (int i = 0; i < guide.getNumOptions(); ++i)
            if (!known.hasOption(guide.getOptionName(i)))
                known.setOptionEntry(guide.getOptionName(i), guide.getOptionEntry(i)->clone());
    }
    // Entries are cloned so that known does not depend on the item. listOptions relies on this, as
    // it deletes the item and goes on reading known.
    if (const SIM_Options *held = item.getOptionsPointer())
        for (int i = 0; i < held->getNumOptions(); ++i)
            if (!known.hasOption(held->getOptionName(i)))
                known.setOptionEntry(held->getOptionName(i), held->getOptionEntry(i)->clone());
}

std::string
SIMHOST_TypeList::listTypes(const SIM_Engine &engine)
{
    UT_StringArray types, sources;
    engine.getDataTypeSources(types, sources);
    // The columns are as wide as their longest entry (at least 32).
    std::vector<std::string> labels(size_t(types.entries())), datanames(labels.size());
    // Both widths must be final before any row is written, hence one pass to measure and a second
    // to print.
    size_t nameWidth = 32, labelWidth = 32;
    for (int i = 0; i < (int)types.entries(); ++i)
    {
        const SIM_DataFactory *f = engine.getDataFactory(types(i).buffer());
        // A type without a factory still gets a row, with an empty label and "-" as its data name.
        const SIM_DopDescription *d = f ? f->getDopDescription() : nullptr;
        labels[size_t(i)] = f ? f->getDescription().nonNullBuffer() : "";
        datanames[size_t(i)] = d && *d->getDataName() ? d->getDataName() : "-";
        nameWidth = std::max(nameWidth, std::strlen(types(i).buffer()));
        labelWidth = std::max(labelWidth, labels[size_t(i)].size());
    }
    std::string out;
    for (int i = 0; i < (int)types.entries(); ++i)
    {
        std::string name = types(i).buffer();
        // Pads with spaces and never cuts, since the width is at least the longest name. A name of
        // 9 characters gets 23 spaces at the minimum width of 32.
        name.resize(nameWidth, ' ');
        std::string label = labels[size_t(i)];
        label.resize(labelWidth, ' ');
        out += name + " " + label + " " + datanames[size_t(i)] + "\n";
    }
    return out;
}

bool
SIMHOST_TypeList::listOptions(const SIM_Engine &engine, const char *type, std::string &out,
                              std::string &error)
{
    const SIM_DataFactory *f = engine.getDataFactory(type);
    // Testing the factory first separates an unknown name from a known type that cannot be made,
    // and each has its own message. Both failures leave out untouched.
    if (!f)
    {
        error = std::string("no data type is named ") + quoted(type) + " (simhost -t lists them)";
        return false;
    }
    // The item belongs to this function until deleteData, so everything needed from it has to be
    // read before that call.
    SIM_Data *probe = engine.newData(type);
    if (!probe)
    {
        error = std::string("the data type ") + quoted(type) + " cannot be made";
        return false;
    }
    SIM_Options known;
    knownOptions(*probe, known);
    const bool settable = probe->getOptionsPointer() != nullptr;
    engine.deleteData(probe);

    const SIM_DopDescription *d = f->getDopDescription();
    // Names from the guide templates, used only to mark rows with "(guide)". They are collected
    // again because knownOptions does not record where an option came from.
    std::set<std::string> guide;
    if (d && d->getGuideTemplates())
    {
        SIM_Options g;
        g.setOptionsFromTemplateDefaults(d->getGuideTemplates());
        for (int i = 0; i < g.getNumOptions(); ++i)
            guide.insert(g.getOptionName(i));
    }
    out = std::string(type) + ": " + f->getDescription().nonNullBuffer();
    if (d && *d->getDataName())
        out += std::string(", data name ") + d->getDataName();
    out += "\n";
    // A type with no options is a valid answer, so this returns true. An item without an options
    // pointer lands here even when its templates list some.
    if (!settable || known.getNumOptions() == 0)
    {
        out += "  no options\n";
        return true;
    }
    char line[512];
    for (int i = 0; i < known.getNumOptions(); ++i)
    {
        const char *name = known.getOptionName(i);
        // Ordinary templates are searched before guide ones, the same precedence as in
        // knownOptions. An option found only on the item has no template, so its row shows no
        // label, range or menu.
        const PRM_Template *t = d ? findTemplate(d->getTemplates(), name) : nullptr;
        if (!t && d)
            t = findTemplate(d->getGuideTemplates(), name);
        std::string label = t && t->getLabel() ? "  " + quoted(t->getLabel()) : std::string();
        std::snprintf(line, sizeof(line), "  %-28s %-12s %s%s%s\n", name, kindName(known, name),
                      defaultText(known, name).c_str(), label.c_str(),
                      guide.count(name) ? "  (guide)" : "");
        out += line;
        const std::string range = t ? rangeText(t->getRangePtr()) : std::string();
        if (!range.empty())
            out += "      " + range + "\n";
        const PRM_ChoiceList *menu = t ? t->getChoiceListPtr() : nullptr;
        const int items = menu ? menu->getNumItems() : 0;
        // An integer option stores the position of the menu item, so its menu has an extra value
        // column. Other kinds list just token and label.
        if (items > 0)
            out += known.getOptionType(name) == UT_OPTION_INT ? "      menu (value, token, label):\n"
                                                             : "      menu (token, label):\n";
        for (int k = 0; k < items; ++k)
        {
            const PRM_Name *item = menu->getItem(k);
            // Skipped items still use up their position, so if the second of three has no token
            // the values printed are 0 and 2, which remain the right numbers to set.
            if (!item || !item->getToken())
                continue;
            out += "        ";
            if (known.getOptionType(name) == UT_OPTION_INT)
                out += std::to_string(k) + "  ";
            out += std::string(item->getToken()) + "  " + quoted(item->getLabel()) + "\n";
        }
    }
    return true;
}
