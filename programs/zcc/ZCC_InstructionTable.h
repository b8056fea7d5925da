#ifndef ZCC_InstructionTable_h
#define ZCC_InstructionTable_h

#include <map>
#include <memory>
#include <string>
#include <vector>

class ZCC_Instruction;
struct ZCC_ArgList;
class ZEL_Context;

// The instructions of the current context filed by base name (the op name
// up to "@"), with the printable signature lines: those shown in listings
// and all of them.
class ZCC_InstructionTable
{
public:
    ZCC_InstructionTable();
    ~ZCC_InstructionTable();

    void clear();
    void loadContext(const ZEL_Context &context);
    void addInstruction(ZCC_Instruction *instruction);
    ZCC_Instruction *findInstruction(const char *opName) const;
    // Every signature of a base name, in load order; null when none.
    const std::vector<ZCC_Instruction *> *instructions(const char *name) const;
    void addSignatureLine(const char *baseName, const char *line,
                          const char *opName);
    // The lines of the base name (of a name or an op name); null when none.
    const std::vector<std::string> *signatureLines(const char *name, bool all) const;

    // Builds the signature text and line of one instruction; false for an
    // operator or hidden op code, which gets none.
    // The instructions of a name that take the arguments (the result
    // parameter may be left out); add and mul may swap their two operands.
    int match(std::vector<ZCC_Instruction *> &out, const char *name,
              ZCC_ArgList &args, int wanted, bool commutative) const;
    int matchCandidates(std::vector<ZCC_Instruction *> &out, const char *name,
                        const ZCC_ArgList &args, int wanted) const;
    static bool matchesWithResultOmitted(const ZCC_Instruction &ins,
                                         const ZCC_ArgList &args);
    static bool makeSignature(ZCC_Instruction &ins, std::string &line);

private:
    struct Entry
    {
        std::vector<ZCC_Instruction *> instructions;
        std::vector<std::string> listed;
        std::vector<std::string> all;
    };
    struct Data
    {
        std::map<std::string, Entry> entries;
        std::vector<std::unique_ptr<ZCC_Instruction>> owned;
    };
    // A loaded context's table is built once per process and shared by
    // every table that loads the same context; a change unshares it.
    Data &writable();
    std::shared_ptr<Data> myData;
    bool myShared = false;
};

#endif
