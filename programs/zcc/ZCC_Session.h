#ifndef ZCC_Session_h
#define ZCC_Session_h

#include <cstdio>
#include <string>
#include <vector>

class ZCC_Compiler;

// One front-end run over preprocessed text held in memory, with every
// process-wide piece made fresh: a new message log (messages go to the
// given stream), symbol table, compiler and scanner. Used by the tests and
// the fuzz target; the program itself runs through zccMain.
class ZCC_Session
{
public:
    struct Token
    {
        int kind;
        int ival;
        double dval;
        std::string text;
        int line;
        int column;
    };

    // database: the message file (null: the one the program finds).
    ZCC_Session(FILE *messages, const char *database);
    ~ZCC_Session();

    ZCC_Session(const ZCC_Session &) = delete;
    ZCC_Session &operator=(const ZCC_Session &) = delete;

    ZCC_Compiler &compiler() { return *myCompiler; }
    // The text as the preprocessor's lines (split after each line break).
    void setText(const std::string &text);
    int parse();
    std::vector<Token> lex();

private:
    static bool nextLine(class UT_String &line, void *data);

    ZCC_Compiler *myCompiler;
    std::vector<std::string> myLines;
    size_t myNext;
};

#endif
