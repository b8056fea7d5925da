%{
// The grammar of the shading language: function definitions, the context
// name and one shader definition.
#include "ZCC_Front.h"
#include "ZCC_GrammarActions.h"
#include "ZCC_Messages.h"
#include "ZCC_ParseValue.h"
#include "ZCC_Source.h"
#include "ZCC_Types.h"
#include "ZCC_Instruction.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 200

int yylex();
void yyerror(const char *text);

using namespace ZCC_Grammar;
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
        { if (isError($3) || !$3.name || !$1.name) { discardCode($3.code); $$ = $1; }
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
