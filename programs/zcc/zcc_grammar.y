%{
// The grammar of the shading language: function definitions, the context
// name and one shader definition.
#include "ZCC_Front.h"
#include "ZCC_Messages.h"
#include "ZCC_ParseValue.h"
#include "ZCC_Source.h"
#include "ZCC_Types.h"
#include "ZCC_Instruction.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define YYINITDEPTH 200
#define YYMAXDEPTH 200

int yylex();
void yyerror(const char *text);

namespace
{
// The function whose body is being parsed (the shader's once its head is
// read).
const char *theFunction = nullptr;
// Names of the declarator list being parsed.
std::vector<std::string> theDeclarators;

struct Pos
{
    int file, line, column;
};

Pos
here()
{
    return {zccFileIdForName(sourceFileName), sourceLine, sourceColumn};
}

ZCC_ArgList *
newArgList()
{
    return parseArgList();
}

void
freeArgList(void *values)
{
    if (values)
        ((ZCC_ArgList *)values)->clear(true);
}

// A literal array: its doubles in a parse allocation, count in computed.
struct Literal
{
    int count;
    double v[16];
};

Literal *
newLiteral()
{
    return (Literal *)parseAlloc(sizeof(Literal));
}

void
pushValue(Literal *l, double d)
{
    if (l && l->count < 16)
        l->v[l->count++] = d;
}

void
concatLiteral(Literal *dst, const Literal *src)
{
    for (int i = 0; src && i < src->count; ++i)
        pushValue(dst, src->v[i]);
}

int
literalType(int count)
{
    switch (count)
    {
    case 3: return ZCC_TYPE_VECTOR;
    case 4: return ZCC_TYPE_VECTOR4;
    case 9: return ZCC_TYPE_MATRIX3;
    case 16: return ZCC_TYPE_MATRIX;
    default: return ZCC_TYPE_UNDEF;
    }
}

// The shader's parameter group being declared.
int theParmType = -1;
int theParmKind = 1;

void
declareShaderParameter(const char *name, const ParseValue &init, bool hasInit)
{
    Pos p = here();
    if (!name)
        return;
    if (!hasInit)
    {
        reportMessage(1019, p.file, p.line, p.column, name);
        return;
    }
    ZCC_ValueHolder v;
    const int t = theParmType;
    if (init.type == ZCC_TYPE_STRING)
    {
        if (t != ZCC_TYPE_STRING)
        {
            reportMessage(1018, p.file, p.line, p.column, "string");
            return;
        }
        v.setString(init.name);
    }
    else if (init.type == ZCC_TYPE_FLOAT || init.type == ZCC_TYPE_INT)
    {
        const int n = typeValueSize(t);
        if (n == 0)
        {
            reportMessage(1018, p.file, p.line, p.column, typeName(init.type));
            return;
        }
        double d[16] = {0};
        if (t == ZCC_TYPE_MATRIX3 || t == ZCC_TYPE_MATRIX)
            for (int i = 0; i < n; i += (t == ZCC_TYPE_MATRIX3 ? 4 : 5))
                d[i] = init.dval;
        else
            for (int i = 0; i < n; ++i)
                d[i] = init.dval;
        v.setDoubles(d, n);
    }
    else
    {
        const Literal *l = (const Literal *)init.values;
        const int lt = l ? literalType(l->count) : -1;
        if (lt == t)
            v.setDoubles(l->v, l->count);
        else if (lt == ZCC_TYPE_VECTOR && t == ZCC_TYPE_VECTOR4)
        {
            double d[4] = {l->v[0], l->v[1], l->v[2], 1.0};
            v.setDoubles(d, 4);
        }
        else
        {
            reportMessage(1018, p.file, p.line, p.column, typeName(lt));
            return;
        }
    }
    zccDeclareParameter(name, t, &v, theParmKind, p.file, p.line, p.column);
}

// ---- the action library: every operation is recorded as one statement

ZCC_StatementList *
join(ZCC_StatementList *first, ZCC_StatementList *second)
{
    if (!second)
        return first;
    return concatStatementLists(first, second);
}

// Frees the statements of a list that no value keeps.
void
discardCode(ZCC_StatementList *&list)
{
    if (!list)
        return;
    deleteStatements(list);
    delete list;
    list = nullptr;
}

void
setError(ParseValue &v)
{
    resetParseValue(v);
    v.name = parseString("ERROR");
    v.type = ZCC_TYPE_ERROR;
}

bool
isError(const ParseValue &v)
{
    return v.name && !strcmp(v.name, "ERROR");
}

// The type of an operand: the function's own declaration, else any symbol.
int
operandType(const char *name, bool keepUndef = false)
{
    int t = zccParameterType(theFunction, name);
    if (t == -1)
        t = zccVariableType(name);
    if (!keepUndef && t == -1)
        t = ZCC_TYPE_VOID;
    return t;
}

void
takeResultName(char *ref, ParseValue *v)
{
    if (!ref)
    {
        Pos p = here();
        reportMessage(6, p.file, p.line, p.column, theFunction ? theFunction : "");
        if (v)
            setError(*v);
        return;
    }
    if (v)
    {
        v->name = parseString(ref);
        v->type = ZCC_TYPE_VOID;
    }
    free(ref);
}

void
record(const char *op, const ZCC_ArgList &args, int expected, ParseValue &r)
{
    Pos p = here();
    if (expected < 0 || expected > 8)
        expected = -1;
    takeResultName(zccRecordStatement(theFunction, op, args, expected, p.file,
                                      p.line, p.column, &r.code),
                   &r);
}

// Records op on the given operands into the result r (which is reset).
void
recordOperation(const char *op, int expected, ParseValue *a, ParseValue *b,
                ParseValue *c, ParseValue &r)
{
    ParseValue *ops[3] = {a, b, c};
    ZCC_StatementList *list = nullptr;
    ZCC_ArgList args;
    args.init();
    for (int i = 0; i < 3; ++i)
    {
        if (!ops[i])
            continue;
        if (!ops[i]->name || isError(*ops[i]))
        {
            if (!ops[i]->name)
            {
                Pos p = here();
                reportMessage(8 + i, p.file, p.line, p.column, op);
            }
            args.clear(true);
            discardCode(list);
            for (int k = i; k < 3; ++k)
                if (ops[k])
                    discardCode(ops[k]->code);
            setError(r);
            return;
        }
        args.append(ops[i]->name, operandType(ops[i]->name));
        list = join(list, ops[i]->code);
        ops[i]->code = nullptr;
    }
    resetParseValue(r);
    r.code = list;
    record(op, args, expected, r);
    args.clear(true);
    zccFlushPostStatements(&r.code);
}

void
recordOperationAtLine(const char *op, int expected, int line, ParseValue *a,
                      ParseValue &r)
{
    const int saved = sourceLine;
    if (line >= 0)
        sourceLine = line;
    recordOperation(op, expected, a, nullptr, nullptr, r);
    sourceLine = saved;
}

void
recordEndOfStatement(const char *text, ParseValue &v)
{
    ZCC_ArgList args;
    args.init();
    if (text)
        args.append(text, ZCC_TYPE_VOID);
    record("End_Of_Stmt", args, -1, v);
    args.clear(true);
    zccFlushPostStatements(&v.code);
}

// A bare marker statement (no operands) appended to v's list.
void
recordMarker(const char *op, ParseValue &v, int line = -1)
{
    ZCC_ArgList args;
    args.init();
    const int saved = sourceLine;
    if (line >= 0)
        sourceLine = line;
    char *keepName = v.name;
    int keepType = v.type;
    record(op, args, -1, v);
    v.name = keepName;
    v.type = keepType;
    sourceLine = saved;
    args.clear(true);
}

void
recordArgsStatement(const char *op, ParseValue &v, const ZCC_ArgList *args, int line)
{
    ZCC_ArgList empty;
    empty.init();
    const int saved = sourceLine;
    if (line >= 0)
        sourceLine = line;
    record(op, args ? *args : empty, -1, v);
    sourceLine = saved;
    empty.clear(true);
}

const char *
numberName(int type, double d)
{
    ZCC_ValueHolder v;
    v.setDouble(d);
    const char *n = zccConstantName(nullptr, type, v);
    return n ? parseString(n) : nullptr;
}

void
nameLiteral(ParseValue &v)
{
    v.name = (char *)numberName(v.type, v.dval);
}

bool
isNumberLiteral(const ParseValue &v)
{
    return v.computed == 0 && (v.type == ZCC_TYPE_FLOAT || v.type == ZCC_TYPE_INT);
}

// Folds two literal numbers; false when the operation is not folded here.
// An int "%" by 0 or INT_MIN % -1 has no value: message 1016 and the error
// value instead of a trap.
bool
foldBinary(char op, const ParseValue &a, const ParseValue &b, ParseValue &r)
{
    if (!isNumberLiteral(a) || !isNumberLiteral(b))
        return false;
    const bool ints = a.type == ZCC_TYPE_INT && b.type == ZCC_TYPE_INT;
    double v = 0;
    int type = ints ? ZCC_TYPE_INT : ZCC_TYPE_FLOAT;
    switch (op)
    {
    case '*': v = a.dval * b.dval; break;
    case '+': v = a.dval + b.dval; break;
    case '-': v = a.dval - b.dval; break;
    case '/': v = a.dval / b.dval; type = ZCC_TYPE_FLOAT; break;
    case '%':
        if (ints)
        {
            const long long x = (long long)(int)a.dval, y = (long long)(int)b.dval;
            if (y == 0 || (x == INT_MIN && y == -1))
            {
                Pos p = here();
                reportMessage(1016, p.file, p.line, p.column, "%");
                setError(r);
                return true;
            }
            v = (double)(x % y);
        }
        else
            v = (double)(float)std::fmod((float)a.dval, (float)b.dval);
        break;
    default: return false;
    }
    resetParseValue(r);
    r.type = type;
    r.computed = 0;
    r.dval = v;
    nameLiteral(r);
    return true;
}

void
binary(char fold, const char *op, int expected, ParseValue &a, ParseValue &b,
       ParseValue &r)
{
    if (fold && foldBinary(fold, a, b, r))
        return;
    recordOperation(op, expected, &a, &b, nullptr, r);
}

void
recordComponentWriteBack(ParseValue &holder, ParseValue &v)
{
    if (!holder.componentVector || !holder.componentIndex)
        return;
    ZCC_ArgList args;
    args.init();
    args.append(holder.componentVector, ZCC_TYPE_VOID);
    args.append(v.name ? v.name : "ERROR", v.name ? operandType(v.name) : ZCC_TYPE_ERROR);
    args.append(holder.componentIndex, ZCC_TYPE_INT);
    ParseValue t;
    resetParseValue(t);
    record("setcomp", args, -1, t);
    args.clear(true);
    v.name = t.name;
    v.type = t.type;
    v.code = join(v.code, t.code);
    holder.componentVector = holder.componentIndex = nullptr;
    v.componentVector = v.componentIndex = nullptr;
}

bool
foldIncrement(double sign, ParseValue &operand, ParseValue &r)
{
    if (!isNumberLiteral(operand))
        return false;
    r = operand;
    r.dval += sign;
    nameLiteral(r);
    return true;
}

void
recordIncrement(const char *op, ParseValue &operand, ParseValue &r, bool postfix)
{
    Pos p = here();
    if (isError(operand) || !operand.name)
    {
        setError(r);
        return;
    }
    const int type = operandType(operand.name);
    if (type != ZCC_TYPE_VOID && type != ZCC_TYPE_FLOAT && type != ZCC_TYPE_INT)
    {
        reportMessage(1020, p.file, p.line, p.column, op[0] == 'a' ? "++" : "--");
        setError(r);
        return;
    }
    const char *one = numberName(type == ZCC_TYPE_VOID ? ZCC_TYPE_INT : type, 1.0);
    ZCC_ArgList args;
    args.init();
    args.append(operand.name, type);
    args.append(one ? one : "ERROR", ZCC_TYPE_INT);
    resetParseValue(r);
    if (zccIsTemporaryName(operand.name) || operand.name[0] == '^')
        reportMessage(1030, p.file, p.line, p.column, "");
    r.name = operand.name;
    r.type = operand.type;
    r.computed = operand.computed;
    r.code = operand.code;
    r.componentVector = operand.componentVector;
    r.componentIndex = operand.componentIndex;
    operand.code = nullptr;
    if (postfix)
        zccQueuePostStatement(op, args, -1, p.file, p.line, p.column);
    else
    {
        record(op, args, -1, r);
        r.componentVector = operand.componentVector;
        r.componentIndex = operand.componentIndex;
    }
    args.clear(true);
}

void
increment(double sign, ParseValue &operand, ParseValue &r, bool postfix)
{
    if (!foldIncrement(sign, operand, r))
        recordIncrement(sign > 0 ? "add=" : "sub=", operand, r, postfix);
    ParseValue holder = r;
    holder.componentVector = operand.componentVector;
    holder.componentIndex = operand.componentIndex;
    r.componentVector = r.componentIndex = nullptr;
    recordComponentWriteBack(holder, r);
}

void
componentRead(ParseValue &vec, const char *comp, ParseValue &r)
{
    Pos p = here();
    if (isError(vec) || !vec.name)
    {
        setError(r);
        return;
    }
    const int type = operandType(vec.name, true);
    if (type != ZCC_TYPE_VECTOR4 && type != ZCC_TYPE_VECTOR && type != -1
        && type != ZCC_TYPE_VOID)
    {
        reportMessage(1011, p.file, p.line, p.column, vec.name);
        setError(r);
        return;
    }
    int index = -1;
    if (comp && comp[0] && !comp[1])
        switch (comp[0])
        {
        case 'x': case 'r': index = 0; break;
        case 'y': case 'g': index = 1; break;
        case 'z': case 'b': index = 2; break;
        case 'w': case 'a': index = 3; break;
        default: break;
        }
    if (index < 0)
    {
        reportMessage(1013, p.file, p.line, p.column, "");
        setError(r);
        return;
    }
    if (index == 3 && type == ZCC_TYPE_VECTOR)
    {
        reportMessage(1012, p.file, p.line, p.column, vec.name);
        setError(r);
        return;
    }
    ParseValue idx;
    resetParseValue(idx);
    idx.name = (char *)numberName(ZCC_TYPE_INT, index);
    char *vecName = parseString(vec.name);
    recordOperation("getcomp", -1, &vec, &idx, nullptr, r);
    if (!isError(r))
    {
        r.componentVector = vecName;
        r.componentIndex = idx.name;
    }
}

void
call(ParseValue &callee, ParseValue &sig, int expected, ParseValue &r)
{
    Pos p = here();
    ZCC_ArgList *args = (ZCC_ArgList *)sig.values;
    resetParseValue(r);
    r.code = sig.code;
    sig.code = nullptr;
    if (!callee.name || isError(callee))
        setError(r);
    else if (operatorSymbol(callee.name))
    {
        reportMessage(1005, p.file, p.line, p.column, callee.name);
        setError(r);
    }
    else if (theFunction && !strcmp(callee.name, theFunction))
    {
        reportMessage(1006, p.file, p.line, p.column, "");
        setError(r);
    }
    else
    {
        ZCC_ArgList empty;
        empty.init();
        record(callee.name, args ? *args : empty, expected, r);
        empty.clear(true);
        zccFlushPostStatements(&r.code);
    }
    freeArgList(args);
}

void
argument(ParseValue &list, ParseValue &arg, bool first)
{
    if (first)
    {
        resetParseValue(list);
        list.values = newArgList();
    }
    ZCC_ArgList *a = (ZCC_ArgList *)list.values;
    const char *name = arg.name ? arg.name : "ERROR";
    if (a)
        a->append(name, arg.name ? operandType(name) : ZCC_TYPE_ERROR);
    list.code = join(list.code, arg.code);
    arg.code = nullptr;
}

int
unifyConditionalTypes(ParseValue &a, ParseValue &b)
{
    if (!a.name || !b.name)
        return 0;
    const int ta = operandType(a.name), tb = operandType(b.name);
    if (ta == ZCC_TYPE_VOID || tb == ZCC_TYPE_VOID || ta == -1 || tb == -1)
        return 2;
    if (ta == tb)
        return 1;
    ParseValue *i = ta == ZCC_TYPE_INT ? &a : tb == ZCC_TYPE_INT ? &b : nullptr;
    ParseValue *f = ta == ZCC_TYPE_FLOAT ? &a : tb == ZCC_TYPE_FLOAT ? &b : nullptr;
    if (i && f && i->name[0] == '&')
    {
        const double d = i->computed == 0 ? i->dval : 0;
        if (i->computed == 0)
        {
            i->name = (char *)numberName(ZCC_TYPE_FLOAT, d);
            i->type = ZCC_TYPE_FLOAT;
            i->dval = d;
            return 1;
        }
    }
    return 0;
}

void
conditional(ParseValue &c, ParseValue &a, ParseValue &b, ParseValue &r)
{
    resetParseValue(r);
    if (unifyConditionalTypes(a, b) == 0)
    {
        // Branches of clashing types: reported, so the statement is not
        // dropped silently.
        if (a.name && b.name && !isError(a) && !isError(b))
        {
            Pos p = here();
            reportMessage(1042, p.file, p.line, p.column, "");
        }
        setError(r);
        return;
    }
    if (c.computed == 0 && c.type == ZCC_TYPE_INT)
    {
        r = c.dval != 0 ? a : b;
        return;
    }
    ParseValue head;
    recordOperation("if", -1, &c, nullptr, nullptr, head);
    if (isError(head))
    {
        setError(r);
        return;
    }
    ZCC_StatementList *list = head.code;
    list = join(list, a.code);
    a.code = nullptr;
    ParseValue ta;
    resetParseValue(ta);
    recordOperation("set?", -1, &a, nullptr, nullptr, ta);
    list = join(list, ta.code);
    ta.code = nullptr;
    ParseValue mark;
    resetParseValue(mark);
    recordMarker("else", mark);
    list = join(list, mark.code);
    list = join(list, b.code);
    b.code = nullptr;
    ParseValue tu;
    resetParseValue(tu);
    ParseValue tref = ta;
    recordOperation("set?", -1, &tref, &b, nullptr, tu);
    list = join(list, tu.code);
    tu.code = nullptr;
    ParseValue end;
    resetParseValue(end);
    recordMarker("end", end);
    list = join(list, end.code);
    ZCC_ArgList args;
    args.init();
    args.append(ta.name ? ta.name : "ERROR", ZCC_TYPE_VOID);
    args.append(tu.name ? tu.name : "ERROR", ZCC_TYPE_VOID);
    ParseValue ec;
    resetParseValue(ec);
    record("#END_COND", args, -1, ec);
    args.clear(true);
    zccFlushPostStatements(&ec.code);
    list = join(list, ec.code);
    r.code = list;
    r.name = tu.name;
    r.type = ZCC_TYPE_VOID;
}

void
assign(const char *op, ParseValue &l, ParseValue &rv, ParseValue &r, bool writeBack)
{
    ParseValue holder = l;
    recordOperation(op, -1, &l, &rv, nullptr, r);
    if (writeBack && !isError(r))
        recordComponentWriteBack(holder, r);
}

void
assignThree(const char *op, ParseValue &l, ParseValue &rv, ParseValue &r, bool writeBack)
{
    ParseValue holder = l;
    ParseValue twice = l;
    twice.code = nullptr;
    recordOperation(op, -1, &l, &twice, &rv, r);
    if (writeBack && !isError(r))
        recordComponentWriteBack(holder, r);
}

void
plainAssign(ParseValue &l, ParseValue &rv, ParseValue &r)
{
    if (l.componentVector && l.componentIndex && !isError(rv))
    {
        ParseValue holder = l;
        ZCC_Statement *read = l.code && l.code->entries() ? l.code->last() : nullptr;
        zccRemoveLastStatement(l.code);
        delete read;
        r = rv;
        r.code = join(l.code, rv.code);
        l.code = rv.code = nullptr;
        recordComponentWriteBack(holder, r);
        return;
    }
    recordOperation("set", -1, &l, &rv, nullptr, r);
}

// The declaration being parsed: its type and storage stay for every
// declarator of the list.
int theDeclType = -1;
int theDeclStorage = 1;

void
declareOne(ParseValue &list, ParseValue &decl)
{
    Pos p = here();
    if (!decl.name)
        return;
    std::string name = decl.name, init;
    const size_t hash = name.find('#');
    if (hash != std::string::npos)
    {
        init = name.substr(hash + 1);
        name.resize(hash);
    }
    if (zccVariableType(name.c_str()) != -1)
    {
        reportMessage(1002, p.file, p.line, p.column, name.c_str());
        return;
    }
    if (theFunction)
        zccDeclareLocal(theFunction, name.c_str(), theDeclType, theDeclStorage, p.file,
                        p.line, p.column);
    if (hash == std::string::npos)
        return;
    ParseValue dst;
    resetParseValue(dst);
    dst.name = parseString(name.c_str());
    dst.code = decl.code;
    decl.code = nullptr;
    ParseValue src;
    resetParseValue(src);
    src.name = parseString(init.c_str());
    ParseValue r;
    recordOperation("set", -1, &dst, &src, nullptr, r);
    list.code = join(list.code, r.code);
}

// Keyword lines of the open blocks (a statement nests them).
struct Block
{
    ZCC_StatementList *list = nullptr;
};

void
blockIf(ParseValue &kw, ParseValue &cond, ParseValue &then, ParseValue *els, ParseValue &r)
{
    resetParseValue(r);
    if (cond.computed == 0 && cond.type == ZCC_TYPE_INT)
    {
        if (cond.dval != 0)
        {
            r.code = then.code;
            then.code = nullptr;
            if (els)
                discardCode(els->code);
        }
        else if (els)
        {
            r.code = els->code;
            els->code = nullptr;
            discardCode(then.code);
        }
        else
        {
            discardCode(then.code);
            return;
        }
        recordEndOfStatement(nullptr, r);
        return;
    }
    ParseValue head;
    recordOperationAtLine("if", -1, kw.keywordLine, &cond, head);
    r.code = head.code;
    r.code = join(r.code, then.code);
    then.code = nullptr;
    if (els)
    {
        recordMarker("else", r);
        r.code = join(r.code, els->code);
        els->code = nullptr;
    }
    recordMarker("end", r);
    recordEndOfStatement(nullptr, r);
}

void
blockWhile(ParseValue &kw, ParseValue &cond, ParseValue &body, ParseValue &r, bool isDo)
{
    resetParseValue(r);
    recordMarker("bwhile", r, isDo ? -1 : kw.keywordLine);
    if (isDo)
    {
        r.code = join(r.code, body.code);
        body.code = nullptr;
    }
    ParseValue test;
    recordOperationAtLine("while", -1, isDo ? -1 : kw.keywordLine, &cond, test);
    r.code = join(r.code, test.code);
    if (!isDo)
    {
        r.code = join(r.code, body.code);
        body.code = nullptr;
    }
    recordMarker("end", r);
    recordEndOfStatement(nullptr, r);
}

void
blockLoop(const char *before, const char *op, int line, ParseValue &args,
          ParseValue &body, ParseValue *els, int ends, ParseValue &r, bool beforeFirst)
{
    resetParseValue(r);
    if (before && beforeFirst)
        recordMarker(before, r, line);
    r.code = join(r.code, args.code);
    args.code = nullptr;
    if (before && !beforeFirst)
        recordArgsStatement(before, r, (ZCC_ArgList *)args.values, line);
    recordArgsStatement(op, r, (ZCC_ArgList *)args.values, line);
    freeArgList(args.values);
    r.name = nullptr;
    r.code = join(r.code, body.code);
    body.code = nullptr;
    if (els)
    {
        recordMarker("else", r);
        r.code = join(r.code, els->code);
        els->code = nullptr;
    }
    for (int i = 0; i < ends; ++i)
        recordMarker("end", r);
    recordEndOfStatement(nullptr, r);
}

void
finishShader(ParseValue &definition)
{
    zccFinishFunctions();
    zccCloseHelpBlock(theFunction);
    ZCC_StatementList *code = nullptr;
    if (theFunction)
    {
        zccSetFunctionBody(theFunction, definition.code);
        definition.code = nullptr;
        code = new ZCC_StatementList;
        zccExpandShader(theFunction, code);
        theFunction = nullptr;
    }
    const int unused = zccReportUnusedVariables();
    if (unused > 0)
    {
        std::string t = unused == 1 ? "is 1 unused variable"
                                    : "are " + std::to_string(unused) + " unused variables";
        reportMessage(3002, -1, -1, 0, t.c_str());
    }
    ZCC_StatementList *list = nullptr;
    std::string nameLine = std::string("_name   ") + zccShaderName() + "\n";
    zccAppendBareStatement(list, nameLine.c_str());
    char *decl = zccDeclarationText();
    zccAppendBareStatement(list, decl ? decl : "");
    free(decl);
    list = join(list, code);
    zccAppendBareStatement(list, "_code_end\n\n");
    int errors, warnings;
    zccGetMessageCounts(errors, warnings);
    if (errors > 0 || warnings > 0)
    {
        std::string t = std::to_string(errors) + " error" + (errors == 1 ? "" : "s")
                        + " and " + std::to_string(warnings) + " warning"
                        + (warnings == 1 ? "" : "s");
        reportMessage(3003, -1, -1, 0, t.c_str());
    }
    if (errors == 0)
        zccWriteOutputs(list);
    else
        reportMessage(3007, -1, -1, 0, "");
    deleteStatements(list);
    delete list;
}
}

void
zccParserReset()
{
    theFunction = nullptr;
    theDeclarators.clear();
    theParmType = -1;
    theParmKind = 1;
}
%}

