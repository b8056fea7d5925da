/*
 * Turns what the parser recognizes into lists of recorded statements. A ParseValue carries an
 * operand's name, type and literal value together with the statements that compute it; an
 * operation joins the lists of its operands, appends its own statement and hands on the result
 * name. Since lists move from value to value, a pointer is cleared once its list has been passed
 * on, and failures free the lists and leave a value named "ERROR". The function being parsed, the
 * parameter group and the declaration type are namespace variables shared by the actions.
 * finishShader ends the run by expanding the shader and writing the result.
 */
#include "ZCC_GrammarActions.h"

#include "ZCC_Front.h"
#include "ZCC_Messages.h"
#include "ZCC_Source.h"
#include "ZCC_Types.h"
#include "ZCC_Instruction.h"
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZCC_Grammar
{
// The function whose body is being parsed (the shader's once its head is
// read).
const char *theFunction = nullptr;
// Names of the declarator list being parsed.
std::vector<std::string> theDeclarators;


// Reads the source globals at the moment of the call, which is why the helpers below can move a
// statement to another line by changing sourceLine for a while.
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

// The pointer must come from newArgList, since the cast is unchecked and ParseValue::values can
// hold a Literal as well. The contents are cleared, but the list object itself is not deleted
// here.
void
freeArgList(void *values)
{
    if (values)
        ((ZCC_ArgList *)values)->clear(true);
}


Literal *
newLiteral()
{
    return (Literal *)parseAlloc(sizeof(Literal));
}

void
pushValue(Literal *l, double d)
{
    // 16 is the largest count that literalType knows, a full matrix; numbers past it are dropped
    // without a message.
    if (l && l->count < 16)
        l->v[l->count++] = d;
}

void
concatLiteral(Literal *dst, const Literal *src)
{
    for (int i = 0; src && i < src->count; ++i)
        pushValue(dst, src->v[i]);
}

// The count alone decides the type: 3 numbers make a vector, 9 a matrix3, and a count such as 5 is
// undefined.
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
// Handed to zccDeclareParameter as the kind; zccParserReset also puts it back to 1.
int theParmKind = 1;

// Fits the default value to the type of the current group and then declares the parameter. Strings
// go to string parameters alone, a single number is spread over the type, and a list must match by
// its count, apart from the step from vector to vector4. A missing or unfit default is reported
// and nothing is declared.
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
        // A size of 0 marks a type that holds no numbers, so a numeric default cannot fit it.
        if (n == 0)
        {
            reportMessage(1018, p.file, p.line, p.column, typeName(init.type));
            return;
        }
        double d[16] = {0};
        // For matrices the number goes on the diagonal: steps of 4 hit 0, 4 and 8 in a matrix3,
        // steps of 5 hit 0, 5, 10 and 15 in a matrix. Other types repeat it, so 2 for a vector
        // becomes 2, 2, 2.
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
            // Three numbers for a vector4 get 1 as the fourth, so 1, 2, 3 is stored as 1, 2, 3, 1.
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
    // Nothing to add leaves the first list as it is. Otherwise the second list goes into the
    // result, and the caller must not use or free it on its own afterwards.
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
    // Clears the caller's pointer too, so that discarding the same value again does nothing.
    list = nullptr;
}

// The reset does not free statements, so a caller that still owns v.code must discard it before
// coming here.
void
setError(ParseValue &v)
{
    resetParseValue(v);
    v.name = parseString("ERROR");
    v.type = ZCC_TYPE_ERROR;
}

// The name is what marks a failure; the type is not looked at. A null name is a separate case that
// callers check themselves.
bool
isError(const ParseValue &v)
{
    return v.name && !strcmp(v.name, "ERROR");
}

// The type of an operand: the function's own declaration, else any symbol.
int
operandType(const char *name, bool keepUndef)
{
    // The function's own names win over other symbols of the same name. An unknown name becomes
    // void, which lets the operation through, unless the caller asks to see the -1.
    int t = zccParameterType(theFunction, name);
    if (t == -1)
        t = zccVariableType(name);
    if (!keepUndef && t == -1)
        t = ZCC_TYPE_VOID;
    return t;
}

