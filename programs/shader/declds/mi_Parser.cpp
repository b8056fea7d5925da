/*
 * Recursive-descent parser that checks a scene description and keeps only its shader and
 * phenomenon declarations. run holds one token of lookahead in myToken and calls statement until
 * the input ends; a declaration builds an MI_Shader in myOpen, which recordParameter and option
 * fill and endDeclaration hands to the parse. Alongside the real recursion, myDepth counts the
 * entries of an imagined parser stack: methods save it as a mark and return to the mark, or one
 * above it, when a construct is complete. The first failure sets myFailed and returns false all
 * the way up to run.
 */
#include "mi_Parser.h"

#include "MI_Parse.h"
#include "MI_Shader.h"
#include "MI_Symbol.h"

#include <cstdio>
#include <cstring>

namespace
{
// typeCode looks up the word and, if textureCode is not 0, also takes a following "texture":
// "color" gives 5, "color texture" gives 10.
struct TypeWord
{
    const char *word;
    int code;
    int textureCode;  // the code of "<word> texture", 0 when there is none
};
const TypeWord theTypes[] = {
    {"boolean", 1, 0},  {"integer", 2, 0},       {"scalar", 3, 8},    {"string", 4, 0},
    {"color", 5, 10},   {"vector", 6, 9},        {"transform", 7, 0}, {"lightprofile", 11, 0},
    {"spectrum", 12, 0}, {"light", 13, 0},       {"material", 14, 0}, {"geometry", 15, 0},
    {"shader", 17, 0},  {"data", 18, 0},
};

// Words after "apply" are combined by their bits: "apply lens, light" gives 0x1 | 0x4 = 0x5.
struct ApplyWord
{
    const char *word;
    int bit;
};
const ApplyWord theApply[] = {
    {"lens", 0x1},       {"material", 0x2},   {"light", 0x4},       {"shadow", 0x8},
    {"environment", 0x10}, {"volume", 0x20},  {"texture", 0x40},    {"photon", 0x80},
    {"geometry", 0x100}, {"displace", 0x200}, {"emitter", 0x400},   {"output", 0x800},
    {"lightmap", 0x1000}, {"photonvol", 0x2000}, {"state", 0x4000},
};

// Goes into stringDefault of light arrays, because defaultValues collects numbers only.
const char theLightMask[] = "`objlightmask(\"$OBJ\", \"fa\")`";
}

mi_Parser::mi_Parser(MI_Parse &parse, const std::string &input)
    : myParse(parse), myScanner(input)
{
}

// myOpen is still set only if parsing stopped inside a declaration; finished shaders have been
// passed on and the pointer cleared.
mi_Parser::~mi_Parser()
{
    delete myOpen;
}

// Copies the scanner's line count with each token, so that fail can report it without asking the
// scanner.
void
mi_Parser::advance()
{
    myScanner.next(myToken);
    myParse.line = myToken.line;
}

bool
mi_Parser::isKeyword(const char *kw) const
{
    return myToken.kind == mi_Scanner::KEYWORD && myToken.text == kw;
}

bool
mi_Parser::isChar(char c) const
{
    return myToken.kind == mi_Scanner::CHAR && myToken.text[0] == c;
}

bool
mi_Parser::acceptKeyword(const char *kw)
{
    if (!isKeyword(kw))
        return false;
    advance();
    return true;
}

bool
mi_Parser::acceptChar(char c)
{
    if (!isChar(c))
        return false;
    advance();
    return true;
}

bool
mi_Parser::expectKeyword(const char *kw)
{
    // push comes before advance, as the token takes a stack entry when it is read. If push failed,
    // the error is already reported, so syntaxError is skipped; the comma makes the result false
    // either way.
    return (isKeyword(kw) && push()) ? (advance(), true) : (myFailed || syntaxError(), false);
}

bool
mi_Parser::expectChar(char c)
{
    return (isChar(c) && push()) ? (advance(), true) : (myFailed || syntaxError(), false);
}

bool
mi_Parser::expectString(std::string *value)
{
    if (!isString() || !push())
        return myFailed || syntaxError(), false;
    // Copied before advance, which overwrites myToken.
    if (value)
        *value = myToken.text;
    advance();
    return true;
}

