/*
 * Prints a reference of what a shader may use in one context to standard output. The context is
 * set first; then come its global variables with access and type, the statement forms, the
 * functions and at last the plug-in operators whose context mask matches. Function names are cut
 * from the opcode names, sorted and stripped of repeats before their signature lines are looked
 * up. The plug-in part decodes the compact "name@codes" text into a readable prototype.
 */
#include "ZCC_Explorer.h"

#include "ZCC_Compiler.h"

#include <UT_PtrArray.h>
#include <UT_String.h>
#include <ZEL_Context.h>
#include <ZEL_ContextManager.h>
#include <ZEL_OpCode.h>
#include <ZEL_ZelOp.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

void
ZCC_Compiler::exploreContext(const char *name)
{
    // Comes first because the heading and the context type handed to the printers below are read
    // back from the compiler.
    setContext(name, contextTypeFromName(name));
    std::ostream &os = std::cout;
    os << "Exploring the " << getContextName()
       << " context\n-----------------------------------------------\n\n"
       << "Global Variables:\n";
    static const char *const theTypes[] = {"", "   point ", "  vector ",
        "   float ", "     int ", "  string ", " matrix3 ", "  matrix ",
        "    bsdf "};
    for (int i = 0; myContext && i < myContext->getNumGlobals(); ++i)
    {
        const int access = myContext->getGlobalAccess(i);
        // Access 0 hides the global altogether; 1 is read only, 2 write only, and other values
        // print as read/write.
        if (access == 0)
            continue;
        os << (access == 1 ? "  (Read Only) "
                           : access == 2 ? "  (Write Only)" : "  (Read/Write)");
        const int t = myContext->getGlobalType(i);
        // Types 1 to 8 index the table, whose entry 0 is a blank filler; a type outside that range
        // prints the name with no type column.
        if (t >= 1 && t <= 8)
            os << theTypes[t];
        os << myContext->getGlobalName(i) << "\n";
    }
    os << "\n";
    printLanguageHelp(os);
    os << "\nFunctions:\n";
    std::vector<std::string> names;
    for (int i = 0; myContext && i < myContext->getNumOpCodes(); ++i)
    {
        const char *n = myContext->getOpCode(i)->getName();
        const char *at = strchr(n, '@');
        // Overloads share the text before "@", so "abc@FV" and "abc@II" both give "abc" and fall
        // together in the sorted list.
        names.emplace_back(n, at ? (size_t)(at - n) : strlen(n));
    }
    // Holds pointers into the strings of names, so names must be complete before this is filled
    // and must not change until the printing is done.
    UT_PtrArray<const char *> sorted;
    for (const std::string &n : names)
        sorted.append(n.c_str());
    sorted.sort(UT_String::qsortCmpNumberedString);
    const char *prev = nullptr;
    for (unsigned i = 0; i < sorted.entries(); ++i)
    {
        const char *n = sorted(i);
        // The sort puts equal names side by side, so comparing with the previous name is enough to
        // print a function once.
        if ((prev && !strcmp(prev, n)) || !strcmp(n, "return"))
        {
            prev = n;
            continue;
        }
        prev = n;
        // A name without signature lines is passed over; the lines found are written from last to
        // first.
        if (const std::vector<std::string> *lines = myInstructions.signatureLines(n, false))
            for (auto l = lines->rbegin(); l != lines->rend(); ++l)
                os << *l;
    }
    printPlugInInstructions(os, (unsigned)getCurrentContextType());
    os.flush();
}

void
printLanguageHelp(std::ostream &os)
{
    os << "Statements:\n"
       << "  if (condition_statement)\n" << "      statement\n"
       << "  [else statement]\n" << "\n"
       << "  for (start_statement; condition_statement; iterate_statement)\n"
       << "      statement;\n" << "\n"
       << "  while (condition_statement)\n" << "      statement;\n" << "\n"
       << "  do {\n" << "      statement;\n" << "  } while (condition_statement)\n";
    if (illuminanceAllowed())
        os << "\n" << "  illuminance (P, [axis], [angle], [light_mask], ...)\n"
           << "      statement;\n";
    if (gatherAllowed())
        os << "\n" << "  gather (P, dir, ...)\n" << "      statement;\n"
           << "  [else statement]\n";
    if (ZCC_Compiler::getCurrentContextType()
        == ZEL_ContextManager::getContextTypeFromName("image3d"))
        os << "\n" << "  forpoints (P )\n" << "      statement;\n";
}

void
printPlugInInstructions(std::ostream &os, unsigned mask)
{
    // The context is deleted at once, so just the side effects of creating it can matter; it is
    // made before the operators are counted.
    delete ZEL_ContextManager::createContext(4096);
    const int n = ZEL_ZelOp::getNumZelOps();
    if (n <= 0)
        return;
    os << "\n>> ZEL PlugIn Instructions\n";
    for (int i = 0; i < n; ++i)
    {
        const ZEL_ZelOp *op = ZEL_ZelOp::getZelOp(i);
        // An operator is listed when its context mask and the given mask have at least one bit in
        // common.
        if (!(op->getContextMask() & mask))
            continue;
        os << "    ";
        printPlugInSignature(os, op->getSignature(), (op->getFlags() & 1) != 0);
        os << "\n\t" << ZEL_ZelOp::getZelOpLocation(i) << "\n";
    }
}

// Turns "f@&FV" into "float f(vector)" and "f@*FI" into "void f(float &, int)". With two "&"
// marks, as in "f@&F&V", the call is void and both arguments stay, unless singleResult is set:
// then the last marked one becomes the result, giving "vector f(float &)". Text that is null or
// has no "@" prints nothing.
void
printPlugInSignature(std::ostream &os, const char *text, bool singleResult)
{
    const char *at = text ? strchr(text, '@') : nullptr;
    if (!at)
        return;
    struct Arg
    {
        const char *type;
        bool written;
    };
    // Any number of arguments: they are held in a growable list.
    std::vector<Arg> args;
    int marks = 0, result = -1;
    bool nextWritten = false, nextResult = false;
    for (const char *p = at + 1; *p; ++p)
    {
        const char *type = nullptr;
        switch (*p)
        {
        case '&':
            ++marks;
            nextWritten = nextResult = true;
            // Goes on with the loop, not the switch, so the mark stays pending until the next type
            // code takes it.
            continue;
        case '*':
            ++marks;
            nextWritten = true;
            continue;
        case 'F': type = "float"; break;
        case 'I': type = "int"; break;
        case 'V': type = "vector"; break;
        case 'P': type = "vector4"; break;
        case '3': type = "matrix3"; break;
        case '4': type = "matrix"; break;
        case 'S': type = "string"; break;
        case 'B': type = "bsdf"; break;
        default: continue;
        }
        // Taken before the push, so the size is the index the new argument will get; a later "&"
        // replaces an earlier one.
        if (nextResult)
            result = (int)args.size();
        args.push_back({type, nextWritten});
        nextWritten = nextResult = false;
    }
    if (singleResult && marks)
        marks = 1;
    // A single "*" mark names no result: the call is void and the written
    // argument stays in the list.
    const bool hasResult = marks == 1 && result >= 0;
    os << (hasResult ? args[result].type : "void") << " ";
    os.write(text, at - text);
    os << "(";
    bool first = true;
    for (int i = 0; i < (int)args.size(); ++i)
    {
        if (hasResult && i == result)
            continue;
        if (!first)
            os << ", ";
        first = false;
        os << args[i].type << (args[i].written ? " &" : "");
    }
    os << ")";
}