%code requires {
#include "ZCC_ParseValue.h"
}
%define api.value.type {ParseValue}

%token IF ELSE FOR WHILE DO BREAK CONTINUE RETURN NLIGHT PTLOOP GATHER
%token INT FLOAT STRING BSDF VOID VECTOR POINT MATRIX3 MATRIX4 EXPORT CONST
%token IDENTIFIER INTEGER CONSTANT STRING_LITERAL
%token INC_OP DEC_OP LE_OP GE_OP EQ_OP NE_OP AND_OP OR_OP
%token MUL_ASSIGN DIV_ASSIGN MOD_ASSIGN ADD_ASSIGN SUB_ASSIGN AND_ASSIGN
%token XOR_ASSIGN OR_ASSIGN

// statements of values that error recovery throws away
%destructor { discardCode($$.code); }
    nc_primary_expr lhs_postfix_expr nc_postfix_expr postfix_expr const_postfix_expr const_primary_expr const_unary_expr lhs_unary_expr nc_unary_expr unary_expr const_cast_expr nc_cast_expr cast_expr multiplicative_expr additive_expr shift_expr relational_expr equality_expr and_expr exclusive_or_expr inclusive_or_expr logical_and_expr logical_or_expr conditional_expr lhs_assignment_expr rhs_assignment_expr assignment_expr expr lhs_expr argument_expr_list signature constant_expr declaration init_declarator_list init_declarator return_statement statement compound_statement declaration_list statement_list expression_statement selection_statement iteration_statement for_start for_statement for_ender jump_statement shader_definition shader_body