bool
mi_Parser::expectInteger()
{
    if (myToken.kind != mi_Scanner::INTEGER || !push())
        return myFailed || syntaxError(), false;
    advance();
    return true;
}

// A depth of 199 is accepted and 200 fails. The count is not taken back on failure, as no parsing
// follows one.
bool
mi_Parser::push(int n)
{
    myDepth += n;
    if (myDepth > maxStackDepth())
        return fail("parser stack overflow");
    return true;
}

bool
mi_Parser::syntaxError()
{
    return fail("parse error");
}

// Only the first error is printed and stored; later calls while unwinding just return false. The
// specific message goes to stderr, while errorText gets a fixed sentence with the line, which the
// caller prints with the file name.
bool
mi_Parser::fail(const char *message)
{
    if (myFailed)
        return false;
    myFailed = true;
    fprintf(stderr, "%s\n", message);
    char text[64];
    snprintf(text, sizeof(text), "%s (line %d)", "Error parsing the file.", myParse.line);
    myParse.errorText = text;
    return false;
}

bool
mi_Parser::run()
{
    // One entry for the start and one for the statement list, so each statement begins at depth 2.
    myDepth = 1;
    advance();
    // the statement list
    if (!push())
        return false;
    while (myToken.kind != mi_Scanner::END)
    {
        const int mark = myDepth;
        if (!statement())
            return false;
        // A finished statement folds into the list, so the length of a file does not use up the
        // stack.
        myDepth = mark;
    }
    return true;
}

// Chooses by the first keyword and leaves myToken just after the statement. All but "declare" are
// checked for form and dropped.
bool
mi_Parser::statement()
{
    if (isKeyword("declare"))
        return push() && (advance(), declaration());
    if (isKeyword("link") || isKeyword("code") || isKeyword("echo") || isKeyword("system")
        || isKeyword("delete"))
        return push() && (advance(), expectString(nullptr));
    if (isKeyword("min") || isKeyword("max"))
        return push() && (advance(), expectKeyword("version")) && expectString(nullptr);
    if (isKeyword("version"))
    {
        if (!push())
            return false;
        advance();
        return myToken.kind == mi_Scanner::INTEGER ? expectInteger() : expectString(nullptr);
    }
    if (isKeyword("verbose"))
    {
        if (!push())
            return false;
        advance();
        if (myToken.kind == mi_Scanner::INTEGER)
            return expectInteger();
        if (isKeyword("on") || isKeyword("off"))
            return push() && (advance(), true);
        return syntaxError();
    }
    if (isKeyword("set"))
    {
        if (!push())
            return false;
        advance();
        if (!expectString(nullptr))
            return false;
        // The second string is optional.
        return !isString() || expectString(nullptr);
    }
    if (isKeyword("gui"))
    {
        if (!push())
            return false;
        advance();
        if (!expectString(nullptr) || !expectChar('{'))
            return false;
        return balanced('}');
    }
    if (isKeyword("registry"))
    {
        if (!push())
            return false;
        advance();
        if (!expectString(nullptr))
            return false;
        // Skips strings, numbers and other keywords without pushing, so a long body costs no
        // depth. The test for the end of input is what stops the loop when "end" is absent.
        while (!isKeyword("end"))
        {
            if (myToken.kind == mi_Scanner::END || myToken.kind == mi_Scanner::CHAR)
                return syntaxError();
            advance();
        }
        return expectKeyword("end") && expectKeyword("registry");
    }
    return syntaxError();
}

// Handles three forms: "shader" or "phenomenon" with options up to "end declare"; "data", which is
// read and discarded and whose "end declare" may be left out; and the old form without a kind
// word, which stops at the closing parenthesis. In the first and last a result type may precede
// the name.
bool
mi_Parser::declaration()
{
    std::string name;
    if (isKeyword("shader") || isKeyword("phenomenon"))
    {
        const bool phenomenon = isKeyword("phenomenon");
        if (!push())
            return false;
        advance();
        // an absent result is an empty symbol
        if (isString() ? !push() : !result())
            return false;
        if (!expectString(&name))
            return false;
        beginDeclaration(name);
        return declarationBody(true, true, phenomenon);
    }
    if (isKeyword("data"))
    {
        if (!push())
            return false;
        advance();
        if (!expectString(nullptr))
            return false;
        if (!declarationBody(false, false, false))
            return false;
        return !isKeyword("end") || (expectKeyword("end") && expectKeyword("declare"));
    }
    // The old form: an empty kind, an optional result, the name.
    if (!push())
        return false;
    if (isString() ? !push() : !result())
        return false;
    if (!expectString(&name))
        return false;
    beginDeclaration(name);
    if (!declarationBody(true, false, false))
        return false;
    // The old form has no "end declare", so the shader is handed over here; for the new form
    // declarationBody does it.
    endDeclaration();
    return true;
}

