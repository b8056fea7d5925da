// The dialog script of the operator that wraps the shader's code
// (-z and -m/-M): the help lines rewritten into its code sections.
#include "ZCC_Compiler.h"

#include "ZCC_Instruction.h"
#include "ZCC_Messages.h"
#include "ZCC_ParmCreator.h"
#include "ZCC_ParmReader.h"
#include "ZCC_SymbolTable.h"
#include "ZCC_Types.h"
#include "ZCC_UserFunction.h"

#include <ZEL_Assemble.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>

namespace
{
// A null never matches, not even another null.
bool
sameText(const char *a, const char *b)
{
    return a && b && !strcmp(a, b);
}

// Forms one line of a script's code section. The text isn't escaped, so it must not hold a bare
// double quote.
std::string
quoted(const std::string &text)
{
    return "\t\"" + text + "\"";
}

bool
isWordChar(char c)
{
    return isalnum((unsigned char)c) || c == '_';
}

// Every whole-word occurrence of from replaced by to.
std::string
changeWord(const std::string &text, const std::string &from, const std::string &to)
{
    // The scan goes on after each match in the original text, so replacements are never searched
    // again. Changing P to myP turns "P + Pz" into "myP + Pz". from must not be empty, or the scan
    // would stop advancing.
    std::string out;
    size_t i = 0;
    while (i < text.size())
    {
        const size_t p = text.find(from, i);
        if (p == std::string::npos)
            break;
        const bool left = p == 0 || !isWordChar(text[p - 1]);
        const bool right = p + from.size() >= text.size() || !isWordChar(text[p + from.size()]);
        out += text.substr(i, p - i);
        if (left && right)
            out += to;
        else
            out += from;
        i = p + from.size();
    }
    return out + text.substr(std::min(i, text.size()));
}
}

std::string
ZCC_Compiler::uniqueName(const std::string &name)
{
    UT_String n(UT_String::ALWAYS_DEEP, name.c_str());
    // The name is only tested, not reserved: two calls with the same text give the same result
    // until a symbol of that name exists.
    while (mySymbols->stack().findSymbol(n.buffer(), true))
        n.incrementNumberedName();
    return n.buffer();
}

