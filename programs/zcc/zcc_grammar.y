%{
// The grammar of the shading language: function definitions, the context
// name and one shader definition.
#include "ZCC_Front.h"
#include "ZCC_Messages.h"
#include "ZCC_ParseValue.h"
#include "ZCC_Source.h"
#include "ZCC_Types.h"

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

void
declareLocals(int type, int storage)
{
    Pos p = here();
    if (theFunction)
        for (const std::string &n : theDeclarators)
            zccDeclareLocal(theFunction, n.c_str(), type, storage, p.file, p.line,
                            p.column);
    theDeclarators.clear();
}

void
finishShader()
{
    zccFinishFunctions();
    const int unused = zccReportUnusedVariables();
    if (unused > 0)
    {
        std::string t = unused == 1 ? "is 1 unused variable"
                                    : "are " + std::to_string(unused) + " unused variables";
        reportMessage(3002, -1, -1, 0, t.c_str());
    }
    ZCC_StatementList *list = nullptr;
    char *decl = zccDeclarationText();
    zccAppendBareStatement(list, decl ? decl : "");
    free(decl);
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

%expect 3
%start zsrc_file

%%

type_specifier
    : INT       { $$.type = ZCC_TYPE_INT; }
    | FLOAT     { $$.type = ZCC_TYPE_FLOAT; }
    | MATRIX3   { $$.type = ZCC_TYPE_MATRIX3; }
    | MATRIX4   { $$.type = ZCC_TYPE_MATRIX; }
    | POINT     { $$.type = ZCC_TYPE_VECTOR4; }
    | STRING    { $$.type = ZCC_TYPE_STRING; }
    | VECTOR    { $$.type = ZCC_TYPE_VECTOR; }
    | BSDF      { $$.type = ZCC_TYPE_BSDF; }
    ;
storage_specifier
    : EXPORT    { $$.computed = 3; }
    ;
constant
    : CONSTANT  { $$.type = ZCC_TYPE_FLOAT; $$.computed = 0; }
    | INTEGER   { $$.type = ZCC_TYPE_INT; $$.dval = $1.ival; $$.computed = 0; }
    ;
identifier
    : IDENTIFIER
    ;
const_primary_expr
    : array
    | STRING_LITERAL    { $$.type = ZCC_TYPE_STRING; }
    ;
nc_primary_expr
    : identifier
    | constant
    | '(' expr ')'      { $$ = $2; }
    ;
lhs_postfix_expr
    : type_specifier '(' postfix_expr signature ')'
    | postfix_expr signature
    | postfix_expr INC_OP
    | postfix_expr DEC_OP
    ;
nc_postfix_expr
    : nc_primary_expr
    | lhs_postfix_expr
    | postfix_expr '.' identifier
    | postfix_expr '[' expr ']'
        { Pos p = here(); reportMessage(1040, p.file, p.line, p.column, "Arrays are"); }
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
    | INC_OP unary_expr
    | DEC_OP unary_expr
    ;
nc_unary_expr
    : nc_postfix_expr
    | INC_OP unary_expr
    | DEC_OP unary_expr
    | '+' cast_expr
    | '-' nc_cast_expr
    | '~' cast_expr
    | '!' cast_expr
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
    | '(' type_specifier ')' cast_expr
    ;
cast_expr
    : const_cast_expr
    | nc_cast_expr
    ;
multiplicative_expr
    : cast_expr
    | multiplicative_expr '*' cast_expr
    | multiplicative_expr '/' cast_expr
    | multiplicative_expr '%' cast_expr
    ;
additive_expr
    : multiplicative_expr
    | additive_expr '+' multiplicative_expr
    | additive_expr '-' multiplicative_expr
    ;
shift_expr
    : additive_expr
    ;
relational_expr
    : shift_expr
    | relational_expr '<' shift_expr
    | relational_expr '>' shift_expr
    | relational_expr LE_OP shift_expr
    | relational_expr GE_OP shift_expr
    ;
equality_expr
    : relational_expr
    | equality_expr EQ_OP relational_expr
    | equality_expr NE_OP relational_expr
    ;
and_expr
    : equality_expr
    | and_expr '&' equality_expr
    ;
exclusive_or_expr
    : and_expr
    | exclusive_or_expr '^' and_expr
    ;
inclusive_or_expr
    : exclusive_or_expr
    | inclusive_or_expr '|' exclusive_or_expr
    ;
logical_and_expr
    : inclusive_or_expr
    | logical_and_expr AND_OP inclusive_or_expr
    ;
logical_or_expr
    : logical_and_expr
    | logical_or_expr OR_OP logical_and_expr
    ;
conditional_expr
    : logical_or_expr
    | logical_or_expr '?' logical_or_expr ':' conditional_expr
    ;
lhs_assignment_expr
    : nc_unary_expr '=' assignment_expr
    | nc_unary_expr MUL_ASSIGN assignment_expr
    | nc_unary_expr DIV_ASSIGN assignment_expr
    | nc_unary_expr MOD_ASSIGN assignment_expr
    | nc_unary_expr ADD_ASSIGN assignment_expr
    | nc_unary_expr SUB_ASSIGN assignment_expr
    | nc_unary_expr AND_ASSIGN assignment_expr
    | nc_unary_expr XOR_ASSIGN assignment_expr
    | nc_unary_expr OR_ASSIGN assignment_expr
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
    | expr ',' assignment_expr
    ;
lhs_expr
    : lhs_assignment_expr
    | lhs_unary_expr
    | lhs_expr ',' lhs_assignment_expr
    ;
argument_expr_list
    : assignment_expr
    | argument_expr_list ',' assignment_expr
    ;
signature
    : '(' ')'
    | '(' argument_expr_list ')'
    ;
constant_expr
    : conditional_expr
    ;
declaration
    : declaration_specifiers ';'                { theDeclarators.clear(); }
    | init_declarator_list ';'                  { declareLocals($1.type, $1.computed); }
    ;
declaration_specifiers
    : type_specifier                            { $$.computed = 1; }
    | VOID
        { Pos p = here(); reportMessage(1037, p.file, p.line, p.column, "");
          theDeclarators.clear(); YYERROR; }
    | type_specifier declaration_specifiers     { $$.computed = 1; }
    | storage_specifier type_specifier          { $$.type = $2.type; $$.computed = 3; }
    | storage_specifier VOID
        { Pos p = here(); reportMessage(1037, p.file, p.line, p.column, "");
          theDeclarators.clear(); YYERROR; }
    ;
init_declarator_list
    : declaration_specifiers init_declarator
        { theDeclarators.clear(); theDeclarators.push_back($2.name ? $2.name : ""); }
    | init_declarator_list ',' init_declarator  { theDeclarators.push_back($3.name ? $3.name : ""); }
    ;
init_declarator
    : declarator
    | declarator '=' assignment_expr
    ;
declarator
    : identifier
    | '(' declarator ')'                        { $$ = $2; }
    | declarator '[' ']'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "array declaration is"); }
    | declarator '[' constant_expr ']'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "array declaration is"); }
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
    | RETURN ';'
    | RETURN error ';'
    ;