// Owns ref and frees it after copying it into parser memory. A null ref means the recording
// failed: message 6 is given, and all statements gathered in v are dropped with it. The type is
// left void because operandType looks it up by name when it is needed.
void
takeResultName(char *ref, ParseValue *v)
{
    if (!ref)
    {
        Pos p = here();
        reportMessage(6, p.file, p.line, p.column, theFunction ? theFunction : "");
        if (v)
        {
            discardCode(v->code);
            setError(*v);
        }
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
    // Type numbers run from 0 to 8; anything else is passed on as -1, no expected type.
    if (expected < 0 || expected > 8)
        expected = -1;
    // The statement is appended to r.code, so r must hold a valid list or null beforehand; its
    // name and type are replaced.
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
        // An operand already marked as an error was reported earlier, so just a missing name gives
        // a message, numbered 8, 9 or 10 by its position.
        if (!ops[i]->name || isError(*ops[i]))
        {
            if (!ops[i]->name)
            {
                Pos p = here();
                reportMessage(8 + i, p.file, p.line, p.column, op);
            }
            args.clear(true);
            discardCode(list);
            // Operands before i have moved their statements into list, freed above; those from i
            // on still own theirs.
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
    // The operands have been read and their lists moved by now, so r may be the same object as one
    // of them.
    resetParseValue(r);
    r.code = list;
    record(op, args, expected, r);
    args.clear(true);
    // Pending postfix changes go in after the operation that used the old value: in a++ + b the
    // sum is recorded first, then the increment of a.
    zccFlushPostStatements(&r.code);
}

// Lends the statement another line for its position, because a block is recorded after its body
// has been read. A negative line keeps the current one.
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

// Closes a statement and flushes what is still queued, so that a lone i++ gets its increment even
// though no operation followed it.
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
recordMarker(const char *op, ParseValue &v, int line)
{
    ZCC_ArgList args;
    args.init();
    const int saved = sourceLine;
    if (line >= 0)
        sourceLine = line;
    // Recording replaces the name and type, but a marker yields no value, so those of v are put
    // back afterwards.
    char *keepName = v.name;
    int keepType = v.type;
    record(op, args, -1, v);
    v.name = keepName;
    v.type = keepType;
    sourceLine = saved;
    args.clear(true);
}

// Unlike recordMarker, this leaves the recorded result name in v. The arguments stay the caller's
// to free, which lets blockLoop use the same list for two statements.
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

// Asks the compiler for the constant that stands for the number and copies its name into parser
// memory; null if there is none.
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

// A computed field of 0 marks a value known while parsing, so dval can be trusted only in that
// case.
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
    // Division gives a float even for two ints, so 7 / 2 folds to 3.5.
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
                // True means handled, so binary does not record the operation after the error.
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

// Tries to fold two literals and records the operation otherwise; a fold character of 0 skips the
// attempt.
void
binary(char fold, const char *op, int expected, ParseValue &a, ParseValue &b,
       ParseValue &r)
{
    if (fold && foldBinary(fold, a, b, r))
        return;
    recordOperation(op, expected, &a, &b, nullptr, r);
}

// Finishes a change to one component: the new value in v is stored into the vector with "setcomp",
// and v then stands for the result of that statement. For a holder that did not come from a
// component read, nothing happens.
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
    // The new statement goes behind those that compute the value it stores.
    v.code = join(v.code, t.code);
    // Both sides forget the component, so the same store is not recorded again.
    holder.componentVector = holder.componentIndex = nullptr;
    v.componentVector = v.componentIndex = nullptr;
}

// A literal just changes its value and name, with no statement: 3 with sign +1 becomes 4.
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

// Records "add=" or "sub=" with the constant 1. The prefix form is recorded at once, the postfix
// form is queued until the surrounding operation has read the operand. Void, float and int
// operands are accepted; others give message 1020.
void
recordIncrement(const char *op, ParseValue &operand, ParseValue &r, bool postfix)
{
    Pos p = here();
    // a failed operation drops its operand's statements (r may be a copy of
    // the operand: it is reset, not freed)
    if (isError(operand) || !operand.name)
    {
        discardCode(operand.code);
        setError(r);
        return;
    }
    const int type = operandType(operand.name);
    if (type != ZCC_TYPE_VOID && type != ZCC_TYPE_FLOAT && type != ZCC_TYPE_INT)
    {
        reportMessage(1020, p.file, p.line, p.column, op[0] == 'a' ? "++" : "--");
        discardCode(operand.code);
        setError(r);
        return;
    }
    // An operand of unknown type gets an int 1, a float operand a float 1.
    const char *one = numberName(type == ZCC_TYPE_VOID ? ZCC_TYPE_INT : type, 1.0);
    ZCC_ArgList args;
    args.init();
    args.append(operand.name, type);
    args.append(one ? one : "ERROR", ZCC_TYPE_INT);
    resetParseValue(r);
    // Changing a temporary or a name starting with "^" gives message 1030, but the statement is
    // still recorded.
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
    // The holder keeps the component of the operand while r loses it, so the write-back runs from
    // the holder and r does not carry a stale target.
    ParseValue holder = r;
    holder.componentVector = operand.componentVector;
    holder.componentIndex = operand.componentIndex;
    r.componentVector = r.componentIndex = nullptr;
    recordComponentWriteBack(holder, r);
}

// Reads one component with "getcomp" and keeps the vector's name and the index in r, so that a
// later assignment can store back into the vector. Vectors and vector4 are accepted, as are names
// whose type is not known yet.
void
componentRead(ParseValue &vec, const char *comp, ParseValue &r)
{
    Pos p = here();
    // a failed read drops the vector's statements (r may be a copy of vec:
    // it is reset, not freed)
    if (isError(vec) || !vec.name)
    {
        discardCode(vec.code);
        setError(r);
        return;
    }
    const int type = operandType(vec.name, true);
    if (type != ZCC_TYPE_VECTOR4 && type != ZCC_TYPE_VECTOR && type != -1
        && type != ZCC_TYPE_VOID)
    {
        reportMessage(1011, p.file, p.line, p.column, vec.name);
        discardCode(vec.code);
        setError(r);
        return;
    }
    int index = -1;
    // Just one letter is taken: x or r is 0, y or g is 1, z or b is 2, w or a is 3. Longer names
    // leave -1 and are refused below.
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
        discardCode(vec.code);
        setError(r);
        return;
    }
    // A plain vector has indices 0 to 2, so w and a need a vector4 or an unknown type.
    if (index == 3 && type == ZCC_TYPE_VECTOR)
    {
        reportMessage(1012, p.file, p.line, p.column, vec.name);
        discardCode(vec.code);
        setError(r);
        return;
    }
    ParseValue idx;
    resetParseValue(idx);
    idx.name = (char *)numberName(ZCC_TYPE_INT, index);
    // Copied before the operation, which resets r and may thereby reset vec.
    char *vecName = parseString(vec.name);
    recordOperation("getcomp", -1, &vec, &idx, nullptr, r);
    if (!isError(r))
    {
        // Must follow recordOperation, whose reset of r would wipe the two fields.
        r.componentVector = vecName;
        r.componentIndex = idx.name;
    }
}

