#ifndef ZCC_GrammarActions_h
#define ZCC_GrammarActions_h

// The actions of the grammar's rules: every operation is recorded as one
// statement of the function whose body is being parsed.
#include "ZCC_ParseValue.h"

#include <string>
#include <vector>

namespace ZCC_Grammar
{
struct Pos
{
    int file, line, column;
};

// A literal array: its doubles in a parse allocation, count in computed.
struct Literal
{
    int count;
    double v[16];
};

// Keyword lines of the open blocks (a statement nests them).
struct Block
{
    ZCC_StatementList *list = nullptr;
};

// The function whose body is being parsed (the shader's once its head is
// read).
extern const char *theFunction;
// Names of the declarator list being parsed.
extern std::vector<std::string> theDeclarators;
// The shader's parameter group being declared.
extern int theParmType;
extern int theParmKind;
// The declaration being parsed: its type and storage stay for every
// declarator of the list.
extern int theDeclType;
extern int theDeclStorage;

Pos here();
ZCC_ArgList *newArgList();
void freeArgList(void *values);
Literal *newLiteral();
void pushValue(Literal *l, double d);
void concatLiteral(Literal *dst, const Literal *src);
int literalType(int count);
void declareShaderParameter(const char *name, const ParseValue &init, bool hasInit);
ZCC_StatementList *join(ZCC_StatementList *first, ZCC_StatementList *second);
void discardCode(ZCC_StatementList *&list);
void setError(ParseValue &v);
bool isError(const ParseValue &v);
int operandType(const char *name, bool keepUndef = false);
void takeResultName(char *ref, ParseValue *v);
void record(const char *op, const ZCC_ArgList &args, int expected, ParseValue &r);
void recordOperation(const char *op, int expected, ParseValue *a, ParseValue *b,
                     ParseValue *c, ParseValue &r);
void recordOperationAtLine(const char *op, int expected, int line, ParseValue *a,
                           ParseValue &r);
void recordEndOfStatement(const char *text, ParseValue &v);
void recordMarker(const char *op, ParseValue &v, int line = -1);
void recordArgsStatement(const char *op, ParseValue &v, const ZCC_ArgList *args, int line);
const char *numberName(int type, double d);
void nameLiteral(ParseValue &v);
bool isNumberLiteral(const ParseValue &v);
bool foldBinary(char op, const ParseValue &a, const ParseValue &b, ParseValue &r);
void binary(char fold, const char *op, int expected, ParseValue &a, ParseValue &b,
            ParseValue &r);
void recordComponentWriteBack(ParseValue &holder, ParseValue &v);
bool foldIncrement(double sign, ParseValue &operand, ParseValue &r);
void recordIncrement(const char *op, ParseValue &operand, ParseValue &r, bool postfix);
void increment(double sign, ParseValue &operand, ParseValue &r, bool postfix);
void componentRead(ParseValue &vec, const char *comp, ParseValue &r);
void call(ParseValue &callee, ParseValue &sig, int expected, ParseValue &r);
void argument(ParseValue &list, ParseValue &arg, bool first);
int unifyConditionalTypes(ParseValue &a, ParseValue &b);
void conditional(ParseValue &c, ParseValue &a, ParseValue &b, ParseValue &r);
void assign(const char *op, ParseValue &l, ParseValue &rv, ParseValue &r, bool writeBack);
void assignThree(const char *op, ParseValue &l, ParseValue &rv, ParseValue &r,
                 bool writeBack);
void plainAssign(ParseValue &l, ParseValue &rv, ParseValue &r);
void declareOne(ParseValue &list, ParseValue &decl);
void blockIf(ParseValue &kw, ParseValue &cond, ParseValue &then, ParseValue *els,
             ParseValue &r);
void blockWhile(ParseValue &kw, ParseValue &cond, ParseValue &body, ParseValue &r,
                bool isDo);
void blockLoop(const char *before, const char *op, int line, ParseValue &args,
               ParseValue &body, ParseValue *els, int ends, ParseValue &r, bool beforeFirst);
void finishShader(ParseValue &definition);
}

void zccParserReset();

#endif
