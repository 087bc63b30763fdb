/* Grammar of 2.x model files with the actions that convert each construct
   into current model text in the model being read. */

%code requires {
#include "compatibility/reader.h"
}

%code {
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cnumbers.h"
#include "platform/numberfield.h"

using compatibility::ReaderContext;
using compatibility::Sem;

namespace {

int oldlex(Sem* value, ReaderContext& ctx, void* scanner)
{
    try {
        return compatibility::ScannerNext(value, scanner);
    } catch (const compatibility::ScannerFailure& failure) {
        // A token no rule accepts ends the parse, reporting the failure.
        ctx.scannerFailure = failure.what();
        value->t = 0;
        return OLDUNDEF;
    }
}

void olderror(ReaderContext& ctx, void*, const char* message)
{
    ctx.parseFailed = true;
    // The messages of the generated parser, in the words the users know.
    if (!ctx.scannerFailure.empty()) {
        ctx.Report(ctx.scannerFailure.c_str());
    } else if (std::strcmp(message, "memory exhausted") == 0) {
        ctx.Report("parser stack overflow");
    } else {
        ctx.Report("parse error");
    }
}

Sem T(int t) { return Sem{t, 0, 0}; }
Sem E() { return Sem{0, 0, 0}; }

// Joins texts and literals; the result reuses the first writable text, so a
// long list is built in place rather than copied at every line.
struct Join {
    ReaderContext& c;
    int t = 0;
    explicit Join(ReaderContext& ctx) : c(ctx) {}
    Join& operator()(Sem s)
    {
        if (t == 0 && s.t != 0) {
            t = s.t;
        } else if (s.t != 0) {
            c.W(t) += c.S(s.t);
            c.Release(s.t);
        }
        return *this;
    }
    Join& operator()(const char* literal)
    {
        if (*literal) c.W(t) += literal;
        return *this;
    }
    Join& operator()(const std::string& text)
    {
        if (!text.empty()) c.W(t) += text;
        return *this;
    }
    operator Sem() const { return T(t); }
};

bool Empty(ReaderContext& ctx, Sem s) { return ctx.S(s.t).empty(); }

int ReadInt(const std::string& text)
{
    // Saturates instead of overflowing on absurd coordinates.
    long v = platform::ParseLongC(text.c_str());
    if (v > 1000000000L) return 1000000000;
    if (v < -1000000000L) return -1000000000;
    return static_cast<int>(v);
}

// Several lines under one restriction keyword are kept apart by this mark
// until the keyword's rule turns each into a restriction of its own.
constexpr char kLineMark = '\n';

Sem Equation(ReaderContext& ctx, Sem left, Sem right, Sem comment)
{
    // The same equation twice says nothing new: a line pasted twice.
    const std::string equation = ctx.S(left.t) + " = " + ctx.S(right.t);
    if (const auto [at, fresh] = ctx.equations.try_emplace(equation, ctx.line); !fresh)
        ctx.Report(("the equation '" + equation + "' is given twice (also at line " + std::to_string(at->second) + ")")
                       .c_str());
    bool hasComment = !Empty(ctx, comment);
    return Join(ctx)("\t")(left)(" = ")(right)(";")(hasComment ? "\t" : "")(comment);
}

Sem Restriction(ReaderContext& ctx, const char* prefix, Sem lines)
{
    std::string out = prefix;
    for (char ch : ctx.S(lines.t)) {
        if (ch == kLineMark) {
            out += ";\r\n";
            out += prefix;
        } else {
            out += ch;
        }
    }
    ctx.Release(lines.t);
    return T(ctx.New(std::move(out)));
}

Sem JoinLines(ReaderContext& ctx, Sem a, Sem b)
{
    if (Empty(ctx, a)) return b;
    if (Empty(ctx, b)) return a;
    return Join(ctx)(a)(std::string(1, kLineMark))(b);
}

Sem RestrictionLine(ReaderContext& ctx, Sem s)
{
    if (Empty(ctx, s)) return E();
    return Join(ctx)(s)(";\r\n");
}

void AppendTo(ReaderContext& ctx, std::string& text, Sem s)
{
    text += ctx.S(s.t);
    ctx.Release(s.t);
}

void SubmodelLine(ReaderContext& ctx, Sem type)
{
    for (auto& d : ctx.pending) {
        ctx.model->submodels.push_back({ctx.S(type.t), std::move(d)});
    }
    ctx.pending.clear();
}

void ArgumentName(ReaderContext& ctx, const std::string& name)
{
    auto& m = *ctx.model;
    std::size_t i = m.argumentNames.size();
    m.argumentNames.emplace_back(name, i < m.argumentValues.size() ? m.argumentValues[i] : 1);
}

Sem Substitute(ReaderContext& ctx, Sem s)
{
    bool ok = true;
    std::string text = compatibility::SubstituteArgumentExpression(ctx.S(s.t), ctx.model->argumentNames, ok);
    if (!ok) {
        std::string message = "cannot evaluate '" + text + "' with the model's arguments";
        ctx.Report(message.c_str());
    }
    ctx.Release(s.t);
    return T(ctx.New(std::move(text)));
}

std::string Dim(ReaderContext& ctx, Sem list)
{
    std::string dim = "[" + ctx.S(list.t) + "]";
    ctx.Release(list.t);
    return dim;
}

void Bond(ReaderContext& ctx, int direction, int bond)
{
    ctx.connection.direction = direction;
    ctx.connection.bond = bond;
}

}  // namespace
}

