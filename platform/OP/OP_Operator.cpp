/*
 * Keeps one process-wide registry that maps a family name to its list of reserved parameter names.
 * Each family's register function hands a null-ended table to addAll, which feeds the names one by
 * one to addReservedParameter. Queries and additions reach a list through the same find-or-create
 * helper.
 */
#include "OP_Operator.h"

#include <UT_StringArray.h>

#include <map>
#include <memory>
#include <string>

namespace
{
std::map<std::string, std::unique_ptr<UT_StringArray>> &
families()
{
    // Built on the first call, so it is ready even for a registration made during static
    // initialization.
    static std::map<std::string, std::unique_ptr<UT_StringArray>> theFamilies;
    return theFamilies;
}

UT_StringArray &
family(const char *name)
{
    // A std::string cannot be built from null, so a null name gets a fallback key.
    auto &slot = families()[name ? name : ""];
    // A mere query also creates the list, so there is something to return a reference to.
    if (!slot)
        slot.reset(new UT_StringArray);
    return *slot;
}

void
addAll(bool reserve, const char *name, const char *const *list)
{
    if (!reserve)
        return;
    for (; *list; ++list)
        OP_Operator::addReservedParameter(name, *list);
}
}

const UT_StringArray &
OP_Operator::getReservedParameters(const char *name)
{
    return family(name);
}

void
OP_Operator::addReservedParameter(const char *name, const char *parm)
{
    UT_StringArray &list = family(name);
    // A null parm adds nothing.
    if (parm && list.find(parm) < 0)
        list.append(parm);
}

void
POPregisterReservedParameters(bool reserve)
{
    static const char *const theNames[] = {"source", "activate", "usegroup",
        "group", nullptr};
    addAll(reserve, "Pop", theNames);
}

void
SOPregisterReservedParameters(bool reserve)
{
    static const char *const theNames[] = {"group", "entity", "pattern",
        nullptr};
    addAll(reserve, "Sop", theNames);
}

void
COP2registerReservedParameters(bool reserve)
{
    static const char *const theNames[] = {"effectamount", "maskinput",
        "frange", "planes", nullptr};
    addAll(reserve, "Cop2", theNames);
}

void
CHOPregisterReservedParameters(bool reserve)
{
    static const char *const theNames[] = {"start", "end", "rate", "scope",
        nullptr};
    addAll(reserve, "Chop", theNames);
}

void
SHOPregisterReservedParameters()
{
    static const char *const theNames[] = {"shop_name", "shop_label", nullptr};
    addAll(true, "Shop", theNames);
}