bool
mi_Parser::declarationBody(bool record, bool withOptions, bool phenomenon)
{
    // the action right after the name
    if (!push())
        return false;
    // With myOpen null, recordParameter returns null, so the parameters of a "data" declaration
    // are checked but not stored.
    MI_Shader *open = myOpen;
    if (!record)
        myOpen = nullptr;
    if (!expectChar('('))
        return false;
    const int mark = myDepth;
    if (!isChar(')') && !parameters())
        return false;
    // The whole parameter list, even an empty one, now counts as a single entry.
    myDepth = mark + 1;
    if (!expectChar(')'))
        return false;
    if (!record)
        myOpen = open;
    if (!withOptions)
        return true;
    // options (and phenomenon items): one stack entry each
    while (!isKeyword("end"))
    {
        bool matched = false;
        if (!(phenomenon ? phenomenonItem(matched) : option(matched)))
            return false;
        if (!matched)
            return syntaxError();
    }
    if (!expectKeyword("end") || !expectKeyword("declare"))
        return false;
    endDeclaration();
    return true;
}

// Reads a result type, either one type or "struct { type name, ... }", and keeps none of it.
// Whatever its size, it ends as one entry, the same as an absent result.
bool
mi_Parser::result()
{
    const int mark = myDepth;
    if (isKeyword("struct"))
    {
        if (!push())
            return false;
        advance();
        if (!expectChar('{'))
            return false;
        do
        {
            if (typeCode() <= 0 || !expectString(nullptr))
                return myFailed || syntaxError(), false;
        } while (acceptChar(','));
        if (!expectChar('}'))
            return false;
    }
    else if (typeCode() <= 0)
        return myFailed || syntaxError(), false;
    myDepth = mark + 1;
    return true;
}

// Returns 0, with nothing read, if the token is no type word, and -1 if the stack is full and the
// error already reported. Otherwise the type has been read, and "color texture" takes one entry,
// not two.
int
mi_Parser::typeCode()
{
    if (myToken.kind != mi_Scanner::KEYWORD)
        return 0;
    for (const TypeWord &t : theTypes)
        if (myToken.text == t.word)
        {
            if (!push())
                return -1;
            advance();
            if (t.textureCode && isKeyword("texture"))
            {
                advance();
                return t.textureCode;
            }
            return t.code;
        }
    return 0;
}

// Depth returns to the mark after each parameter, so a long list needs no more stack than a short
// one; only nesting adds up.
bool
mi_Parser::parameters()
{
    // a list of parameters: one stack entry, with an optional last ","
    if (!push())
        return false;
    const int mark = myDepth;
    for (;;)
    {
        if (!parameter())
            return false;
        myDepth = mark;
        if (!isChar(','))
            return true;
        if (!push())
            return false;
        advance();
        // A comma may be followed by the closing bracket, of the declaration or of a struct, so
        // "(scalar "a",)" is accepted.
        if (isChar(')') || isChar('}'))
            return true;
    }
}