// Collects the globals the code writes and the parameters it tests with isbound, then rewrites
// myHelpLines in place so that both are passed as arguments. The passes depend on their order:
// clashing local names have to move away before outputs get their new names, and the shader's head
// and assignments come last because they shift line positions.
void
ZCC_Compiler::prepareZlopCode(ZCC_StatementList *list, std::vector<ZCC_Symbol *> &outputs,
                              std::vector<ZCC_Symbol *> &tests)
{
    const bool lit = getCurrentContextType() == 1 || getCurrentContextType() == 2 || getCurrentContextType() == 16;
    for (unsigned i = 0; list && i < list->entries(); ++i)
    {
        const ZCC_Statement *s = (*list)(i);
        const ZCC_Instruction *ins = myInstructions.findInstruction(s->getName());
        const ZCC_ArgList &a = s->getArgs();
        if (!ins || !a.count)
            continue;
        for (int j = 0; j < a.count && j < ins->getArgCount(); ++j)
        {
            ZCC_Symbol *g = mySymbols->findGlobal(a.names[j]);
            // Only globals standing in an argument whose mode has bit 2 set are collected as
            // outputs.
            if (!g || !(ins->getArgMode(j) & 2))
                continue;
            // In the surface, displace and fog contexts, Cl and L don't become outputs.
            if (lit && (sameText(a.names[j], "Cl") || sameText(a.names[j], "L")))
                continue;
            if (std::find(outputs.begin(), outputs.end(), g) == outputs.end())
                outputs.push_back(g);
        }
    }
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
    {
        std::string t = myHelpLines(i)->nonNullBuffer();
        size_t p;
        bool changed = false;
        // Turns isbound(\"map\") into mapIsConnected. The lines are themselves quoted text, so the
        // inner quotes are searched for with their backslash, two characters each. A call that
        // isn't complete on its line ends the loop and stays as it is.
        while ((p = t.find("isbound")) != std::string::npos)
        {
            const size_t open = t.find('(', p), close = open == std::string::npos
                                                            ? open : t.find(')', open);
            const size_t q1 = open == std::string::npos ? open : t.find("\\\"", open);
            const size_t q2 = q1 == std::string::npos ? q1 : t.find("\\\"", q1 + 2);
            if (close == std::string::npos || q2 == std::string::npos || q2 > close)
                break;
            const std::string name = t.substr(q1 + 2, q2 - q1 - 2);
            if (ZCC_Symbol *parm = mySymbols->findParameter(name.c_str()))
                if (std::find(tests.begin(), tests.end(), parm) == tests.end())
                    tests.push_back(parm);
            t = t.substr(0, p) + name + "IsConnected" + t.substr(close + 1);
            changed = true;
        }
        if (changed)
            *myHelpLines(i) = t.c_str();
    }
    // user functions: own names that clash with outputs take the local form
    const int blocks = (int)myHelpNames.entries();
    // The last block is left out here and in the later loop over names; the blocks before it are
    // looked up as user functions.
    for (int b = 0; b + 1 < blocks; ++b)
    {
        ZCC_UserFunction *f = myUserFunctions.findFunction(myHelpNames(b).nonNullBuffer());
        if (!f)
            continue;
        // Block b runs from its own mark up to, but not including, the next mark. These are line
        // indexes, so no line may be added or removed before this loop is done.
        const int from = myHelpMarks(b), to = b + 1 < blocks ? myHelpMarks(b + 1)
                                                             : (int)myHelpLines.entries();
        std::vector<std::pair<std::string, std::string>> renames;
        auto own = [&](const std::string &n) {
            for (int k = 0; k < f->args.count; ++k)
                if (sameText(f->args.names[k], n.c_str()))
                    return true;
            for (unsigned k = 0; k < f->declarations.entries(); ++k)
                if (n == f->declarations(k)->getName())
                    return true;
            return false;
        };
        // If a function has its own argument P while the shader writes the global P, the
        // function's P becomes localP. Otherwise the next pass would rename it to myP along with
        // the global.
        for (ZCC_Symbol *o : outputs)
            if (own(o->name.nonNullBuffer()))
                renames.push_back({o->name.nonNullBuffer(),
                                   uniqueName(std::string("local") + o->name.nonNullBuffer())});
        for (ZCC_Symbol *c : tests)
        {
            const std::string n = std::string(c->name.nonNullBuffer()) + "IsConnected";
            if (own(n))
                renames.push_back({n, uniqueName("local" + n)});
        }
        for (int k = from; k < to && k < (int)myHelpLines.entries(); ++k)
        {
            std::string t = myHelpLines((unsigned)k)->nonNullBuffer();
            for (const auto &r : renames)
                t = changeWord(t, r.first, r.second);
            *myHelpLines((unsigned)k) = t.c_str();
        }
    }
    // Runs parallel to outputs: mine[k] is the new name of outputs[k], and later steps pair them
    // by index.
    std::vector<std::string> mine;
    for (ZCC_Symbol *o : outputs)
        mine.push_back(uniqueName(std::string("my") + o->name.nonNullBuffer()));
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
    {
        std::string t = myHelpLines(i)->nonNullBuffer();
        for (size_t k = 0; k < outputs.size(); ++k)
            t = changeWord(t, outputs[k]->name.nonNullBuffer(), mine[k]);
        *myHelpLines(i) = t.c_str();
    }
    // user functions become "$__" functions taking the outputs and tests
    for (int b = 0; b + 1 < blocks; ++b)
    {
        const std::string fname = myHelpNames(b).nonNullBuffer();
        // The first place where the name is followed by a parenthesis is treated as the definition
        // and gets typed parameters; later ones are treated as calls and get names only.
        bool first = true;
        for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        {
            std::string t = myHelpLines(i)->nonNullBuffer();
            size_t p = 0;
            for (;;)
            {
                p = t.find(fname, p);
                if (p == std::string::npos)
                    break;
                const bool left = p == 0 || !isWordChar(t[p - 1]);
                size_t q = p + fname.size();
                // Part of a longer word, such as foo in foobar. This also passes over names
                // already changed to "$__foo", because the underscore counts as a word character.
                if (!left || (q < t.size() && isWordChar(t[q])))
                {
                    p = q;
                    continue;
                }
                while (q < t.size() && (t[q] == ' ' || t[q] == '\t'))
                    ++q;
                if (q >= t.size() || t[q] != '(')
                {
                    p = q;
                    continue;
                }
                std::string rest = t.substr(q + 1);
                std::string mid;
                const bool closes = !rest.empty() && rest[0] == ')';
                std::vector<std::string> items;
                for (size_t k = 0; k < outputs.size(); ++k)
                    items.push_back((first ? std::string(typeName(outputs[k]->type)) + " " : "")
                                    + mine[k]);
                for (ZCC_Symbol *c : tests)
                    items.push_back((first ? "int " : "") + std::string(c->name.nonNullBuffer())
                                    + "IsConnected");
                // With output P of type vector and test map, the definition begins "$__foo(vector
                // myP; int mapIsConnected; " and a call "$__foo(myP, mapIsConnected, ". When the
                // parenthesis closes at once, the last separator is dropped.
                if (!rest.empty() && rest != "\"")
                    for (size_t k = 0; k < items.size(); ++k)
                    {
                        mid += items[k];
                        if (!(k + 1 == items.size() && closes))
                            mid += first ? "; " : ", ";
                    }
                const std::string head = t.substr(0, p) + "$__" + fname + "(";
                t = head + mid + rest;
                // The search resumes just after the inserted text, so a call nested in the
                // original arguments, as in foo(foo(x)), is found too.
                p = head.size() + mid.size();
                first = false;
            }
            *myHelpLines(i) = t.c_str();
        }
    }
    // the shader's head
    int at = -1;
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        if (!strcmp(myHelpLines(i)->nonNullBuffer(), "$output variables$"))
            at = (int)i;
    // Without the placeholder line there is nowhere to put the head, and the lines keep the
    // changes made so far.
    if (at < 0)
        return;
    // The list holds pointers, so the string is freed before its slot is removed.
    delete myHelpLines((unsigned)at);
    myHelpLines.removeAt((unsigned)at);
    std::vector<std::string> head;
    head.push_back(quoted("void"));
    head.push_back(quoted("$" + std::string(myShaderName) + "("));
    // The order here, parameters, then outputs, then tests, has to match the call built in
    // finishZlopCode, because arguments are matched by position.
    const ZCC_SymbolList &parms = mySymbols->parameters();
    for (unsigned i = 0; i < parms.entries(); ++i)
        head.push_back(quoted(std::string("\t") + typeName(parms(i)->type) + " "
                              + parms(i)->name.nonNullBuffer() + ";"));
    for (size_t k = 0; k < outputs.size(); ++k)
        head.push_back(quoted(std::string("\t") + typeName(outputs[k]->type) + " "
                              + mine[k] + ";"));
    for (ZCC_Symbol *c : tests)
        head.push_back(quoted(std::string("\tint ") + c->name.nonNullBuffer() + "IsConnected;"));
    head.push_back(quoted(")"));
    for (size_t k = 0; k < head.size(); ++k)
        myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, head[k].c_str()),
                           (unsigned)(at + (int)k));
    if (outputs.empty())
        return;
    // Finds the first brace after the new head, taken as the start of the shader's body, so that
    // each renamed output can be given its global's value before other code runs.
    for (unsigned i = (unsigned)(at + (int)head.size()); i < myHelpLines.entries(); ++i)
    {
        std::string t = myHelpLines(i)->nonNullBuffer();
        const size_t brace = t.find('{');
        if (brace == std::string::npos)
            continue;
        unsigned next = i + 1;
        const std::string rest = t.substr(brace + 1);
        // Text after the brace moves to a line of its own, making room for the assignments. It
        // still carries its closing quote, so only an opening one is added.
        if (!rest.empty() && rest != "\"")
        {
            *myHelpLines(i) = (t.substr(0, brace + 1) + "\"").c_str();
            myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, ("\t\"" + rest).c_str()),
                               next);
        }
        // Inserted at next, next + 1 and so on, which keeps the order of outputs and pushes any
        // moved text below them.
        for (size_t k = 0; k < outputs.size(); ++k)
            myHelpLines.insert(
                new UT_String(UT_String::ALWAYS_DEEP,
                              quoted("    " + mine[k] + " = " + outputs[k]->name.nonNullBuffer()
                                     + ";").c_str()),
                next + (unsigned)k);
        break;
    }
}

