/*
 * Fills a shading context from the process-wide catalogue and turns the text of a compiled shader
 * into an assembler holding its declarations. A context type is a bit value, and a global or op
 * joins the context when its mask has that bit. Contexts of one type share a single op set until
 * addOpCode gives one its own copy, while the ops themselves stay borrowed pointers. The file
 * loader only reads the bytes and passes them to the text loader, which feeds ld_decl one line at
 * a time.
 */
#include "ZEL_Context.h"

#include <map>
#include <mutex>

#include "ZEL_Assemble.h"
#include "ZEL_OpCode.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "zel_Catalogue.h"

ZEL_Context::ZEL_Context(int type) : myType(type)
{
    const zel_Catalogue &cat = zel_Catalogue::get();
    if (const zel_Catalogue::Context *c = cat.findContext(type))
        myName = c->name;
    for (const zel_Catalogue::Global &g : cat.globals())
        if (g.contextMask & (uint32)type)
            myGlobals.push_back({g.name, g.external, g.type, g.storage, g.access});
    // The lock guards the lookup and first filling; afterwards a filed set is only read, since
    // addOpCode copies before it writes.
    static std::mutex theLock;
    static std::map<int, std::shared_ptr<Ops>> theFiled;
    std::lock_guard<std::mutex> hold(theLock);
    std::shared_ptr<Ops> &filed = theFiled[type];
    if (!filed)
    {
        auto ops = std::make_shared<Ops>();
        // The table decides first, so an op whose name is taken stays out of the list too.
        for (const auto &op : cat.ops())
            if ((op->getContextMask() & (uint32)type) && ops->table.add(op.get()))
                ops->list.push_back(op.get());
        filed = std::move(ops);
    }
    myOps = filed;
    myOpsShared = true;
}

ZEL_Context::~ZEL_Context() = default;

const char *
ZEL_Context::getGlobalName(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].name.c_str() : nullptr;
}

const char *
ZEL_Context::getGlobalExternalName(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].external.c_str() : nullptr;
}

int
ZEL_Context::getGlobalType(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].type : 0;
}

int
ZEL_Context::getGlobalStorage(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].storage : 0;
}

int
ZEL_Context::getGlobalAccess(int i) const
{
    return i >= 0 && i < getNumGlobals() ? myGlobals[i].access : 0;
}

const ZEL_OpCode *
ZEL_Context::getOpCode(int i) const
{
    return i >= 0 && i < getNumOpCodes() ? myOps->list[(size_t)i] : nullptr;
}

const ZEL_OpCode *
ZEL_Context::getOpCode(const char *name) const
{
    return myOps->table.find(name);
}

bool
ZEL_Context::addOpCode(const ZEL_OpCode *op)
{
    // Refusing here, before the copy, leaves the shared set in place when nothing is added.
    if (!op || myOps->table.find(op->getName()))
        return false;
    if (myOpsShared)
    {
        myOps = std::make_shared<Ops>(*myOps);
        myOpsShared = false;
    }
    if (!myOps->table.add(op))
        return false;
    myOps->list.push_back(op);
    return true;
}

ZEL_Assemble *
ZEL_Context::loadSymbolTable(ZEL_Context *context, const char *path)
{
    FILE *fp = path ? fopen(path, "rb") : nullptr;
    if (!fp)
        return nullptr;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
        text.append(buf, n);
    // The stream's error state must be read before fclose ends it; a partial read yields null.
    const bool failed = ferror(fp) != 0;
    fclose(fp);
    return failed ? nullptr : loadSymbolTableFromText(context, text);
}

ZEL_Assemble *
ZEL_Context::loadSymbolTableFromText(ZEL_Context *context, const std::string &text)
{
    // The caller owns the result and deletes it; text without a _decl line gives an empty
    // assembler, not null.
    ZEL_Assemble *as = new ZEL_Assemble(context);
    bool ok = true;
    size_t pos = 0;
    while (ok && pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // words split at blanks; a quoted string value keeps its blanks
        std::vector<std::string> words;
        const char *p = line.c_str();
        while (*p)
        {
            while (*p == ' ' || *p == '\t' || *p == '\r')
                ++p;
            if (!*p)
                break;
            const char *start = p;
            if (*p == '"')
            {
                ++p;
                // A backslash takes the next character along, so an escaped quote does not close
                // the value; the p[1] test keeps a trailing backslash from stepping over the
                // terminator.
                while (*p && *p != '"')
                    p += (*p == '\\' && p[1]) ? 2 : 1;
                if (*p)
                    ++p;
            }
            else
                while (*p && *p != ' ' && *p != '\t' && *p != '\r')
                    ++p;
            words.emplace_back(start, (size_t)(p - start));
        }
        if (words.empty() || words[0] != "_decl")
            continue;
        // These pointers reach into words, which must stay unchanged until ld_decl returns.
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(&w[0]);
        ok = ZEL_Assemble::ld_decl(as, (int)argv.size(), argv.data()) != 0;
    }
    if (!ok)
    {
        delete as;
        return nullptr;
    }
    return as;
}