functions
    : function
    | functions function
    ;
function
    : forward_declaration ';'
        { Pos p = here(); reportMessage(1039, p.file, p.line, p.column, "forward declaration is");
          theFunction = nullptr; }
    | forward_declaration compound_statement        { theFunction = nullptr; }
    | forward_declaration compound_statement ';'    { theFunction = nullptr; }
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
    : type_specifier identifier '('     { $$ = $2; $$.type = $1.type; }
    | VOID identifier '('               { $$ = $2; $$.type = ZCC_TYPE_VOID; }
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
    : '{' '}'
    | '{' error '}'
    | '{' statement_list '}'
    ;
declaration_list
    : declaration
    | declaration_list declaration
    ;
statement_list
    : statement
    | statement_list statement
    ;
expression_statement
    : ';'
    | lhs_expr ';'
    | error ';'
    ;
if_keyword          : IF ;
else_keyword        : ELSE ;
while_keyword       : WHILE ;
illuminance_keyword : NLIGHT ;
gather_keyword      : GATHER ;
forpoints_keyword   : PTLOOP ;
selection_statement
    : if_keyword '(' expr ')' statement
    | if_keyword '(' expr ')' statement else_keyword statement
    ;
iteration_statement
    : while_keyword '(' expr ')' statement
    | gather_keyword '(' argument_expr_list ')' statement
    | gather_keyword '(' argument_expr_list ')' statement else_keyword statement
    | illuminance_keyword '(' argument_expr_list ')' statement
    | forpoints_keyword '(' argument_expr_list ')' statement
    | DO statement while_keyword '(' expr ')' ';'
    | for_statement for_ender statement
    ;
for_start
    : FOR '(' expression_statement
    ;
for_statement
    : for_start expr ';'
    | for_start ';'
    ;
for_ender
    : ')'
    | expr ')'
    ;
jump_statement
    : BREAK ';'
    ;
zsrc_file
    : shader_head shader_definition     { finishShader(); }
    ;
shader_head
    : zel_context
    | functions zel_context
    ;
zel_context
    : identifier                        { zccSetContext($1.name); }
    ;
shader_definition
    : shader_declaration shader_body
    ;
shader_body
    : compound_statement
    | declaration_list compound_statement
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
