#ifndef ZEL_Assemble_h
#define ZEL_Assemble_h

#include <string>
#include <utility>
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

    // The user-interface hints of one parameter ("#pragma" lines). Flag
    // bits: 0 hidden, 1 range, 2 invisible, 3 no label, 4 join next, 5 hard
    // lower end, 6 hard upper end; 128 and up: logarithmic.
    struct UIRecord
    {
        typedef std::pair<std::string, std::string> Pair;
        std::string label, help, group, callback;
        int flags = 0;
        int uiType = 0;
        double range[2] = {0, 1};
        std::vector<Pair> menu, menuReplace;
        std::vector<std::vector<Pair>> valueLists;
    };
    // Each takes the words of a pragma line ("#pragma", the keyword, ...):
    // 1 when taken, 0 for an unknown parameter or malformed words.
    static int ld_ui(ZEL_Assemble *assembler, int argc, char **argv);
    static int ld_help(ZEL_Assemble *assembler, int argc, char **argv);
    static int ld_info(ZEL_Assemble *assembler, int argc, char **argv);
    static int ld_rendermask(ZEL_Assemble *assembler, int argc, char **argv);
    static int ld_inputlabel(ZEL_Assemble *assembler, int argc, char **argv);
    // Null for a name without hints.
    const UIRecord *getUI(const char *name) const;
    const Declaration *findDeclaration(const char *name) const;
    // Selector bindings (two lists), handle bindings (two lists): the words
    // of their pragmas after the keyword.
    std::vector<std::vector<std::string>> bindings[4];
    std::string label, help, info, renderMask;
    std::vector<std::string> inputLabels;
    ZEL_Context *getContext() const { return myContext; }

private:
    ZEL_Context *myContext;
    std::vector<Declaration> myDecls;
    std::vector<std::pair<std::string, UIRecord>> myUI;
    UIRecord *uiFor(const char *name);
};

#endif
