#ifndef ZEL_Assemble_h
#define ZEL_Assemble_h

#include <string>
#include <vector>

class ZEL_Context;

// The runtime's assembler of one context: takes the declaration lines of
// a compiled shader. The shader name is process-wide.
class ZEL_Assemble
{
public:
    struct Declaration
    {
        std::string name, type, kind, value;
    };

    explicit ZEL_Assemble(ZEL_Context *context);

    static void setName(const char *name);
    static const char *getName();

    // One "_decl name type kind [value...]" line split into words: 1 when
    // taken; 0 (and a runtime error) for a malformed line, an unknown type
    // or kind, or a name declared before.
    static int ld_decl(ZEL_Assemble *assembler, int argc, char **argv);

    const std::vector<Declaration> &declarations() const { return myDecls; }
    ZEL_Context *getContext() const { return myContext; }

private:
    ZEL_Context *myContext;
    std::vector<Declaration> myDecls;
};

#endif