%code top {
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
}

%define api.pure full
%define api.prefix {old}
%define api.value.type {compatibility::Sem}
%param {compatibility::ReaderContext& ctx} {void* scanner}

/* Declared in this order so that they are numbered from 258 as the file
   format's tables list them. */
%token TK_IDENTIFIERNAME_BEGIN TK_PORTNAME TK_INPUTNAME TK_OUTPUTNAME TK_SUBCLASSNAME
%token TK_CLASSARG TK_CONTROLVAR TK_PARAMETERNAME TK_INITCONDNAME TK_CONSTANTNAME
%token TK_TABLENAME TK_VARIABLENAME TK_INDEP_STATENAME TK_INDEP_RATENAME TK_DEP_STATENAME
%token TK_DEP_RATENAME TK_ALGLOOP_INNAME TK_ALGLOOP_OUTNAME TK_IDENTIFIERNAME_END
%token TK_OPERATOR_BEGIN TK_OR TK_AND TK_NOT TK_EQ TK_NE TK_LT TK_LE TK_GT TK_GE TK_MIN
%token TK_PLUS TK_MULT TK_DIV TK_IDIV TK_MOD TK_POW TK_IPOW TK_PRF_MIN TK_PRF_PLUS
%token TK_ARITH_PREF TK_OPERATOR_END TK_ARITHMICTYPE_BEGIN TK_REAL TK_INTEGER TK_BOOLEAN
%token TK_STRING TK_SAMPLETIME TK_ARITHMICTYPE_END TK_FUNCTIONNAME TK_TIME TK_SEL_EFFORT
%token TK_SEL_FLOW TK_OPEN TK_CLOSE TK_COMMA TK_BACKQUOTE TK_LEFTBRACKET TK_RIGHTBRACKET
%token TK_SEMICOLON TK_COLON TK_COMMENT TK_UNDEFINEDNAME TK_PRE_ERROR illchar TK_CLASS
%token TK_BOND TK_GRAPH TK_VERSION TK_NL TK_INTERFACE TK_PARAMETERS TK_INIT TK_CONDS
%token TK_SUBCLASSES TK_PARAMETER TK_COND TK_SET TK_CONSTANTS TK_TABLES TK_VARIABLES
%token TK_CONNECTIONS TK_SIGNALS TK_EQUATIONS TK_ANY TK_SINGLEPORTCON
%token TK_LEFTSINGLESIGNALCON TK_RIGHTSINGLESIGNALCON TK_MULTICONTAIL TK_LEFTMULTISIGNALCON
%token TK_RIGHTMULTISIGNALCON TK_CAUSALSTROKE TK_LEFTSINGLEBONDCON TK_RIGHTSINGLEBONDCON
%token TK_LEFTMULTIBONDCON TK_RIGHTMULTIBONDCON TK_PORTS TK_INPUTS TK_OUTPUTS TK_DIMENSION
%token TK_FOR TK_DO TK_OD TK_IF TK_FI TK_ELSEIF TK_THEN TK_ELSE TK_UPTO TK_IS TK_GIVES
%token TK_DIGIT TK_REAL_CONSTANT TK_TRUE TK_FALSE TK_E TK_INDEXFUNCTIONNAME TK_ORIENTATION
%token TK_CAUSALITY TK_RESTRICTIONS TK_FIXED TK_PREFERRED TK_CONSTRAINT TK_INDIFFERENT
%token TK_EFFORT TK_FLOW TK_ONE_EFFORT TK_ONE_FLOW TK_SAME TK_IN TK_OUT TK_PERIOD TK_EQUAL
%token TK_NOTEQUAL TK_INTERPOLATION TK_SCHEME TK_GRAPHINFO_MAIN TK_GRAPHINFO_BOND TK_ASSIGN
%token TK_LEFTBRACE TK_RIGHTBRACE