%expect 3
%start zsrc_file

%%

type_specifier
    : INT       { resetParseValue($$); $$.type = ZCC_TYPE_INT; }
    | FLOAT     { resetParseValue($$); $$.type = ZCC_TYPE_FLOAT; }
    | MATRIX3   { resetParseValue($$); $$.type = ZCC_TYPE_MATRIX3; }
    | MATRIX4   { resetParseValue($$); $$.type = ZCC_TYPE_MATRIX; }
    | POINT     { resetParseValue($$); $$.type = ZCC_TYPE_VECTOR4; }
    | STRING    { resetParseValue($$); $$.type = ZCC_TYPE_STRING; }
    | VECTOR    { resetParseValue($$); $$.type = ZCC_TYPE_VECTOR; }
    | BSDF      { resetParseValue($$); $$.type = ZCC_TYPE_BSDF; }
    ;
storage_specifier
    : EXPORT    { $$.computed = 3; }
    ;
constant
    : CONSTANT  { double d = $1.dval; resetParseValue($$); $$.dval = d; $$.type = ZCC_TYPE_FLOAT; $$.computed = 0; }
    | INTEGER   { double d = $1.ival; resetParseValue($$); $$.dval = d; $$.type = ZCC_TYPE_INT; $$.computed = 0; }
    ;
