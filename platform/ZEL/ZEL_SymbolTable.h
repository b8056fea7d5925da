#ifndef ZEL_SymbolTable_h
#define ZEL_SymbolTable_h

#include <string>
#include <unordered_map>

class ZEL_OpCode;

// The runtime's name table of a context's op codes (borrowed pointers).
class ZEL_SymbolTable
{
public:
    // False (and the first entry kept) when the name is present already.
    bool add(const ZEL_OpCode *op);
    const ZEL_OpCode *find(const char *name) const;
    int entries() const { return (int)myTable.size(); }

private:
    std::unordered_map<std::string, const ZEL_OpCode *> myTable;
};

#endif