// Wraps the prepared lines in an outercode section and appends the code section that calls the
// shader, followed by the input and output lines. It must run after prepareZlopCode, since the
// line inserted at 0 shifts the positions kept in myHelpMarks.
void
ZCC_Compiler::finishZlopCode(ZCC_ParmReader &reader, const std::vector<ZCC_Symbol *> &outputs,
                             const std::vector<ZCC_Symbol *> &tests)
{
    auto add = [&](const std::string &l) {
        myHelpLines.append(new UT_String(UT_String::ALWAYS_DEEP, l.c_str()));
    };
    auto label = [&](const char *name) {
        // Searches from the end, so the last parameter of that name supplies the label; if none
        // matches, the name itself is used.
        for (int i = reader.getNumParms() - 1; i >= 0; --i)
            if (reader.getParmInfo(i)->getName() == name)
                return reader.getParmInfo(i)->label;
        return std::string(name);
    };
    myHelpLines.insert(new UT_String(UT_String::ALWAYS_DEEP, "    outercode {"), 0);
    add("    }");
    add("");
    add("    code {");
    const ZCC_SymbolList &parms = mySymbols->parameters();
    std::vector<std::string> outNames(parms.entries());
    // An exported parameter is both an input and an output. For col the code gets "$col_out =
    // $col;" and passes $col_out to the shader, so what the shader writes lands in the copy and
    // the input keeps its value.
    for (unsigned i = 0; i < parms.entries(); ++i)
        if (parms(i)->isExport)
        {
            outNames[i] = uniqueName(std::string(parms(i)->name.nonNullBuffer()) + "_out");
            add(quoted("$" + outNames[i] + " = $" + parms(i)->name.nonNullBuffer() + ";"));
        }
    // Same order as the parameters in the head made by prepareZlopCode. A test on map is passed as
    // $isconnected_map and received there as mapIsConnected.
    std::vector<std::string> args;
    for (unsigned i = 0; i < parms.entries(); ++i)
        args.push_back(parms(i)->isExport ? outNames[i] : parms(i)->name.nonNullBuffer());
    for (ZCC_Symbol *o : outputs)
        args.push_back(o->name.nonNullBuffer());
    for (ZCC_Symbol *c : tests)
        args.push_back(std::string("isconnected_") + c->name.nonNullBuffer());
    std::string call = "$" + std::string(myShaderName) + "(";
    for (size_t k = 0; k < args.size(); ++k)
        call += (k ? ", $" : "$") + args[k];
    add(quoted(call + ");"));
    add("    }");
    add("");
    for (unsigned i = 0; i < parms.entries(); ++i)
        add(std::string("    input\t") + typeName(parms(i)->type) + "\t"
            + parms(i)->name.nonNullBuffer() + "\t\"" + label(parms(i)->name.nonNullBuffer())
            + "\"");
    add("");
    for (ZCC_Symbol *o : outputs)
        add(std::string("    output\t") + typeName(o->type) + "\t" + o->name.nonNullBuffer()
            + "\t\"" + o->globalText.nonNullBuffer() + "\"");
    for (unsigned i = 0; i < parms.entries(); ++i)
        if (parms(i)->isExport)
            add(std::string("    output\t") + typeName(parms(i)->type) + "\t" + outNames[i]
                + "\t\"" + label(parms(i)->name.nonNullBuffer()) + "\"");
    add("");
}

