#ifndef mi_Parser_h
#define mi_Parser_h

#include "mi_Scanner.h"

#include <string>

class MI_Parse;
class MI_Shader;
class MI_Symbol;

// Recognises the statements of a scene-description file and records its
// shader and phenomenon declarations into a parse. The parser's stack is
// counted as a table-driven parser would hold it (one entry per symbol of
// the productions in progress, one per element of default-value, option
// and word lists) and holds at most 199 entries, so nesting is bounded.
class mi_Parser
{
public:
    // The input must outlive the parser.
    mi_Parser(MI_Parse &parse, const std::string &input);
    mi_Parser(MI_Parse &, std::string &&) = delete;
    ~mi_Parser();

    mi_Parser(const mi_Parser &) = delete;
    mi_Parser &operator=(const mi_Parser &) = delete;

    // True when the whole input was accepted.
    bool run();

    static int maxStackDepth() { return 199; }

private:
    // tokens
    void advance();
    bool isKeyword(const char *kw) const;
    bool isChar(char c) const;
    bool isString() const { return myToken.kind == mi_Scanner::STRING; }
    bool acceptKeyword(const char *kw);
    bool acceptChar(char c);
    bool expectKeyword(const char *kw);
    bool expectChar(char c);
    bool expectString(std::string *value);
    bool expectInteger();

    // the stack
    bool push(int n = 1);
    bool syntaxError();
    bool fail(const char *message);

    // grammar
    bool statement();
    bool declaration();
    bool declarationBody(bool record, bool withOptions, bool phenomenon);
    bool result();
    int typeCode();
    bool parameters();
    bool parameter();
    bool defaultValues(MI_Symbol *sym);
    bool option(bool &matched);
    bool phenomenonItem(bool &matched);
    bool shadeTargets();
    bool balanced(char close);

    // actions
    void beginDeclaration(const std::string &name);
    void endDeclaration();
    MI_Symbol *recordParameter(int type, const std::string &name);

    MI_Parse &myParse;
    mi_Scanner myScanner;
    mi_Scanner::Token myToken;
    int myDepth = 1;
    bool myFailed = false;
    MI_Shader *myOpen = nullptr;
    int myStructDepth = 0;
    int myArrayDepth = 0;
};

#endif