identifier
    : IDENTIFIER
        { char *n = $1.name; resetParseValue($$); $$.name = n; }
    ;
const_primary_expr
    : array
        { const Literal *l = (const Literal *)$1.values; ZCC_ValueHolder v;
          if (l) v.setDoubles(l->v, l->count);
          const char *n = zccConstantName(nullptr, $1.type, v);
          $$ = $1; $$.computed = 1; $$.name = n ? parseString(n) : nullptr; }
    | STRING_LITERAL
        { ZCC_ValueHolder v; v.setString($1.name ? $1.name : "");
          const char *n = zccConstantName(nullptr, ZCC_TYPE_STRING, v);
          resetParseValue($$); $$.type = ZCC_TYPE_STRING; $$.computed = 0;
          $$.name = n ? parseString(n) : nullptr; }
    ;
nc_primary_expr
    : identifier
    | constant          { $$ = $1; nameLiteral($$); }
    | '(' expr ')'      { $$ = $2; }
    ;
lhs_postfix_expr
    : type_specifier '(' postfix_expr signature ')'     { call($3, $4, $1.type, $$); }
    | postfix_expr signature                            { call($1, $2, -1, $$); }
    | postfix_expr INC_OP                               { increment(1.0, $1, $$, true); }
    | postfix_expr DEC_OP                               { increment(-1.0, $1, $$, true); }
    ;
