/*
 * Turns line-based text into tables of contexts, context groups, global variables and op codes,
 * and looks contexts up by name or type bit. The first call of get() parses the built-in text into
 * one shared object that later calls return. parse() resolves context lists through contextMask()
 * against the tables filled so far, so a context or group has to be defined on an earlier line
 * than its first use.
 */
#include "zel_Catalogue.h"

#include "ZEL_OpCode.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

extern const char *zelCatalogueText();

const zel_Catalogue &
zel_Catalogue::get()
{
    // The initializer runs once, even when several threads make the first call. The object is
    // never deleted, so references stay valid while other statics are destroyed. A parse error is
    // printed, and the entries read before it stay in use.
    static zel_Catalogue *theCatalogue = [] {
        auto *c = new zel_Catalogue;
        std::string error;
        if (!c->parse(zelCatalogueText(), error))
            fprintf(stderr, "ZEL catalogue: %s\n", error.c_str());
        return c;
    }();
    return *theCatalogue;
}

const zel_Catalogue::Context *
zel_Catalogue::findContext(const char *name) const
{
    if (!name)
        return nullptr;
    for (const Context &c : myContexts)
    {
        if (c.name == name)
            return &c;
        for (const std::string &a : c.aliases)
            if (a == name)
                return &c;
    }
    return nullptr;
}

const zel_Catalogue::Context *
zel_Catalogue::findContext(int type) const
{
    for (const Context &c : myContexts)
        if (c.type == type)
            return &c;
    return nullptr;
}

// ORs the bits of the listed contexts and groups: contexts of types 1 and 4 give mask 5. An
// unknown name returns false with the mask possibly half filled, so the caller must discard it.
bool
zel_Catalogue::contextMask(const std::string &list, uint32 &mask) const
{
    mask = 0;
    if (list == "*")
    {
        for (const Context &c : myContexts)
            mask |= (uint32)c.type;
        return true;
    }
    if (list == "installed")
        return true;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ','))
    {
        bool found = false;
        // Groups sharing a name add up, and a context of the same name adds its bit too.
        for (const auto &g : myGroups)
            if (g.first == item)
            {
                mask |= g.second;
                found = true;
            }
        if (const Context *c = findContext(item.c_str()))
        {
            mask |= (uint32)c->type;
            found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

namespace
{
bool
toInt(const std::string &s, long lo, long hi, int &out)
{
    char *end = nullptr;
    // Base 0 takes hex and octal as well: 0x10 gives 16 and 010 gives 8.
    long v = strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || v < lo || v > hi)
        return false;
    out = (int)v;
    return true;
}
}

bool
zel_Catalogue::parse(const char *text, std::string &error)
{
    std::stringstream in(text ? text : "");
    std::string line;
    int lineno = 0;
    while (std::getline(in, line))
    {
        ++lineno;
        std::stringstream ws(line);
        std::vector<std::string> w;
        std::string word;
        while (ws >> word)
        {
            if (word[0] == '#')
                break;
            w.push_back(word);
        }
        if (w.empty())
            continue;
        auto fail = [&](const char *why) {
            error = "line " + std::to_string(lineno) + ": " + why;
            return false;
        };
        if (w[0] == "context")
        {
            Context c;
            // A one-bit type shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4,
            // so 6 is refused.
            if (w.size() < 3 || !toInt(w[2], 1, 0x40000000, c.type)
                || (c.type & (c.type - 1)))
                return fail("context needs a name and a one-bit type");
            if (findContext(w[1].c_str()) || findContext(c.type))
                return fail("context defined twice");
            c.name = w[1];
            c.aliases.assign(w.begin() + 3, w.end());
            myContexts.push_back(c);
        }
        else if (w[0] == "group")
        {
            uint32 mask;
            if (w.size() != 3 || !contextMask(w[2], mask))
                return fail("group needs a name and known contexts");
            myGroups.emplace_back(w[1], mask);
        }
        else if (w[0] == "global")
        {
            Global g;
            if (w.size() < 6 || w.size() > 7 || !contextMask(w[1], g.contextMask)
                || !toInt(w[3], 0, 99, g.type) || !toInt(w[4], 0, 99, g.access)
                || !toInt(w[5], 0, 99, g.storage))
                return fail("global needs contexts, name, type, access, storage");
            g.name = w[2];
            g.external = w.size() == 7 ? w[6] : w[2];
            myGlobals.push_back(g);
        }
        else if (w[0] == "op")
        {
            uint32 mask;
            int flags = 0;
            if (w.size() < 4 || w.size() > 5 || !contextMask(w[1], mask)
                || (w.size() == 5 && !toInt(w[4], 0, 0x7fffffff, flags)))
                return fail("op needs contexts, name, modes and optional flags");
            std::string modes = w[3];
            bool variadic = false;
            // The + comes off before the letters are checked, so r+ becomes r with variadic set,
            // and -+ becomes an empty list with variadic set.
            if (!modes.empty() && modes.back() == '+')
            {
                variadic = true;
                modes.pop_back();
            }
            if (modes == "-")
                modes.clear();
            if (modes.find_first_not_of("rwb") != std::string::npos)
                return fail("modes are letters r, w, b, or -, and a final +");
            const std::string &name = w[2];
            size_t at = name.find('@');
            // For a name such as noise@ff the size is 8 and at is 5, so two mode letters are
            // required. A name without @ takes any number of them.
            if (at != std::string::npos && name.size() - at - 1 != modes.size())
                return fail("one mode letter per type letter");
            myOps.emplace_back(new ZEL_OpCode(name.c_str(), modes.c_str(),
                                              variadic, (uint32)flags, mask));
        }
        else
            return fail("unknown entry");
    }
    return true;
}