%start class_def

%%

class_def
    : comment_line_seq heading comment_line_seq main_graph_info_option interface_decl_part_option
      parametrization_decl_seq_option subclasses_decl_option local_decl_seq_option body_option
    ;
main_graph_info_option
    : %empty { $$ = E(); }
    | TK_GRAPHINFO_MAIN graph_info_list TK_NL
    ;
graph_info_list : graph_info_item | graph_info_list graph_info_item ;
graph_info_item : constant { $$ = E(); } ;
interface_decl_part_option : %empty { $$ = E(); } | interface_decl_part ;
parametrization_decl_seq_option
    : %empty { $$ = E(); }
    | parametrization_decl_seq_option parametrization_decl { AppendTo(ctx, ctx.model->parametersText, $2); }
    ;
parametrization_decl : parameters_decl_part ;
subclasses_decl_option : %empty { $$ = E(); } | subclasses_part ;
subclasses_part : subclasses_decl_part ;
subclasses_mark : %empty { $$ = E(); } ;
subclasses_decl_part : TK_SUBCLASSES t_nl subclasses_mark subclass_decl_seq ;
subclass_decl_seq : subclass_decl_line | subclass_decl_seq subclass_decl_line ;
subclass_decl_line : extclass subclass_decl_list t_nl { SubmodelLine(ctx, $1); } ;
extclass : extclass_name_decl TK_SEMICOLON version { $$ = Join(ctx)($1)($3); } ;
extclass_name_decl : identifier ;
subclass_decl_list : subclass_declarator | subclass_decl_list TK_COMMA subclass_declarator ;
subclass_declarator
    : undefname classarg_part_option dim_part_option vertex_graph_info_option {
          ctx.Declare(ctx.S($1.t), false);
          ctx.pending.push_back({ctx.S($1.t), ctx.S($2.t), ctx.S($3.t), {$4.x, $4.y}});
      }
    ;
classarg_part_option : %empty { $$ = E(); } | classarg_part ;
classarg_part : TK_OPEN new_expr_list t_close { $$ = Join(ctx)("(")($2)(")"); } ;
t_close : TK_CLOSE ;
version : t_intnum ;
vertex_graph_info_option
    : pointxy bool_option { $$ = $1; }
    | %empty { $$ = Sem{0, 40, 40}; }
    ;
pointxy : integer_constant integer_constant { $$ = Sem{0, ReadInt(ctx.S($1.t)), ReadInt(ctx.S($2.t))}; } ;
bool_option : boolean_constant | %empty { $$ = E(); } ;
local_decl_seq_option
    : %empty { $$ = E(); }
    | local_decl_seq_option local_decl { AppendTo(ctx, ctx.model->variablesText, $2); }
    ;