nc_postfix_expr
    : nc_primary_expr
    | lhs_postfix_expr
    | postfix_expr '.' identifier                       { componentRead($1, $3.name, $$); }
    | postfix_expr '[' expr ']'
        { Pos p = here(); reportMessage(1040, p.file, p.line, p.column, "Arrays are");
          discardCode($1.code); discardCode($3.code); setError($$); }
    ;
const_postfix_expr
    : const_primary_expr
    ;
postfix_expr
    : const_postfix_expr
    | nc_postfix_expr
    ;
const_unary_expr
    : const_postfix_expr
    ;
lhs_unary_expr
    : lhs_postfix_expr
    | INC_OP unary_expr     { increment(1.0, $2, $$, false); }
    | DEC_OP unary_expr     { increment(-1.0, $2, $$, false); }
    ;
nc_unary_expr
    : nc_postfix_expr
    | INC_OP unary_expr     { increment(1.0, $2, $$, false); }
    | DEC_OP unary_expr     { increment(-1.0, $2, $$, false); }
    | '+' cast_expr         { $$ = $2; }
    | '-' nc_cast_expr
        { if (isNumberLiteral($2)) { $$ = $2; $$.dval = -$2.dval; nameLiteral($$); }
          else recordOperation("neg", -1, &$2, nullptr, nullptr, $$); }
    | '~' cast_expr         { recordOperation("bnot", -1, &$2, nullptr, nullptr, $$); }
    | '!' cast_expr         { recordOperation("not", -1, &$2, nullptr, nullptr, $$); }
    ;
