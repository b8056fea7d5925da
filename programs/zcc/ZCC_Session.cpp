/*
 * Sets up the process-wide state of a compile, feeds it lines from memory and tears it down again.
 * The constructor installs nextLine as the line source, so parse and lex pull the lines that
 * setText has stored. Because that state is global, two sessions must not overlap in time.
 */
#include "ZCC_Session.h"

#include "ZCC_Compiler.h"
#include "ZCC_ErrorLog.h"
#include "ZCC_Messages.h"
#include "ZCC_ParseValue.h"
#include "ZCC_Source.h"
#include "ZCC_SymbolTable.h"
#include "zcc_grammar.hpp"

#include <UT_String.h>

int yylex();
int yyparse();
void zccLexerReset();
void zccParserReset();

ZCC_Session::ZCC_Session(FILE *messages, const char *database)
    : myCompiler(nullptr), myNext(0)
{
    ZCC_ErrorLog::resetInstance();
    ZCC_ErrorLog::setDatabasePath(database);
    setMessageStream(messages);
    resetMessagePrinters();
    ZCC_SymbolTable::resetInstance();
    myCompiler = new ZCC_Compiler(1);
    ZCC_Compiler::setInstance(myCompiler);
    resetSourceInput();
    setPreprocessOnly(0);
    setSourceLineProvider(nextLine, this);
    zccLexerReset();
    zccParserReset();
}

ZCC_Session::~ZCC_Session()
{
    // The provider holds a pointer to this session, so it is removed before the session goes.
    setSourceLineProvider(nullptr, nullptr);
    freeParseAllocations();
    // Cleared before the delete, so the global instance does not point at a destroyed compiler.
    ZCC_Compiler::setInstance(nullptr);
    delete myCompiler;
    ZCC_SymbolTable::resetInstance();
    // Serials come from the registry's size, so the next session numbers its statements from 0
    // again.
    ZCC_Statement::clearRegistry();
    resetSourceInput();
    setMessageStream(nullptr);
    ZCC_ErrorLog::resetInstance();
}

void
ZCC_Session::setText(const std::string &text)
{
    myLines.clear();
    myNext = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t nl = text.find('\n', start);
        // One past the break, so "a\nb" gives "a\n" and "b", and a final break adds no empty line.
        size_t end = nl == std::string::npos ? text.size() : nl + 1;
        myLines.push_back(text.substr(start, end - start));
        start = end;
    }
}

bool
ZCC_Session::nextLine(UT_String &line, void *data)
{
    ZCC_Session *s = (ZCC_Session *)data;
    if (s->myNext >= s->myLines.size())
        return false;
    line.harden(s->myLines[s->myNext++].c_str());
    return true;
}

int
ZCC_Session::parse()
{
    return yyparse();
}

std::vector<ZCC_Session::Token>
ZCC_Session::lex()
{
    std::vector<Token> out;
    // Stops at the first token code of 0 or below; 0 is the parser's end of input.
    for (int k; (k = yylex()) > 0;)
        out.push_back({k, yylval.ival, yylval.dval,
                       k == IDENTIFIER || k == STRING_LITERAL
                           ? std::string(yylval.name ? yylval.name : "") : "",
                       sourceLine, sourceColumn});
    return out;
}