// Records a call after the statements of its arguments. r must be a separate object from callee
// and sig, because it is reset before their lists are read. Operator symbols and a call of the
// function to itself are refused, and the argument list is freed on all paths.
void
call(ParseValue &callee, ParseValue &sig, int expected, ParseValue &r)
{
    Pos p = here();
    ZCC_ArgList *args = (ZCC_ArgList *)sig.values;
    resetParseValue(r);
    // the statements of a callee that is an expression are never used
    discardCode(callee.code);
    r.code = sig.code;
    sig.code = nullptr;
    if (!callee.name || isError(callee))
    {
        discardCode(r.code);
        setError(r);
    }
    else if (operatorSymbol(callee.name))
    {
        reportMessage(1005, p.file, p.line, p.column, callee.name);
        discardCode(r.code);
        setError(r);
    }
    else if (theFunction && !strcmp(callee.name, theFunction))
    {
        reportMessage(1006, p.file, p.line, p.column, "");
        discardCode(r.code);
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

// The first argument creates the list. Later ones append to it, and their statements follow in the
// same order. A nameless argument is entered as "ERROR", which keeps the count of arguments right.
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

// Returns 0 for a clash, 1 for equal types and 2 when a type is not known yet. An int literal
// named with "&" is turned into a float constant beside a float, so 1 against 2.5 gives 1; an int
// variable against a float gives 0.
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

// Records c ? a : b as "if", the statements of a, "set?", "else", the statements of b, a second
// "set?", "end" and "#END_COND". r must not be one of the operands, since it is reset first.
void
conditional(ParseValue &c, ParseValue &a, ParseValue &b, ParseValue &r)
{
    resetParseValue(r);
    // a failed branch fails the whole: its statements go with the others
    if (isError(a) || isError(b) || !a.name || !b.name || unifyConditionalTypes(a, b) == 0)
    {
        // Branches of clashing types: reported, so the statement is not
        // dropped silently.
        if (a.name && b.name && !isError(a) && !isError(b))
        {
            Pos p = here();
            reportMessage(1042, p.file, p.line, p.column, "");
        }
        discardCode(c.code);
        discardCode(a.code);
        discardCode(b.code);
        setError(r);
        return;
    }
    if (c.computed == 0 && c.type == ZCC_TYPE_INT)
    {
        // a constant condition keeps one branch, and its statements only
        discardCode(c.dval != 0 ? b.code : a.code);
        r = c.dval != 0 ? a : b;
        return;
    }
    ParseValue head;
    recordOperation("if", -1, &c, nullptr, nullptr, head);
    if (isError(head))
    {
        discardCode(a.code);
        discardCode(b.code);
        setError(r);
        return;
    }
    ZCC_StatementList *list = head.code;
    list = join(list, a.code);
    // The list has moved, so the "set?" below must not join the same statements again.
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
    // The second "set?" takes the result of the first as its target operand, which ties both
    // branches to one value. The copy brings no statements along, as ta.code was cleared above.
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
    // Copied first because recording may reset l through r, and the write-back still needs the
    // component of l.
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
    // The target appears twice, as destination and as first source, but its statements may be
    // joined just once.
    twice.code = nullptr;
    recordOperation(op, -1, &l, &twice, &rv, r);
    if (writeBack && !isError(r))
        recordComponentWriteBack(holder, r);
}

// A plain store to v.x does not need the old component, so the read made by componentRead is
// dropped and "setcomp" is recorded directly. Other targets get a "set".
void
plainAssign(ParseValue &l, ParseValue &rv, ParseValue &r)
{
    if (l.componentVector && l.componentIndex && !isError(rv))
    {
        ParseValue holder = l;
        // The read is the last statement of the target's list; it must be fetched before the
        // removal, which does not return it.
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
// Goes to zccDeclareLocal as the storage of the variables declared in the list.
int theDeclStorage = 1;

// Declares one variable and, if it has an initializer, appends a "set" to the statements of the
// list. A name already known gives message 1002 and the initializer is dropped.
void
declareOne(ParseValue &list, ParseValue &decl)
{
    Pos p = here();
    // a declaration refused takes the statements of its initializer along
    if (!decl.name)
    {
        discardCode(decl.code);
        return;
    }
    std::string name = decl.name, init;
    // The declarator arrives as one string with "#" between the variable and the name of its
    // initial value: "a#b" declares a and sets it from b.
    const size_t hash = name.find('#');
    if (hash != std::string::npos)
    {
        init = name.substr(hash + 1);
        name.resize(hash);
    }
    if (zccVariableType(name.c_str()) != -1)
    {
        reportMessage(1002, p.file, p.line, p.column, name.c_str());
        discardCode(decl.code);
        return;
    }
    if (theFunction)
        zccDeclareLocal(theFunction, name.c_str(), theDeclType, theDeclStorage, p.file,
                        p.line, p.column);
    if (hash == std::string::npos)
    {
        discardCode(decl.code);
        return;
    }
    ParseValue dst;
    resetParseValue(dst);
    dst.name = parseString(name.c_str());
    // The statements of the initializer ride on the target, so they come before the "set".
    dst.code = decl.code;
    decl.code = nullptr;
    ParseValue src;
    resetParseValue(src);
    src.name = parseString(init.c_str());
    ParseValue r;
    recordOperation("set", -1, &dst, &src, nullptr, r);
    list.code = join(list.code, r.code);
}


// A constant int condition keeps one branch and frees the other without recording an "if"; a zero
// condition with no else leaves r empty. Otherwise the order is "if", then part, optional "else"
// and its part, "end", end of statement.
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
    // Uses the line of the keyword, as the parser is already past the body by now.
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

// Both loops open with "bwhile" and close with "end". For a while loop the condition and its
// "while" test come before the body, for a do loop after it, so the body runs once before the
// first test.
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

// Serves loops whose head is an argument list. The optional opening statement is either a bare
// marker in front of the argument statements or, with beforeFirst false, recorded after them with
// the same arguments. ends gives the number of "end" markers that close the loop.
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
    // Freed here because both head statements have used the list by now.
    freeArgList(args.values);
    // A loop has no value, so the name left by the head statement is removed.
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

// Completes the shader: the parsed body is given to its function, expanded into a fresh list and
// framed by the name line, the declarations and the end mark. Outputs are written if there are no
// errors; the list is freed either way.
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
        // Parsing of the function is over, so later lookups must not search its names.
        theFunction = nullptr;
    }
    const int unused = zccReportUnusedVariables();
    if (unused > 0)
    {
        std::string t = unused == 1 ? "is 1 unused variable"
                                    : "are " + std::to_string(unused) + " unused variables";
        reportMessage(3002, -1, -1, 0, t.c_str());
    }
    // Starts as null and is filled in output order: name line, declarations, expanded code,
    // "_code_end".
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
        // Builds text such as "1 error and 2 warnings", with the plural left off for a count of
        // one.
        std::string t = std::to_string(errors) + " error" + (errors == 1 ? "" : "s")
                        + " and " + std::to_string(warnings) + " warning"
                        + (warnings == 1 ? "" : "s");
        reportMessage(3003, -1, -1, 0, t.c_str());
    }
    // Warnings alone do not stop the output; one error does, and message 3007 is given instead.
    if (errors == 0)
        zccWriteOutputs(list);
    else
        reportMessage(3007, -1, -1, 0, "");
    deleteStatements(list);
    delete list;
}
}

// Puts the parser state back before another parse. A run that ended before finishShader would
// otherwise leave its function name behind, and operandType would search that function first.
void
zccParserReset()
{
    using namespace ZCC_Grammar;
    theFunction = nullptr;
    theDeclarators.clear();
    theParmType = -1;
    theParmKind = 1;
}