unary_expr
    : const_unary_expr
    | nc_unary_expr
    ;
const_cast_expr
    : const_unary_expr
    ;
nc_cast_expr
    : nc_unary_expr
    | '(' type_specifier ')' cast_expr  { recordOperation("set", $2.type, &$4, nullptr, nullptr, $$); }
    ;
cast_expr
    : const_cast_expr
    | nc_cast_expr
    ;
multiplicative_expr
    : cast_expr
    | multiplicative_expr '*' cast_expr { binary('*', "mul", -1, $1, $3, $$); }
    | multiplicative_expr '/' cast_expr
        { binary('/', "div", $1.computed == 0 ? $1.type : -1, $1, $3, $$); }
    | multiplicative_expr '%' cast_expr { binary('%', "mod", -1, $1, $3, $$); }
    ;
additive_expr
    : multiplicative_expr
    | additive_expr '+' multiplicative_expr { binary('+', "add", -1, $1, $3, $$); }
    | additive_expr '-' multiplicative_expr { binary('-', "sub", -1, $1, $3, $$); }
    ;
shift_expr
    : additive_expr
    ;
relational_expr
    : shift_expr
    | relational_expr '<' shift_expr    { binary(0, "lt", -1, $1, $3, $$); }
    | relational_expr '>' shift_expr    { binary(0, "gt", -1, $1, $3, $$); }
    | relational_expr LE_OP shift_expr  { binary(0, "le", -1, $1, $3, $$); }
    | relational_expr GE_OP shift_expr  { binary(0, "ge", -1, $1, $3, $$); }
    ;
equality_expr
    : relational_expr
    | equality_expr EQ_OP relational_expr   { binary(0, "eq", -1, $1, $3, $$); }
    | equality_expr NE_OP relational_expr   { binary(0, "ne", -1, $1, $3, $$); }
    ;
and_expr
    : equality_expr
    | and_expr '&' equality_expr    { binary(0, "band", -1, $1, $3, $$); }
    ;
exclusive_or_expr
    : and_expr
    | exclusive_or_expr '^' and_expr    { binary(0, "bxor", -1, $1, $3, $$); }
    ;
inclusive_or_expr
    : exclusive_or_expr
    | inclusive_or_expr '|' exclusive_or_expr   { binary(0, "bor", -1, $1, $3, $$); }
    ;
logical_and_expr
    : inclusive_or_expr
    | logical_and_expr AND_OP inclusive_or_expr { binary(0, "and", -1, $1, $3, $$); }
    ;
logical_or_expr
    : logical_and_expr
    | logical_or_expr OR_OP logical_and_expr    { binary(0, "or", -1, $1, $3, $$); }
    ;
conditional_expr
    : logical_or_expr
    | logical_or_expr '?' logical_or_expr ':' conditional_expr  { conditional($1, $3, $5, $$); }
    ;
lhs_assignment_expr
    : nc_unary_expr '=' assignment_expr         { plainAssign($1, $3, $$); }
    | nc_unary_expr MUL_ASSIGN assignment_expr  { assign("mul=", $1, $3, $$, true); }
    | nc_unary_expr DIV_ASSIGN assignment_expr  { assign("div=", $1, $3, $$, true); }
    | nc_unary_expr MOD_ASSIGN assignment_expr  { assignThree("mod", $1, $3, $$, true); }
    | nc_unary_expr ADD_ASSIGN assignment_expr  { assign("add=", $1, $3, $$, true); }
    | nc_unary_expr SUB_ASSIGN assignment_expr  { assign("sub=", $1, $3, $$, true); }
    | nc_unary_expr AND_ASSIGN assignment_expr  { assignThree("band", $1, $3, $$, false); }
    | nc_unary_expr XOR_ASSIGN assignment_expr  { assignThree("bxor", $1, $3, $$, false); }
    | nc_unary_expr OR_ASSIGN assignment_expr   { assignThree("bor", $1, $3, $$, false); }
    ;
rhs_assignment_expr
    : conditional_expr
    ;
assignment_expr
    : rhs_assignment_expr
    | lhs_assignment_expr
    ;
expr
    : assignment_expr
    | expr ',' assignment_expr  { $$ = $1; $$.code = join($1.code, $3.code); }
    ;
lhs_expr
    : lhs_assignment_expr
    | lhs_unary_expr
    | lhs_expr ',' lhs_assignment_expr  { $$ = $1; $$.code = join($1.code, $3.code); }
    ;
argument_expr_list
    : assignment_expr                           { argument($$, $1, true); }
    | argument_expr_list ',' assignment_expr    { $$ = $1; argument($$, $3, false); }
    ;
signature
    : '(' ')'                       { resetParseValue($$); $$.values = newArgList(); }
    | '(' argument_expr_list ')'    { $$ = $2; }
    ;
constant_expr
    : conditional_expr
    ;
declaration
    : declaration_specifiers ';'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "Nameless declaration is");
          resetParseValue($$); recordEndOfStatement(nullptr, $$); }
    | init_declarator_list ';'      { $$ = $1; recordEndOfStatement(nullptr, $$); }
    ;
declaration_specifiers
    : type_specifier                            { $$.computed = 1; }
    | VOID
        { Pos p = here(); reportMessage(1037, p.file, p.line, p.column, "");
          resetParseValue($$); YYERROR; }
    | type_specifier declaration_specifiers
        { Pos p = here();
          reportMessage(1039, p.file, p.line, p.column, "multiple type declaration is");
          $$ = $2; }
    | storage_specifier type_specifier          { $$.type = $2.type; $$.computed = 3; }
    | storage_specifier VOID
        { Pos p = here(); reportMessage(1037, p.file, p.line, p.column, "");
          resetParseValue($$); YYERROR; }
    ;
init_declarator_list
    : declaration_specifiers init_declarator
        { theDeclType = $1.type; theDeclStorage = $1.computed;
          resetParseValue($$); $$.type = $1.type; $$.computed = $1.computed;
          declareOne($$, $2); }
    | init_declarator_list ',' init_declarator
        { $$ = $1; theDeclType = $1.type; theDeclStorage = $1.computed; declareOne($$, $3); }
    ;