local_decl : variables_decl ;
body_option : %empty { $$ = E(); } | body ;
body : topological_descr | descr_by_formulas ;
topological_descr : connections_part signalspart_option ;
signalspart_option : %empty { $$ = E(); } | signals_part ;
signals_part : TK_SIGNALS t_nl ;
comment_line_seq
    : %empty { $$ = E(); }
    | comment_line t_nl { ctx.model->commentText += ctx.S($1.t) + "\r\n"; }
    | comment_line_seq comment_line t_nl { ctx.model->commentText += ctx.S($2.t) + "\r\n"; }
    ;
heading : t_class identifier classarg_decl_part_option t_version t_intnum t_nl ;
classarg_decl_part_option : %empty { $$ = E(); } | classarg_decl_part ;
classarg_decl_part : TK_OPEN classarg_decl_list t_close ;
classarg_decl_list : classarg_decl | classarg_decl_list TK_COMMA classarg_decl ;
classarg_decl
    : TK_ANY { ArgumentName(ctx, "any"); $$ = E(); }
    | identifier { ArgumentName(ctx, ctx.S($1.t)); ctx.Declare(ctx.S($1.t), false); }
    ;
t_class
    : TK_CLASS
    | TK_BOND TK_GRAPH { ctx.connectionMode = true; }
    ;
t_version : TK_VERSION ;
t_intnum : integer_constant ;
interface_decl_part : TK_INTERFACE t_nl interface_decl_seq ;
interface_decl_seq : interface_decl | interface_decl_seq interface_decl ;
interface_decl : port_decl_part | input_decl | output_decl ;
port_decl_part
    : TK_PORTS TK_COLON port_decl_seq restrictions_seq_option { AppendTo(ctx, ctx.model->portText, $3); }
    | comment_line t_nl { $$ = E(); }
    ;
port_decl_seq : port_decl | port_decl_seq port_decl { $$ = Join(ctx)($1)($2); } ;
port_decl
    : port_declarator_list comment_line t_nl { $$ = $1; }
    | comment_line t_nl { $$ = E(); }
    ;
port_declarator_list
    : declarator { $$ = Join(ctx)(" power none ")($1)(";\r\n"); }
    | port_declarator_list TK_COMMA declarator { $$ = Join(ctx)($1)(" power none ")($3)(";\r\n"); }
    ;
restrictions_seq_option : %empty { $$ = E(); } | restrictions_seq_option restrictions ;
restrictions : orientation_restr_part | causality_restr_part ;
input_decl : TK_INPUTS TK_COLON input_signal_declaration_seq { AppendTo(ctx, ctx.model->inputText, $3); } ;
output_decl : TK_OUTPUTS TK_COLON output_signal_declaration_seq { AppendTo(ctx, ctx.model->outputText, $3); } ;
input_signal_declaration_seq
    : input_declararation_line
    | input_signal_declaration_seq input_declararation_line { $$ = Join(ctx)($1)($2); }
    ;
input_declararation_line : TK_REAL input_signal_port_declaratation_seq comment_line t_nl { $$ = $2; } ;
input_signal_port_declaratation_seq
    : declarator { $$ = Join(ctx)(" signal in ")($1)(";\r\n"); }
    | input_signal_port_declaratation_seq TK_COMMA declarator { $$ = Join(ctx)($1)(" signal in ")($3)(";\r\n"); }
    ;
output_signal_declaration_seq
    : output_declararation_line
    | output_signal_declaration_seq output_declararation_line { $$ = Join(ctx)($1)($2); }
    ;
output_declararation_line : TK_REAL output_signal_port_declaratation_seq comment_line t_nl { $$ = $2; } ;
output_signal_port_declaratation_seq
    : declarator { $$ = Join(ctx)(" signal out ")($1)(";\r\n"); }
    | output_signal_port_declaratation_seq TK_COMMA declarator { $$ = Join(ctx)($1)(" signal out ")($3)(";\r\n"); }
    ;
