#pragma once
// Expressions of "Def(name=expression)" lines: a scanner and an operator-
// precedence compiler to a postfix token list, database references, and the
// evaluation over a nuclide's named values.

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::chart {

enum TokenKind {
    Nothing = 0,
    Nul,
    Neg,
    Lpar,
    Add,
    Mul,
    Power,
    Rpar,
    Comma,
    Number,
    Param,
    Even,
    Odd,
    Sqrt,
    Exp,
    Log,
    Log10,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Atan2,
    NuclA,
    NuclZ,
    NuclN,
    Pi,
    If,
    Val,
    IsQM,
    IsGT,
    IsLT,
    IsAP,
    IsEQ,
    IsDef,
    EQ,
    GE,
    LE,
    GT,
    LT
};

struct Token {
    std::string text;
    double value = 0;
    int kind = Nothing;
    int database = 0;  // index in the chart's database list
    int dn = 0, dz = 0;
    int column = 0;  // 1-based position in the expression text
};

// A named value: from a database record (operator "=", "<", ">", "~", "?")
// or from a definition (operator 0).
struct Variable {
    std::string name;
    double value = 0;
    char op = 0;
    bool stable = false;  // recorded as "stable", or computed from such a value
};

struct Value {
    double value = 0;
    bool undefined = true;
    char op = 0;
    // "stable" (the value rule reads it as kStable), or computed from it:
    // Log10(T) of a stable nuclide is no half-life of 10^33 s.
    bool stable = false;
};

// The function names as written, with their "(".
const char* FunctionName(int kind);

// Scans and compiles; false with the error text ("?E Syntax error",
// "E? Syntax error", "Syntex error", "Unrecognized expression: ...",
// "Unbalanced ()", or a missing operand or operator, or a wrong number of
// arguments, each with its position in the text). A unary minus applies to
// the one operand that follows it: a number, a name, a parenthesis or a
// function call.
// The number of arguments of function `kind` (Even ... LT).
int FunctionArity(int kind);
bool CompileExpression(std::string_view text, std::vector<Token>& out, std::string& error);

// Database references of the parameter tokens: "[[stem]]" and "[dN,dZ]"
// prefixes. New stems are appended to `databases` (at most 3 entries);
// false with "Unbalanced [[]]", "Unbalanced []" or "Number of database
// can't be > 3", and then neither `code` nor `databases` is changed.
bool ScanParam(std::vector<Token>& code, std::vector<std::string>& databases, std::string& error);

// Where parameters and nuclide numbers come from during evaluation.
class EvalSource {
public:
    virtual ~EvalSource() = default;
    virtual int a() const = 0;
    virtual int z() const = 0;
    // A variable of the loaded record or an earlier definition.
    virtual Value variable(std::string_view name) const = 0;
    // A value of database `db` for the nuclide at N + dn, Z + dz.
    virtual Value lookup(std::string_view name, int db, int dn, int dz) const = 0;
};

// A value known only as "?" (a record's "=?") is unknown: arithmetic and
// functions over it, comparisons and conditions on it give an undefined
// result, as over an absent value; IsQM, IsDef, Val and the other tests of
// the operator see it as it is.
Value Evaluate(const std::vector<Token>& code, const EvalSource& source);

// The colour value of a result: undefined when the value is undefined, not
// finite, or only known as "?"; kStable for a value computed from "stable".
double ColourValue(const Value& v);

// Looks `name` up among `vars` without regard to case, the latest first.
Value FindVariable(const std::vector<Variable>& vars, std::string_view name);

}  // namespace kestrova::chart