init_declarator
    : declarator
    | declarator '=' assignment_expr
        { if (isError($3) || !$3.name || !$1.name) $$ = $1;
          else { $$ = $3; $$.name = parseString((std::string($1.name) + "#" + $3.name).c_str()); } }
    ;
declarator
    : identifier
    | '(' declarator ')'                        { $$ = $2; }
    | declarator '[' ']'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "array declaration is"); }
    | declarator '[' constant_expr ']'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "array declaration is");
          discardCode($3.code); }
    | declarator '(' ')'
        { Pos p = here();
          reportMessage(1039, p.file, p.line, p.column,
                        "function declaration within a ZEL shader is"); }
    | declarator '(' function_parameter_list ')'
        { Pos p = here(); freeArgList($3.values);
          reportMessage(1039, p.file, p.line, p.column,
                        "function declaration within a ZEL shader is"); }
    ;
return_statement
    : RETURN argument_expr_list ';'
        { resetParseValue($$); $$.code = $2.code;
          recordArgsStatement("returninline", $$, (ZCC_ArgList *)$2.values, -1);
          freeArgList($2.values); recordEndOfStatement(nullptr, $$); }
    | RETURN ';'
        { resetParseValue($$); recordArgsStatement("returninline", $$, nullptr, -1);
          recordEndOfStatement(nullptr, $$); }
    | RETURN error ';'
        { resetParseValue($$); recordArgsStatement("returninline", $$, nullptr, -1);
          recordEndOfStatement(nullptr, $$); }
    ;
functions
    : function
    | functions function
    ;
function
    : forward_declaration ';'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "forward declaration is");
          theFunction = nullptr; }
    | forward_declaration compound_statement
        { zccSetFunctionBody(theFunction, $2.code); $2.code = nullptr;
          zccCloseHelpBlock(theFunction); theFunction = nullptr; }
    | forward_declaration compound_statement ';'
        { zccSetFunctionBody(theFunction, $2.code); $2.code = nullptr;
          zccCloseHelpBlock(theFunction); theFunction = nullptr; }
    ;
forward_declaration
    : fd1 fd2
        {
            Pos p = here();
            zccDefineFunction($1.type, $1.name, (ZCC_ArgList *)$2.values, p.file,
                              p.line, p.column, 1);
            theFunction = $1.name;
            $$ = $1;
        }
    ;
fd1
    : type_specifier identifier '('     { $$ = $2; $$.type = $1.type; theFunction = $2.name; }
    | VOID identifier '('               { $$ = $2; $$.type = ZCC_TYPE_VOID; theFunction = $2.name; }
    ;
fd2
    : ')'                               { $$.values = newArgList(); }
    | error ')'                         { $$.values = newArgList(); }
    | function_parameter_list ';' ')'
    | function_parameter_list ')'
    ;
statement
    : compound_statement
    | declaration
    | expression_statement
    | selection_statement
    | iteration_statement
    | jump_statement
    | return_statement
    ;
compound_statement
    : '{' '}'                   { resetParseValue($$); }
    | '{' error '}'             { resetParseValue($$); }
    | '{' statement_list '}'    { $$ = $2; }
    ;
declaration_list
    : declaration
    | declaration_list declaration  { $$ = $1; $$.code = join($1.code, $2.code); }
    ;
statement_list
    : statement
    | statement_list statement      { $$ = $1; $$.code = join($1.code, $2.code); }
    ;
expression_statement
    : ';'           { resetParseValue($$); recordEndOfStatement(nullptr, $$); }
    | lhs_expr ';'
        { const char *n = $1.name; $$ = $1; recordEndOfStatement(n, $$); }
    | error ';'     { resetParseValue($$); recordEndOfStatement(nullptr, $$); }
    ;
if_keyword          : IF        { resetParseValue($$); $$.keywordLine = sourceLine; } ;
else_keyword        : ELSE      { resetParseValue($$); $$.keywordLine = sourceLine; } ;
while_keyword       : WHILE     { resetParseValue($$); $$.keywordLine = sourceLine; } ;
illuminance_keyword : NLIGHT    { resetParseValue($$); $$.keywordLine = sourceLine; } ;
gather_keyword      : GATHER    { resetParseValue($$); $$.keywordLine = sourceLine; } ;
forpoints_keyword   : PTLOOP    { resetParseValue($$); $$.keywordLine = sourceLine; } ;
selection_statement
    : if_keyword '(' expr ')' statement                         { blockIf($1, $3, $5, nullptr, $$); }
    | if_keyword '(' expr ')' statement else_keyword statement  { blockIf($1, $3, $5, &$7, $$); }
    ;
iteration_statement
    : while_keyword '(' expr ')' statement      { blockWhile($1, $3, $5, $$, false); }
    | gather_keyword '(' argument_expr_list ')' statement
        { blockLoop(nullptr, "gatherloop", $1.keywordLine, $3, $5, nullptr, 2, $$, false); }
    | gather_keyword '(' argument_expr_list ')' statement else_keyword statement
        { blockLoop(nullptr, "gatherloop", $1.keywordLine, $3, $5, &$7, 2, $$, false); }
    | illuminance_keyword '(' argument_expr_list ')' statement
        { blockLoop("blight", "nlight", $1.keywordLine, $3, $5, nullptr, 1, $$, false); }
    | forpoints_keyword '(' argument_expr_list ')' statement
        { blockLoop("bpointloop", "pointloop", $1.keywordLine, $3, $5, nullptr, 1, $$, true); }
    | DO statement while_keyword '(' expr ')' ';'
        { blockWhile($3, $5, $2, $$, true); }
    | for_statement for_ender statement
        { $$ = $1; $$.code = join($1.code, $3.code); $$.code = join($$.code, $2.code);
          recordMarker("end", $$); recordEndOfStatement(nullptr, $$); }
    ;
for_start
    : FOR '(' expression_statement
        { $$ = $3; recordMarker("bwhile", $$); }
    ;
for_statement
    : for_start expr ';'
        { $$ = $1; ParseValue t; recordOperation("while", -1, &$2, nullptr, nullptr, t);
          $$.code = join($$.code, t.code); recordEndOfStatement(nullptr, $$); }
    | for_start ';'
        { $$ = $1; ParseValue one; resetParseValue(one); one.name = (char *)numberName(ZCC_TYPE_INT, 1.0);
          ParseValue t; recordOperation("while", -1, &one, nullptr, nullptr, t);
          $$.code = join($$.code, t.code); }
    ;