parameters_decl_part : TK_PARAMETERS t_nl declaration_seq { $$ = Join(ctx)("parameters\r\n")($3); } ;
variables_decl : TK_VARIABLES t_nl declaration_seq { $$ = Join(ctx)("variables\r\n")($3); } ;
declaration_seq : declaration | declaration_seq declaration { $$ = Join(ctx)($1)($2); } ;
declaration
    : type declarator_list comment_line t_nl {
          bool comment = !Empty(ctx, $3);
          $$ = Join(ctx)("\t")($1)("\t")($2)(";")(comment ? "\t" : "")($3)("\r\n");
      }
    | comment_line t_nl { $$ = Join(ctx)($1)("\r\n"); }
    ;
type
    : TK_REAL { $$ = T(ctx.New("real")); }
    | TK_STRING { $$ = T(ctx.New("string")); }
    | TK_SAMPLETIME { $$ = T(ctx.New("real")); }
    ;
declarator_list : declarator | declarator_list TK_COMMA declarator { $$ = Join(ctx)($1)(", ")($3); } ;
declarator
    : undefname dim_part_option vertex_graph_info_option {
          ctx.Declare(ctx.S($1.t), ctx.parameterSection);
          $$ = Join(ctx)($1)($2)(ctx.model->dimensionText);
      }
    ;
undefname : TK_UNDEFINEDNAME { $$ = T(ctx.Remake($1.t, compatibility::MapOldName)); } ;
orientation_restr_part
    : TK_ORIENTATION TK_RESTRICTIONS comment_line t_nl orientation_restr_seq {
          AppendTo(ctx, ctx.model->orientationText, $5);
      }
    ;
orientation_restr_seq
    : orientation_restr { $$ = RestrictionLine(ctx, $1); }
    | orientation_restr_seq orientation_restr { $$ = Join(ctx)($1)(RestrictionLine(ctx, $2)); }
    ;
orientation_restr
    : TK_FIXED value_orien_restr_line_seq { $$ = Restriction(ctx, " orientation fixed ", $2); }
    | TK_INDIFFERENT orien_port_list_line_seq { $$ = Restriction(ctx, " orientation constraint none ", $2); }
    | TK_CONSTRAINT orien_constr_line { $$ = Restriction(ctx, " orientation constraint ", $2); }
    | comment_line t_nl { $$ = E(); }
    ;
value_orien_restr_line_seq
    : value_orien_restr_line
    | value_orien_restr_line_seq value_orien_restr_line { $$ = JoinLines(ctx, $1, $2); }
    ;
value_orien_restr_line : orien_value orien_port_list_line { $$ = Join(ctx)($1)(" ")($2); } ;
orien_constr_line : identifier relational identifier comment_line t_nl { $$ = Join(ctx)($2)(" ")($1)(" ")($3); } ;
orien_port_list_line_seq
    : orien_port_list_line
    | orien_port_list_line_seq orien_port_list_line { $$ = JoinLines(ctx, $1, $2); }
    ;
orien_port_list_line : orien_port_list comment_line t_nl { $$ = $1; } ;
orien_port_list : identifier | orien_port_list TK_COMMA identifier { $$ = Join(ctx)($1)(", ")($3); } ;
orien_value
    : TK_IN { $$ = T(ctx.New("in")); }
    | TK_OUT { $$ = T(ctx.New("out")); }
    ;
causality_restr_part
    : TK_CAUSALITY TK_RESTRICTIONS comment_line t_nl causality_restr_seq {
          AppendTo(ctx, ctx.model->causalityText, $5);
      }
    ;
causality_restr_seq
    : causality_restr { $$ = RestrictionLine(ctx, $1); }
    | causality_restr_seq causality_restr { $$ = Join(ctx)($1)(RestrictionLine(ctx, $2)); }
    | comment_line t_nl { $$ = E(); }
    ;
causality_restr
    : TK_FIXED value_caus_restr_seq { $$ = Restriction(ctx, " causality fixed ", $2); }
    | TK_PREFERRED value_caus_restr_seq { $$ = Restriction(ctx, " causality preferred ", $2); }
    | TK_INDIFFERENT caus_port_list_line { $$ = Restriction(ctx, " causality constraint none ", $2); }
    | TK_CONSTRAINT caus_constr_seq { $$ = Restriction(ctx, " causality constraint ", $2); }
    | comment_line t_nl { $$ = E(); }
    ;