// Builds the wrapper operator's script when its mode or one of its library names asks for it. The
// help lines are changed for good, so a second run in the same compiler would wrap lines that are
// already wrapped.
void
ZCC_Compiler::writeZlopDialogScript(ZCC_StatementList *list, std::string &text)
{
    text.clear();
    if (!zlopMode && !zlopDefinitionFile.isstring() && !zlopLibraryFile.isstring())
        return;
    std::unique_ptr<ZEL_Assemble> as(new ZEL_Assemble(myContext));
    if (!mySymbols->loadDeclarations(as.get()))
    {
        printError("Failed to print the symbols!\n");
        exit(1);
    }
    ZCC_ParmReader reader(this, as.get(), myContext, true);
    reader.parmsPerGroup = (int16)groupSize;
    std::vector<std::string> lines;
    // The creator gets the address of lines while it is still empty; the vector must outlive the
    // creator's use of it and be filled before writeOutput.
    ZCC_ParmCreator creator(&reader, getCurrentContextType(), false, &lines);
    applyPragmas(&reader);
    std::ostringstream os;
    if (!creator.openOutput(os, outputBaseName.nonNullBuffer()))
        return;
    creator.prepareToWriteOutput();
    std::vector<ZCC_Symbol *> outputs, tests;
    prepareZlopCode(list, outputs, tests);
    finishZlopCode(reader, outputs, tests);
    for (unsigned i = 0; i < myHelpLines.entries(); ++i)
        lines.push_back(myHelpLines(i)->nonNullBuffer());
    creator.writeOutput();
    creator.closeOutput();
    text = os.str();
}