// Struct and array recurse, and each level pushes before it does, so the stack limit also bounds
// the real recursion.
bool
mi_Parser::parameter()
{
    const int mark = myDepth;
    if (isKeyword("struct"))
    {
        std::string name;
        if (!push())
            return false;
        advance();
        if (!expectString(&name) || !expectChar('{'))
            return false;
        // While this is above 0, recordParameter stores nothing: struct members are checked and
        // dropped. It is lowered before the error test so that it stays balanced.
        ++myStructDepth;
        const bool ok = isChar('}') || parameters();
        --myStructDepth;
        if (!ok || !expectChar('}'))
            return false;
    }
    else if (isKeyword("array"))
    {
        if (!push())
            return false;
        advance();
        // "array array scalar" reaches 2 here, and recordParameter then drops the parameter.
        ++myArrayDepth;
        const bool ok = parameter();
        --myArrayDepth;
        if (!ok)
            return false;
    }
    else
    {
        const int code = typeCode();
        if (code < 0)
            return false;
        if (code == 0)
            return syntaxError();
        std::string name;
        if (!expectString(&name))
            return false;
        // sym is null for a parameter that is not kept; its defaults must still be read to reach
        // the next one.
        MI_Symbol *sym = recordParameter(code, name);
        if (code != 17 && code != 18 && isKeyword("default"))
        {
            if (!push())
                return false;
            advance();
            if (!defaultValues(sym))
                return false;
        }
    }
    myDepth = mark + 1;
    return true;
}

// Reads values until a token that is not one, which is left for the caller, so an empty list is
// accepted. Each value keeps its stack entry: in a "declare shader" without a result, the first
// parameter reaches its values at depth 12, which leaves room for 187.
bool
mi_Parser::defaultValues(MI_Symbol *sym)
{
    for (;;)
    {
        double v;
        if (myToken.kind == mi_Scanner::INTEGER)
            v = myToken.intValue;
        else if (myToken.kind == mi_Scanner::FLOAT)
            v = myToken.floatValue;
        else if (isKeyword("on") || isKeyword("true"))
            v = 1;
        else if (isKeyword("off") || isKeyword("false"))
            v = 0;
        else
            return true;
        if (!push())
            return false;
        if (sym)
            sym->defaults.append((float)v);
        advance();
    }
}

// Reads one option. A token that starts none is not an error here: matched becomes false, the
// depth goes back, nothing has been read, and phenomenonItem can try its own words.
bool
mi_Parser::option(bool &matched)
{
    matched = true;
    const int mark = myDepth;
    bool ok = push();
    if (!ok)
        return false;
    if (acceptKeyword("version"))
        ok = expectInteger();
    else if (acceptKeyword("apply"))
    {
        int flags = 0;
        do
        {
            const ApplyWord *found = nullptr;
            for (const ApplyWord &a : theApply)
                if (isKeyword(a.word))
                    found = &a;
            if (!found)
                return syntaxError();
            flags |= found->bit;
            if (!push())
                return false;
            advance();
        } while (isChar(',') && push() && (advance(), true));
        // The loop also ends when push fails after a comma, so that case has to be told apart from
        // a normal end.
        if (myFailed)
            return false;
        // Assigned, not added: a second "apply" replaces the flags of the first.
        if (myOpen)
            myOpen->applyFlags = flags;
    }
    else if (isKeyword("scanline") || isKeyword("trace") || isKeyword("shadow"))
    {
        advance();
        ok = (isKeyword("on") || isKeyword("off")) ? (advance(), push()) : syntaxError();
    }
    else if (acceptKeyword("texture") || acceptKeyword("bump"))
        ok = expectInteger();
    else if (acceptKeyword("derivative"))
    {
        // Takes zero, one or two integers.
        for (int i = 0; ok && i < 2 && myToken.kind == mi_Scanner::INTEGER; ++i)
            ok = expectInteger();
    }
    else if (acceptKeyword("parallel"))
    {
    }
    else if (acceptKeyword("hardware"))
    {
        while (ok && isString())
            ok = expectString(nullptr);
    }
    else if (acceptKeyword("gui"))
        ok = expectString(nullptr) && expectChar('{') && balanced('}');
    else
    {
        matched = false;
        myDepth = mark;
        return true;
    }
    // each option stays on the stack until the list ends
    myDepth = mark + 1;
    return ok;
}

// Tries the options first, then the words that only a phenomenon has. The items are checked for
// form and dropped, as no part of them reaches myOpen.
bool
mi_Parser::phenomenonItem(bool &matched)
{
    if (!option(matched))
        return false;
    if (matched)
        return true;
    matched = true;
    const int mark = myDepth;
    if (!push())
        return false;
    bool ok;
    if (acceptKeyword("shader"))
        ok = expectString(nullptr) && expectString(nullptr) && expectChar('(')
             && balanced(')');
    else if (acceptKeyword("root") || acceptKeyword("output") || acceptKeyword("lens")
             || acceptKeyword("volume") || acceptKeyword("environment"))
        ok = shadeTargets();
    else
    {
        matched = false;
        myDepth = mark;
        return true;
    }
    myDepth = mark + 1;
    return ok;
}

