#include "ZCC_InstructionTable.h"

#include "ZCC_Instruction.h"
#include "ZCC_Types.h"

#include <ZEL_Context.h>
#include <ZEL_OpCode.h>

#include <cstring>

ZCC_InstructionTable::ZCC_InstructionTable() = default;
ZCC_InstructionTable::~ZCC_InstructionTable() = default;

void
ZCC_InstructionTable::clear()
{
    myEntries.clear();
    myOwned.clear();
}

void
ZCC_InstructionTable::addInstruction(ZCC_Instruction *ins)
{
    myOwned.emplace_back(ins);
    myEntries[functionBaseName(ins->getOpName())].instructions.push_back(ins);
}

ZCC_Instruction *
ZCC_InstructionTable::findInstruction(const char *opName) const
{
    if (!opName)
        return nullptr;
    auto it = myEntries.find(functionBaseName(opName));
    if (it == myEntries.end())
        return nullptr;
    const auto &l = it->second.instructions;
    for (auto i = l.rbegin(); i != l.rend(); ++i)
        if (!strcmp((*i)->getOpName(), opName))
            return *i;
    return nullptr;
}

const std::vector<ZCC_Instruction *> *
ZCC_InstructionTable::instructions(const char *name) const
{
    auto it = myEntries.find(functionBaseName(name));
    return it == myEntries.end() || it->second.instructions.empty()
               ? nullptr : &it->second.instructions;
}

void
ZCC_InstructionTable::addSignatureLine(const char *base, const char *line,
                                       const char *opName)
{
    Entry &e = myEntries[base ? base : ""];
    bool listed;
    if (base && !strcmp(base, "set"))
        listed = opName && (!strcmp(opName, "set@PFFFF") || !strcmp(opName, "set@VFFF"));
    else
        listed = operatorSymbol(base) == nullptr;
    if (listed)
        e.listed.push_back(line);
    e.all.push_back(line);
}

const std::vector<std::string> *
ZCC_InstructionTable::signatureLines(const char *name, bool all) const
{
    auto it = myEntries.find(functionBaseName(name));
    if (it == myEntries.end())
        return nullptr;
    const auto &l = all ? it->second.all : it->second.listed;
    return l.empty() ? nullptr : &l;
}

bool
ZCC_InstructionTable::makeSignature(ZCC_Instruction &ins, std::string &line)
{
    if (ins.getOperatorSymbol())
    {
        ins.setArgCount(0);
        ins.setKind(0);
        return false;
    }
    const char *opName = ins.getOpName();
    const std::string base = functionBaseName(opName);
    const int count = ins.getArgCount();
    std::string result, args;
    if (count == 0)
    {
        ins.setKind(0);
        ins.setIsFunction(false);
        if (ins.isVariadic())
            args = "...";
        else
            result = args = "void";
    }
    else
    {
        const char *at = strchr(opName, '@');
        const char *letters = at ? at + 1 : "";
        std::vector<std::string> entries(count);
        char prev = ' ';
        for (int i = 0; i < count; ++i)
        {
            const char c = i < (int)strlen(letters) ? letters[i] : '?';
            if (c != prev)
                entries[i] = typeName(typeFromLetter(c));
            prev = c;
        }
        const int fw = ins.getFirstWritten();
        bool haveResult = false;
        if ((ins.getWrittenCount() != 1 || ins.getReadWriteCount() != 0)
            && ins.getFlag6() == 0)
        {
            ins.setKind(0);
            ins.setIsFunction(isFunctionOp(opName));
        }
        else
        {
            ins.setKind(isAssignLikeOp(opName) ? 2 : 1);
            ins.setIsFunction(false);
            for (int i = fw; i >= 0; --i)
                if (!entries[i].empty())
                {
                    result = entries[i];
                    break;
                }
            haveResult = fw >= 0;
        }
        std::string current;
        bool first = true;
        for (int i = 0; i < count; ++i)
        {
            if (!entries[i].empty())
                current = entries[i];
            if (i == fw && haveResult)
                continue;
            if (!first)
                args += entries[i].empty() ? ", " : "; ";
            first = false;
            args += current;
            if (ins.getArgMode(i) & 2)
                args += " &";
        }
        if (ins.isVariadic())
            args += "; ...";
    }
    if (result.empty())
        result = "void";
    if (args.empty())
        args = "void";
    ins.setSignature((result + " " + base + "(" + args + ")").c_str());
    line = " " + result + " " + base + "( " + args + " )\n";
    return true;
}

void
ZCC_InstructionTable::loadContext(const ZEL_Context &context)
{
    clear();
    for (int i = 0; i < context.getNumOpCodes(); ++i)
    {
        ZCC_Instruction *ins = new ZCC_Instruction(context.getOpCode(i));
        addInstruction(ins);
        std::string line;
        if (makeSignature(*ins, line))
            addSignatureLine(functionBaseName(ins->getOpName()), line.c_str(),
                             ins->getOpName());
    }
}
