#ifndef ZEL_Context_h
#define ZEL_Context_h

#include "ZEL_SymbolTable.h"

#include <memory>
#include <string>
#include <vector>

class ZEL_Assemble;
class ZEL_OpCode;

// One shading context of the runtime: its type, its name, its global
// variables and its op codes (borrowed from the runtime's catalogue).
class ZEL_Context
{
public:
    explicit ZEL_Context(int type);
    virtual ~ZEL_Context();

    ZEL_Context(const ZEL_Context &) = delete;
    ZEL_Context &operator=(const ZEL_Context &) = delete;

    int getContextType() const { return myType; }
    // The declarations of a compiled file ("_decl" lines of plain text)
    // handed to a new assembler of the context; null when the file cannot
    // be read or a declaration is refused.
    static ZEL_Assemble *loadSymbolTable(ZEL_Context *context, const char *path);
    // The same from the compiled text itself.
    static ZEL_Assemble *loadSymbolTableFromText(ZEL_Context *context,
                                                 const std::string &text);
    const char *getName() const { return myName.c_str(); }

    int getNumGlobals() const { return (int)myGlobals.size(); }
    // Null or 0 for an index out of range.
    const char *getGlobalName(int i) const;
    const char *getGlobalExternalName(int i) const;
    int getGlobalType(int i) const;
    int getGlobalStorage(int i) const;
    int getGlobalAccess(int i) const;

    int getNumOpCodes() const { return (int)myOps->list.size(); }
    const ZEL_OpCode *getOpCode(int i) const;
    const ZEL_OpCode *getOpCode(const char *name) const;
    // Adds an op code (a function installer's call); false when the
    // context has one of that name already.
    bool addOpCode(const ZEL_OpCode *op);

private:
    struct Global
    {
        std::string name, external;
        int type, storage, access;
    };
    int myType;
    std::string myName;
    std::vector<Global> myGlobals;
    struct Ops
    {
        std::vector<const ZEL_OpCode *> list;
        ZEL_SymbolTable table;
    };
    // The catalogue's op codes of a type are filed once and shared by every
    // context of that type; an added op code unshares them.
    std::shared_ptr<Ops> myOps;
    bool myOpsShared = false;
};

#endif