value_caus_restr_seq
    : value_caus_restr_line
    | value_caus_restr_seq value_caus_restr_line { $$ = JoinLines(ctx, $1, $2); }
    ;
value_caus_restr_line : caus_value caus_port_list_line { $$ = Join(ctx)($1)(" ")($2); } ;
caus_value
    : TK_EFFORT { $$ = T(ctx.New("out")); }
    | TK_FLOW { $$ = T(ctx.New("in")); }
    ;
caus_constr_seq
    : caus_constr_line
    | caus_constr_seq caus_constr_line { $$ = JoinLines(ctx, $1, $2); }
    ;
caus_constr_line
    : constraint_value caus_port_list_line { $$ = Join(ctx)($1)(" ")($2); }
    | identifier relational identifier comment_line t_nl { $$ = Join(ctx)($2)(" ")($1)(" ")($3); }
    ;
relational
    : TK_EQUAL { $$ = T(ctx.New("equal")); }
    | TK_NOTEQUAL { $$ = T(ctx.New("not_equal")); }
    ;
caus_port_list_line : caus_port_list comment_line t_nl { $$ = $1; } ;
caus_port_list : identifier | caus_port_list TK_COMMA identifier { $$ = Join(ctx)($1)(", ")($3); } ;
constraint_value
    : TK_ONE_EFFORT { $$ = T(ctx.New("one_out")); }
    | TK_ONE_FLOW { $$ = T(ctx.New("one_in")); }
    | TK_SAME { $$ = T(ctx.New("equal")); }
    ;
dim_part_option : %empty { $$ = E(); } | dim_part ;
dim_part : TK_LEFTBRACKET new_expr_list TK_RIGHTBRACKET { $$ = Join(ctx)("[")($2)("]"); } ;
new_expr_list : new_expr | new_expr_list TK_COMMA new_expr { $$ = Join(ctx)($1)(", ")($3); } ;
new_expr : expr { $$ = Substitute(ctx, $1); } ;
connections_part : TK_CONNECTIONS t_nl connection_line_seq ;
connection_line_seq : connection_line | connection_line_seq connection_line ;
connection_line
    : left_node connection_kind right_node bond_graph_info_option t_nl {
          ctx.model->connections.push_back(std::move(ctx.connection));
          ctx.connection = compatibility::GraphConnection();
      }
    ;
left_node : left_subclass_node | left_port_node ;
right_node : right_subclass_node | right_port_node ;
connection_kind : bond_connection | signal_connection ;
bond_graph_info_option : bond_graph_info | %empty { $$ = E(); } ;
bond_graph_info
    : TK_GRAPHINFO_BOND pointxy pointxy midpoints_list_option {
          ctx.connection.from = {$2.x, $2.y};
          ctx.connection.to = {$3.x, $3.y};
      }
    ;
midpoints_list_option : %empty { $$ = E(); } | midpoints_list ;
midpoints_list
    : pointxy { ctx.connection.midpoints.push_back({$1.x, $1.y}); }
    | midpoints_list pointxy { ctx.connection.midpoints.push_back({$2.x, $2.y}); }
    ;
left_subclass_node
    : identifier index_part_option TK_BACKQUOTE identifier index_part_option {
          ctx.connection.fromNode = ctx.S($1.t);
          ctx.connection.fromPort = ctx.S($4.t);
      }
    ;
left_port_node : identifier index_part_option { ctx.connection.fromNode = ctx.S($1.t); } ;
right_subclass_node
    : identifier index_part_option TK_BACKQUOTE identifier index_part_option {
          ctx.connection.toNode = ctx.S($1.t);
          ctx.connection.toPort = ctx.S($4.t);
      }
    ;
