#ifndef SIMHOST_TYPELIST_H
#define SIMHOST_TYPELIST_H

// What a scene may use: the registered data types (simhost -t) and the
// options of one type with their kinds and defaults (simhost -t TYPE).

#include <string>

class SIM_Data;
class SIM_Engine;
class SIM_Options;

class SIMHOST_TypeList
{
public:
    // One line per type in name order: name, label, default data name
    // ("-" for none).
    static std::string listTypes(const SIM_Engine &engine);
    // The type's label, then one line per option: name, kind, default;
    // guide options are marked.  False with a message for an unknown type.
    static bool listOptions(const SIM_Engine &engine, const char *type, std::string &out,
                            std::string &error);

    // The options a scene may give an item: its parameters and its guide
    // parameters with their defaults, and what the item holds.
    static void knownOptions(const SIM_Data &item, SIM_Options &known);
    // The kind of an option as the listing names it.
    static const char *kindName(const SIM_Options &options, const char *name);
};

#endif