// Accepts an optional "=" and then one or more targets, each a string or a bracketed list such as
// ["a", "b"]; any is what rejects an empty sequence.
bool
mi_Parser::shadeTargets()
{
    acceptChar('=');
    bool any = false;
    for (;;)
    {
        if (isString())
        {
            if (!expectString(nullptr))
                return false;
        }
        else if (isChar('['))
        {
            advance();
            do
            {
                if (!expectString(nullptr))
                    return false;
            } while (acceptChar(','));
            if (!expectChar(']'))
                return false;
        }
        else
            return any || syntaxError();
        any = true;
    }
}

// Skips to the bracket that matches one already read, and past it. closers holds the closing
// brackets still due, innermost last: after "{ [ (" it is "}])".
bool
mi_Parser::balanced(char close)
{
    // The opening bracket has been read; brackets nest, one entry each.
    const int mark = myDepth;
    int nesting = 1;
    std::string closers(1, close);
    while (nesting > 0)
    {
        if (myToken.kind == mi_Scanner::END)
            return syntaxError();
        if (myToken.kind == mi_Scanner::CHAR)
        {
            const char c = myToken.text[0];
            if (c == '(' || c == '[' || c == '{')
            {
                closers.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
                ++nesting;
                if (!push())
                    return false;
            }
            else if (c == ')' || c == ']' || c == '}')
            {
                // The loop runs only while nesting is above 0, and closers has that many
                // characters, so back() has one to read.
                if (c != closers.back())
                    return syntaxError();
                closers.pop_back();
                --nesting;
                --myDepth;
            }
        }
        advance();
    }
    // However much was skipped, it counts as one entry.
    myDepth = mark + 1;
    return true;
}

void
mi_Parser::beginDeclaration(const std::string &name)
{
    delete myOpen;
    myOpen = new MI_Shader(name.c_str());
    // c_str() passes the name only up to a zero byte, so the fact is noted here for isSafeName,
    // which refuses such a shader.
    myOpen->nameHasZero = name.find('\0') != std::string::npos;
}

void
mi_Parser::endDeclaration()
{
    if (!myOpen)
        return;
    myOpen->sourceFile = myParse.fileName.nonNullBuffer();
    myParse.shaders.append(myOpen);
    // The parse has the shader now; without this the destructor or the next beginDeclaration would
    // delete it.
    myOpen = nullptr;
}

// Adds a parameter to the open shader, or returns null if it is not to be kept: no open shader, a
// struct member, a nested array, an array of an unsupported type, or a duplicate.
MI_Symbol *
mi_Parser::recordParameter(int type, const std::string &label)
{
    if (!myOpen || myArrayDepth >= 2 || myStructDepth > 0)
        return nullptr;
    const char *prefix = "";
    int code = type;
    bool lightMask = false;
    if (myArrayDepth == 1)
    {
        if (type == 1 || type == 2 || type == 3 || type == 5 || type == 6 || type == 7)
            prefix = "arr__";
        else if (type == 4 || type == 13)
            prefix = "qarr__", lightMask = type == 13;
        else
            return nullptr;
        // A kept array becomes a string parameter whatever its element type: an array of colors
        // "c" is stored as "arr__c" with type 4 and label "c".
        code = 4;
    }
    else if (type == 8)
        prefix = "stex__";
    else if (type == 9)
        prefix = "vtex__";
    else if (type == 10)
        prefix = "ctex__";
    const std::string name = prefix + std::string(label.c_str());
    // The prefixed name is compared, so a scalar "a" and a color texture "a" ("ctex__a") can stand
    // together. Of two equal names the first is kept.
    if (myOpen->paramNames.findSymbol(name.c_str(), nullptr))
    {
        fprintf(stderr, "Warning: %s - duplicate %s parameter\n", myOpen->name.nonNullBuffer(),
                name.c_str());
        return nullptr;
    }
    MI_Symbol *sym = new MI_Symbol(code, name.c_str(), label.c_str());
    if (lightMask)
        sym->stringDefault = theLightMask;
    myOpen->addParam(sym);
    return sym;
}