right_port_node : identifier index_part_option { ctx.connection.toNode = ctx.S($1.t); } ;
connector_dim_list : new_expr_list ;
bond_connection
    : bond_connector { ctx.connection.causalStroke = 0; }
    | TK_CAUSALSTROKE bond_connector { ctx.connection.causalStroke = 1; }
    | bond_connector TK_CAUSALSTROKE { ctx.connection.causalStroke = 2; }
    | port_connector
    ;
bond_connector
    : TK_LEFTSINGLEBONDCON { Bond(ctx, 2, 1); }
    | TK_RIGHTSINGLEBONDCON { Bond(ctx, 1, 1); }
    | TK_LEFTMULTIBONDCON connector_dim_list TK_MULTICONTAIL { Bond(ctx, 2, 1); ctx.connection.dimensionText = Dim(ctx, $2); }
    | TK_MULTICONTAIL connector_dim_list TK_RIGHTMULTIBONDCON { Bond(ctx, 1, 1); ctx.connection.dimensionText = Dim(ctx, $2); }
    ;
port_connector
    : TK_SINGLEPORTCON { Bond(ctx, 0, 1); }
    | TK_MULTICONTAIL connector_dim_list TK_MULTICONTAIL { Bond(ctx, 0, 1); ctx.connection.dimensionText = Dim(ctx, $2); }
    ;
signal_connection : input_connector | output_connector ;
input_connector
    : TK_RIGHTSINGLESIGNALCON { ctx.connection.direction = 1; }
    | TK_MULTICONTAIL connector_dim_list TK_RIGHTMULTISIGNALCON { ctx.connection.direction = 1; ctx.connection.dimensionText = Dim(ctx, $2); }
    ;
output_connector
    : TK_LEFTSINGLESIGNALCON { ctx.connection.direction = 2; }
    | TK_LEFTMULTISIGNALCON connector_dim_list TK_MULTICONTAIL { ctx.connection.direction = 2; ctx.connection.dimensionText = Dim(ctx, $2); }
    ;
descr_by_formulas : TK_EQUATIONS t_nl equation_line_seq { ctx.model->equationsText = "equations\r\n" + ctx.S($3.t); } ;
equation_line_seq
    : equation t_nl { $$ = Join(ctx)($1)("\r\n"); }
    | equation_line_seq equation t_nl { $$ = Join(ctx)($1)($2)("\r\n"); }
    ;
equation
    : expr TK_IS expr comment_line { $$ = Equation(ctx, $1, $3, $4); }
    | expr TK_ASSIGN expr comment_line {
          ctx.assigned.emplace_back(ctx.S($1.t), ctx.line);
          $$ = Equation(ctx, $1, $3, $4);
      }
    | comment_line
    ;
comment_line
    : %empty { $$ = E(); }
    | TK_COMMENT { $$ = T(ctx.Remake($1.t, [](const std::string& c) { return "// " + c.substr(1); })); }
    ;
expr
    : variable
    | constant
    | prefix_expr
    | infix_expr
    | TK_OPEN expr TK_CLOSE { $$ = Join(ctx)("(")($2)(")"); }
    | cond_expr
    | function
    ;
variable : identifier index_part_option select_name_option { $$ = Join(ctx)($1)($3)($2); } ;
identifier : TK_UNDEFINEDNAME { $$ = T(ctx.Remake($1.t, compatibility::MapOldName)); } ;
index_part_option : %empty { $$ = E(); } | index_part ;
index_part
    : TK_LEFTBRACKET index_list TK_RIGHTBRACKET {
          if (Empty(ctx, $2)) $$ = E(); else $$ = Join(ctx)("[")($2)("]");
      }
    ;
index_list
    : index
    | index_list TK_COMMA index {
          if (Empty(ctx, $1) && Empty(ctx, $3)) $$ = E(); else $$ = Join(ctx)($1)(", ")($3);
      }
    ;
index
    : %empty { $$ = E(); }
    | lowerbound TK_UPTO upperbound { $$ = Join(ctx)($1)("..")($3); }
    | subscript
    ;