for_ender
    : ')'       { resetParseValue($$); }
    | expr ')'  { $$ = $1; recordEndOfStatement(nullptr, $$); }
    ;
jump_statement
    : BREAK ';'
        { resetParseValue($$); recordArgsStatement("break", $$, nullptr, -1);
          recordEndOfStatement(nullptr, $$); }
    ;
zsrc_file
    : shader_head shader_definition     { finishShader($2); }
    ;
shader_head
    : zel_context
    | functions zel_context
    ;
zel_context
    : identifier                        { zccSetContext($1.name); }
    ;
shader_definition
    : shader_declaration shader_body    { $$ = $2; }
    ;
shader_body
    : compound_statement
    | declaration_list compound_statement
        { Pos p = here();
          reportMessage(1039, p.file, p.line, p.column,
                        "Variable/Function declaration before shader block is");
          discardCode($1.code);
          $$ = $2; }
    ;
shader_declaration
    : shader_head_name '(' ')'
    | shader_head_name '(' shader_parameter_list ')'
    | shader_head_name '(' shader_parameter_list ';' ')'
    | shader_head_name '(' shader_parameter_list error ')'
    ;
shader_head_name
    : identifier
        {
            Pos p = here();
            theFunction = $1.name;
            if (zccDefineFunction(ZCC_TYPE_VOID, $1.name, nullptr, p.file, p.line,
                                  p.column, 0) == 4)
                YYERROR;
        }
    ;
shader_parm_type
    : type_specifier                    { theParmType = $1.type; theParmKind = 1; }
    | storage_specifier type_specifier  { theParmType = $2.type; theParmKind = 3; }
    ;
shader_parameter_list
    : shader_instance_variables_list
    | shader_parameter_list ';' shader_instance_variables_list
    | shader_parameter_list error ';' shader_instance_variables_list
    ;
shader_instance_variables_list
    : shader_parm_type shader_instance_variable
    | shader_instance_variables_list ',' shader_instance_variable
    ;
shader_instance_variable
    : identifier '=' negconst           { declareShaderParameter($1.name, $3, true); }
    | identifier '=' array              { declareShaderParameter($1.name, $3, true); }
    | identifier '=' STRING_LITERAL     { $3.type = ZCC_TYPE_STRING; declareShaderParameter($1.name, $3, true); }
    | identifier                        { declareShaderParameter($1.name, $1, false); }
    ;
array
    : vector
    | point
    | matrix3
    | matrix4
    ;
negconst
    : '-' constant                      { $$ = $2; $$.dval = -$2.dval; }
    | constant
    ;
vector
    : '{' negconst ',' negconst ',' negconst '}'
        { Literal *l = newLiteral(); pushValue(l, $2.dval); pushValue(l, $4.dval);
          pushValue(l, $6.dval); $$.values = l; $$.type = ZCC_TYPE_VECTOR; }
    ;
point
    : '{' negconst ',' negconst ',' negconst ',' negconst '}'
        { Literal *l = newLiteral(); pushValue(l, $2.dval); pushValue(l, $4.dval);
          pushValue(l, $6.dval); pushValue(l, $8.dval); $$.values = l;
          $$.type = ZCC_TYPE_VECTOR4; }
    ;
matrix3
    : '{' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst '}'
        { Literal *l = newLiteral(); pushValue(l, $2.dval); pushValue(l, $4.dval);
          pushValue(l, $6.dval); pushValue(l, $8.dval); pushValue(l, $10.dval);
          pushValue(l, $12.dval); pushValue(l, $14.dval); pushValue(l, $16.dval);
          pushValue(l, $18.dval); $$.values = l; $$.type = ZCC_TYPE_MATRIX3; }
    | '{' vector ',' vector ',' vector '}'
        { Literal *l = newLiteral(); concatLiteral(l, (Literal *)$2.values);
          concatLiteral(l, (Literal *)$4.values); concatLiteral(l, (Literal *)$6.values);
          $$.values = l; $$.type = ZCC_TYPE_MATRIX3; }
    ;
matrix4
    : '{' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst ',' negconst '}'
        { Literal *l = newLiteral();
          const ParseValue *vs[16] = {&$2, &$4, &$6, &$8, &$10, &$12, &$14, &$16,
                                      &$18, &$20, &$22, &$24, &$26, &$28, &$30, &$32};
          for (const ParseValue *v : vs) pushValue(l, v->dval);
          $$.values = l; $$.type = ZCC_TYPE_MATRIX; }
    | '{' point ',' point ',' point ',' point '}'
        { Literal *l = newLiteral(); concatLiteral(l, (Literal *)$2.values);
          concatLiteral(l, (Literal *)$4.values); concatLiteral(l, (Literal *)$6.values);
          concatLiteral(l, (Literal *)$8.values); $$.values = l; $$.type = ZCC_TYPE_MATRIX; }
    ;
function_parameter_list
    : function_variables_list
    | function_parameter_list ';' function_variables_list
        { ZCC_ArgList *a = (ZCC_ArgList *)$1.values, *b = (ZCC_ArgList *)$3.values;
          for (int i = 0; a && b && i < b->count; ++i) a->append(b->names[i], b->types[i]);
          freeArgList(b); $$ = $1; }
    | function_parameter_list error ';' function_variables_list
        { ZCC_ArgList *a = (ZCC_ArgList *)$1.values, *b = (ZCC_ArgList *)$4.values;
          for (int i = 0; a && b && i < b->count; ++i) a->append(b->names[i], b->types[i]);
          freeArgList(b); $$ = $1; }
    ;
function_variables_list
    : type_specifier identifier
        { ZCC_ArgList *a = newArgList(); if (a) a->append($2.name, $1.type);
          $$.values = a; $$.type = $1.type; }
    | storage_specifier type_specifier identifier
        { ZCC_ArgList *a = newArgList(); if (a) a->append($3.name, $2.type);
          $$.values = a; $$.type = $2.type; }
    | function_variables_list ',' identifier
        { ZCC_ArgList *a = (ZCC_ArgList *)$1.values; if (a) a->append($3.name, $1.type);
          $$ = $1; }
    ;
%%

void
yyerror(const char *)
{
    Pos p = here();
    reportMessage(1000, p.file, p.line, p.column, "");
}