lowerbound : index_expr ;
upperbound : index_expr ;
subscript : index_expr ;
index_expr : expr ;
select_name_option : %empty { $$ = E(); } | select_name ;
select_name
    : TK_SEL_EFFORT { $$ = T(ctx.New(".e")); }
    | TK_SEL_FLOW { $$ = T(ctx.New(".f")); }
    ;
constant : boolean_constant | integer_constant | real_constant ;
boolean_constant
    : TK_TRUE { $$ = T(ctx.New("true")); }
    | TK_FALSE { $$ = T(ctx.New("false")); }
    ;
real_constant
    : TK_REAL_CONSTANT {
          double value = 0;
          if (platform::ReadDoubleField(ctx.S($1.t), value) != platform::FieldResult::FieldRead)
              ctx.Report(("the number " + ctx.S($1.t) + " is out of range").c_str());
          $$ = T(ctx.Remake($1.t, [](const std::string& r) {
              return platform::StringFormatC("%.14lg", platform::ParseDoubleC(r.c_str()));
          }));
      }
    ;
integer_constant : TK_DIGIT ;
prefix_expr
    : TK_NOT expr { $$ = Join(ctx)("not ")($2); }
    | TK_MIN expr { $$ = Join(ctx)("-")($2); }
    | TK_PLUS expr { $$ = Join(ctx)("+")($2); }
    ;
infix_expr : expr infix_expr_operator expr { $$ = Join(ctx)($1)($2)($3); } ;
infix_expr_operator
    : TK_OR { $$ = T(ctx.New(" or ")); }
    | TK_AND { $$ = T(ctx.New(" and ")); }
    | TK_EQ { $$ = T(ctx.New(" == ")); }
    | TK_NE { $$ = T(ctx.New(" <> ")); }
    | TK_LT { $$ = T(ctx.New(" < ")); }
    | TK_LE { $$ = T(ctx.New(" <= ")); }
    | TK_GT { $$ = T(ctx.New(" > ")); }
    | TK_GE { $$ = T(ctx.New(" >= ")); }
    | TK_PLUS { $$ = T(ctx.New(" + ")); }
    | TK_MIN { $$ = T(ctx.New(" - ")); }
    | TK_MULT { $$ = T(ctx.New(" * ")); }
    | TK_DIV { $$ = T(ctx.New(" / ")); }
    | TK_MOD { $$ = T(ctx.New(" mod ")); }
    | TK_IDIV { $$ = T(ctx.New(" div ")); }
    | TK_POW { $$ = T(ctx.New("^")); }
    ;
cond_expr : TK_IF cond_list { $$ = Join(ctx)("if ")($2); } ;
cond_list
    : guard TK_ELSEIF cond_list fi_option { $$ = Join(ctx)($1)("else\r\n\t\t\t\tif ")($3)("\r\n\t\t\t")($4); }
    | guard TK_ELSE expr fi_option { $$ = Join(ctx)($1)("else\r\n\t\t\t\t")($3)("\r\n\t\t\t")($4); }
    ;
guard : expr TK_THEN expr { $$ = Join(ctx)($1)(" then\r\n\t\t\t\t")($3)("\r\n\t\t\t"); } ;
fi_option
    : %empty { $$ = T(ctx.New("end")); }
    | TK_FI { $$ = T(ctx.New("end")); }
    ;
function : identifier TK_OPEN arg_list TK_CLOSE { $$ = Join(ctx)($1)("(")($3)(")"); } ;
arg_list : expr | arg_list TK_COMMA expr { $$ = Join(ctx)($1)(", ")($3); } ;
t_nl : TK_NL ;

%%

namespace compatibility {

int RunParser(ReaderContext& ctx)
{
    void* scanner = nullptr;
    if (ScannerCreate(ctx, &scanner) != 0) {
        ctx.Report("out of memory for the scanner");
        return 2;
    }
    int result = 1;
    try {
        result = oldparse(ctx, scanner);
    } catch (const std::bad_alloc&) {
        ctx.Report("out of memory");
    }
    ScannerDestroy(scanner);
    return result;
}

}  // namespace compatibility
