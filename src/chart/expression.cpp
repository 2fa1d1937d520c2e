/*
 * Turns the text of a definition into a postfix token list and evaluates that list. scan cuts the
 * text into tokens and uses the previous token to decide whether a "+" or "-" is a sign.
 * check_shape then rejects bad structure with a positioned message, so the shunting-yard pass in
 * CompileExpression only has to order the tokens. ScanParam strips database prefixes from names
 * into each token's database, dn and dz fields. Evaluate runs the list on a value stack, asking an
 * EvalSource for names and nuclide numbers, while the undefined flag, "?" operators and the stable
 * mark travel with each Value.
 */
#include "chart/expression.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "chart/text_rules.hpp"

namespace kestrova::chart {

namespace {

// The order must match TokenKind from Even to LT, because scan and FunctionName index this table
// by kind - Even. Each name keeps its "(", so only a name followed at once by "(" is a function;
// "Log10(" is not caught by "Log(" because their fourth characters differ.
const char* const kFunctionNames[] = {"Even(",  "Odd(",  "Sqrt(", "Exp(",  "Log(",   "Log10(", "Sin(",   "Cos(",
                                      "Tan(",   "Asin(", "Acos(", "Atan(", "Atan2(", "NuclA(", "NuclZ(", "NuclN(",
                                      "Pi(",    "If(",   "Val(",  "IsQM(", "IsGT(",  "IsLT(",  "IsAP(",  "IsEQ(",
                                      "IsDef(", "EQ(",   "GE(",   "LE(",   "GT(",    "LT("};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Cap on the exponent's magnitude, checked while its digits are read, so a long digit string
// cannot overflow the long.
constexpr int kMaxExponent = 400;

// The number rule; `p` is at the sign or first digit.
bool scan_number(std::string_view s, std::size_t& p, Token& t, std::string& error) {
    // The mantissa collects an optional sign, digits and at most one point; a second "." ends the
    // number.
    const std::size_t start = p;
    std::string mantissa;
    if (s[p] == '-' || s[p] == '+') mantissa += s[p++];
    bool digits = false, point = false;
    while (p < s.size() && (is_digit(s[p]) || (s[p] == '.' && !point))) {
        if (s[p] == '.')
            point = true;
        else
            digits = true;
        mantissa += s[p++];
    }
    long exponent = 0;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        if (!digits) {
            error = "?E Syntax error";
            return false;
        }
        ++p;
        bool neg = false;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) neg = s[p++] == '-';
        // Covers "1e" and "1e+" with no digit after them.
        if (p >= s.size() || !is_digit(s[p])) {
            error = "E? Syntax error";
            return false;
        }
        while (p < s.size() && is_digit(s[p])) {
            exponent = exponent * 10 + (s[p++] - '0');
            // "1e400" passes here; strtod then returns infinity, which Evaluate's push marks
            // undefined. "1e401" is refused.
            if (exponent > kMaxExponent) {
                error = "E? Syntax error";
                return false;
            }
        }
        if (neg) exponent = -exponent;
    }
    // One correctly rounded conversion: the exponent scales by 10^n at once.
    const std::string text = mantissa + "e" + std::to_string(exponent);
    // For "-2.5E-3" the text built is "-2.5e-3", giving -0.0025, while t.text keeps the source
    // characters, sign included.
    t.kind = Number;
    t.value = std::strtod(text.c_str(), nullptr);
    t.text = std::string(s.substr(start, p - start));
    return true;
}

// Skips spaces and tabs between tokens, and each token records its 1-based column for error
// messages. prev holds the kind of the last token, Nothing at the start.
bool scan(std::string_view s, std::vector<Token>& out, std::string& error) {
    int prev = Nothing;
    std::size_t p = 0;
    while (true) {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
        if (p >= s.size()) break;
        Token t;
        t.column = static_cast<int>(p) + 1;
        const char c = s[p];
        // A quoted name runs to the next quote, or to the end of the text when none follows, and
        // the quotes are dropped. Only quoting lets a name hold spaces, operators or commas, or
        // begin with "[", so references such as "[1,0]T" have to be quoted.
        if (c == '"') {
            const std::size_t e = s.find('"', p + 1);
            t.kind = Param;
            t.text = std::string(s.substr(p + 1, (e == std::string_view::npos ? s.size() : e) - p - 1));
            p = e == std::string_view::npos ? s.size() : e + 1;
        } else if (c == '(') {
            t.kind = Lpar, t.text = "(", ++p;
        } else if (c == ')') {
            t.kind = Rpar, t.text = ")", ++p;
        } else if (c == ',') {
            t.kind = Comma, t.text = ",", ++p;
        } else if (c == '/') {
            // Division shares kind Mul with "*" and is told apart by its text in Evaluate, so both
            // have the same precedence.
            t.kind = Mul, t.text = "/", ++p;
        } else if (c == '^') {
            // "^" and "**" both become Power.
            t.kind = Power, t.text = "^", ++p;
        } else if (c == '*') {
            if (p + 1 < s.size() && s[p + 1] == '*')
                t.kind = Power, t.text = "**", p += 2;
            else
                t.kind = Mul, t.text = "*", ++p;
        } else if (c == '+') {
            // At the start, after "(" or after ",", a plus is a sign and becomes Nul, which the
            // compiler drops.
            if (prev == Nothing || prev == Lpar || prev == Comma)
                t.kind = Nul, t.text = "+";
            else
                t.kind = Add, t.text = "+";
            ++p;
        } else if (c == '-') {
            // A minus is unary only in these positions: in "2*-3" it is scanned as a binary Add,
            // and check_shape then reports a missing operand. A unary minus directly before a
            // digit is folded into the number literal; before anything else it becomes Neg.
            if (prev == Nothing || prev == Lpar || prev == Comma) {
                if (p + 1 < s.size() && is_digit(s[p + 1])) {
                    if (!scan_number(s, p, t, error)) return false;
                } else {
                    t.kind = Neg, t.text = "-", ++p;
                }
            } else {
                t.kind = Add, t.text = "-", ++p;
            }
        } else if (is_digit(c)) {
            if (!scan_number(s, p, t, error)) return false;
        } else if (is_alpha(c)) {
            bool function = false;
            // Tries every function name at p without regard to case; the first match wins.
            for (int k = Even; k <= LT; ++k) {
                const std::string_view name = kFunctionNames[k - Even];
                if (StartsWithNoCase(s.substr(p), name)) {
                    t.kind = k;
                    t.text = std::string(name.substr(0, name.size() - 1));
                    p += name.size() - 1;  // the "(" becomes its own token
                    function = true;
                    break;
                }
            }
            // A plain name ends at a space or one of ")*+,-/^", and tabs, quotes and brackets stay
            // part of it. A "(" inside the name is a call of no known function, so it is refused.
            if (!function) {
                const std::size_t start = p;
                while (p < s.size() && std::string_view(" )*+,-/^").find(s[p]) == std::string_view::npos) {
                    if (s[p] == '(') {
                        error = "Syntex error";
                        return false;
                    }
                    ++p;
                }
                t.kind = Param;
                t.text = std::string(s.substr(start, p - start));
            }
        } else {
            // Any other first character, such as "." or "[", rejects the whole text.
            error = "Unrecognized expression: " + std::string(s);
            return false;
        }
        // The kind is kept to decide how the next "+" or "-" is scanned.
        prev = t.kind;
        out.push_back(std::move(t));
    }
    return true;
}

}  // namespace

// Kinds outside Even..LT give an empty string.
const char* FunctionName(int kind) { return kind >= Even && kind <= LT ? kFunctionNames[kind - Even] : ""; }

// check_shape compares this count with the arguments found between a function's parentheses. Kinds
// outside Even..LT give 0.
int FunctionArity(int kind) {
    switch (kind) {
    case NuclA:
    case NuclZ:
    case NuclN:
    case Pi: return 0;
    case Atan2:
    case EQ:
    case GE:
    case LE:
    case GT:
    case LT: return 2;
    case If: return 3;
    default: return kind >= Even && kind <= LT ? 1 : 0;
    }
}

namespace {

// Suffix for error messages, e.g. " (position 7)".
std::string at(const Token& t) { return " (position " + std::to_string(t.column) + ")"; }

std::string token_text(const Token& t) {
    // A function token's text lacks its "(", so messages use the table name, e.g. "Sin(".
    return t.kind >= Even && t.kind <= LT ? std::string(FunctionName(t.kind)) : t.text;
}

// The shape of the token list: operands and operators alternate, every
// parenthesis is closed, every function gets its number of arguments and a
// plain parenthesis holds one expression.
bool check_shape(const std::vector<Token>& tokens, std::size_t length, std::string& error) {
    // One entry per unclosed "(": the function it opens, the commas seen so far, whether anything
    // stood inside, and the token to name in errors, which is the function's token when there is
    // one.
    struct Open {
        int function = Nothing;  // the function whose "(" this is, or Nothing
        int arguments = 0;
        bool empty = true;
        const Token* token = nullptr;
    };
    std::vector<Open> open;
    bool operand = true;  // an operand is expected next
    const Token* previous = nullptr;
    for (const Token& t : tokens) {
        // Any token but ")" makes the innermost parenthesis non-empty, so "Pi()" counts 0
        // arguments, and "(-)" is reported as a missing operand rather than as empty.
        if (!open.empty() && t.kind != Rpar) open.back().empty = false;
        switch (t.kind) {
        case Nul:
        case Neg:
            // A sign stands where an operand goes and leaves an operand still expected.
            if (!operand) {
                error = "Missing operator before \"" + t.text + "\"" + at(t);
                return false;
            }
            break;
        case Number:
        case Param:
            if (!operand) {
                error = "Missing operator before \"" + t.text + "\"" + at(t);
                return false;
            }
            operand = false;
            break;
        case Lpar: {
            if (!operand) {
                error = "Missing operator before \"(\"" + at(t);
                return false;
            }
            Open o;
            o.token = &t;
            // The scanner always emits the "(" right after a function name, so the previous token
            // tells whether this parenthesis is a call.
            if (previous && previous->kind >= Even && previous->kind <= LT) {
                o.function = previous->kind;
                o.token = previous;
            }
            open.push_back(o);
            break;
        }
        case Add:
        case Mul:
        case Power:
            if (operand) {
                error = "Missing operand before \"" + t.text + "\"" + at(t);
                return false;
            }
            operand = true;
            break;
        case Comma:
            // A comma outside every parenthesis is reported as unbalanced.
            if (open.empty()) {
                error = "Unbalanced ()";
                return false;
            }
            if (operand) {
                error = "Missing argument before \",\"" + at(t);
                return false;
            }
            ++open.back().arguments;
            operand = true;
            break;
        case Rpar: {
            if (open.empty()) {
                error = "Unbalanced ()";
                return false;
            }
            const Open o = open.back();
            open.pop_back();
            int given = 0;
            if (!o.empty) {
                if (operand) {
                    error = "Missing operand before \")\"" + at(t);
                    return false;
                }
                // A non-empty parenthesis holds one more argument than it has commas.
                given = o.arguments + 1;
            }
            const int wanted = o.function == Nothing ? 1 : FunctionArity(o.function);
            // For example, "Atan2(1)" gives 1 where 2 are wanted, with "Atan2() takes 2 arguments,
            // not 1 (position 1)". A plain "(1,2)" gives "Parentheses hold 2 expressions".
            if (given != wanted) {
                if (o.function == Nothing)
                    error = given == 0 ? "Empty parentheses" + at(*o.token)
                                       : "Parentheses hold " + std::to_string(given) + " expressions" + at(*o.token);
                else
                    error = std::string(FunctionName(o.function)) + ") takes " + std::to_string(wanted) +
                            (wanted == 1 ? " argument, not " : " arguments, not ") + std::to_string(given) +
                            at(*o.token);
                return false;
            }
            operand = false;
            break;
        }
        // A function name stands where an operand goes, and an operand stays expected until its
        // ")" closes.
        default:  // functions: their "(" follows
            if (!operand) {
                error = "Missing operator before \"" + token_text(t) + "\"" + at(t);
                return false;
            }
            break;
        }
        previous = &t;
    }
    if (!open.empty()) {
        error = "Unbalanced ()";
        return false;
    }
    // "1+" (length 2) ends with "Missing operand at the end (position 3)". A text of only spaces
    // has no tokens and gives "Empty expression".
    if (operand) {
        error = tokens.empty()
                    ? std::string("Empty expression")
                    : "Missing operand at the end" + std::string(" (position ") + std::to_string(length + 1) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool CompileExpression(std::string_view text, std::vector<Token>& out, std::string& error) {
    // Cleared first so that every false return leaves out empty; the unbalanced lambda clears it
    // again for failures met later.
    out.clear();
    std::vector<Token> tokens;
    if (!scan(text, tokens, error)) return false;
    if (!check_shape(tokens, text.size(), error)) return false;
    std::vector<Token> stack;
    // Gives Nothing for an empty stack, which ranks below every operator in the comparisons.
    auto top = [&] { return stack.empty() ? Nothing : stack.back().kind; };
    auto pop = [&] {
        out.push_back(std::move(stack.back()));
        stack.pop_back();
    };
    // An operand is complete: the unary minuses before it apply to it alone.
    auto operand_done = [&] {
        while (top() == Neg) pop();
    };
    auto unbalanced = [&] {
        error = "Unbalanced ()";
        out.clear();
        return false;
    };
    for (auto& t : tokens) {
        switch (t.kind) {
        // A unary plus has no effect and is dropped.
        case Nul: break;
        case Number:
        case Param:
            out.push_back(std::move(t));
            // Once a number or name is complete, the pending unary minuses are emitted, so Neg
            // binds tighter than "^": "-x^2" compiles to x Neg 2 ^, which is (-x)^2.
            operand_done();
            break;
        case Add:
        case Mul:
        case Power:
            while (!stack.empty() && top() >= t.kind && top() <= Power) pop();
            // Precedence follows the enum order Add < Mul < Power, and each operator first pops
            // every operator of equal or higher rank, so all three group to the left: "2^3^2"
            // becomes 2 3 ^ 2 ^ = 64. Lpar and Neg rank below Add and stop the popping.
            stack.push_back(std::move(t));
            break;
        case Rpar:
            while (!stack.empty() && top() != Lpar) pop();
            if (stack.empty()) return unbalanced();
            stack.pop_back();
            // With its "(" removed, a function kind below it (every function kind is above Param)
            // is the call, emitted after its arguments. The whole call or parenthesis then counts
            // as one operand for any pending minuses.
            if (top() > Param) pop();
            operand_done();
            break;
        case Comma:
            while (!stack.empty() && top() != Lpar) pop();
            // A comma flushes the current argument but keeps the "(" for the arguments that
            // follow.
            if (stack.empty()) return unbalanced();
            break;
        default:  // Lpar, Neg, functions
            // Lpar, Neg and function names wait on the stack until their operand or ")" arrives.
            stack.push_back(std::move(t));
            break;
        }
    }
    // Remaining operators are emitted in stack order; a "(" still open means a parenthesis was
    // never closed.
    while (!stack.empty()) {
        if (top() == Lpar) return unbalanced();
        pop();
    }
    return true;
}

// Each prefix is removed from the token's text, leaving the plain name that the EvalSource looks
// up.
bool ScanParam(std::vector<Token>& code_in, std::vector<std::string>& databases_in, std::string& error) {
    // Worked on copies: a refused reference leaves the list of databases as it was.
    std::vector<Token> code = code_in;
    std::vector<std::string> databases = databases_in;
    for (auto& t : code) {
        if (t.kind != Param) continue;
        // Repeated "[[stem]]" prefixes are all consumed and the last one decides: "[[a]][[b]]T"
        // ends with b's index and the text "T". The first "]" must be followed at once by a
        // second.
        while (t.text.rfind("[[", 0) == 0) {
            const std::size_t close = t.text.find(']', 2);
            if (close == std::string::npos || close + 1 >= t.text.size() || t.text[close + 1] != ']') {
                error = "Unbalanced [[]]";
                return false;
            }
            const std::string stem = t.text.substr(2, close - 2);
            // An empty stem, "[[]]", sets index 0.
            t.database = 0;
            if (!stem.empty()) {
                int found = -1;
                for (std::size_t i = 0; i < databases.size(); ++i)
                    if (EqualsNoCase(databases[i], stem)) found = static_cast<int>(i);
                if (found < 0) {
                    // No more than three stems in all, counting those already in the list.
                    if (databases.size() >= 3) {
                        error = "Number of database can't be > 3";
                        return false;
                    }
                    databases.push_back(stem);
                    found = static_cast<int>(databases.size()) - 1;
                }
                t.database = found;
            }
            t.text.erase(0, close + 2);
        }
        // One "[dN,dZ]" prefix may follow, e.g. "[[db]][1,-1]T" gives dn 1, dz -1 and the text
        // "T".
        if (t.text.rfind("[", 0) == 0) {
            const std::size_t close = t.text.find(']');
            if (close == std::string::npos) {
                error = "Unbalanced []";
                return false;
            }
            int dn = 0, dz = 0;
            // sscanf leaves any number it cannot read at 0, so "[2]T" gives dn 2 and dz 0.
            std::sscanf(t.text.c_str() + 1, "%d,%d", &dn, &dz);
            t.dn = dn;
            t.dz = dz;
            t.text.erase(0, close + 1);
        }
    }
    // The edited copies replace the inputs only on success.
    code_in = std::move(code);
    databases_in = std::move(databases);
    return true;
}

Value FindVariable(const std::vector<Variable>& vars, std::string_view name) {
    // Searching from the back lets a later definition of a name hide an earlier one; a name that
    // is not found gives an undefined 0.
    for (auto it = vars.rbegin(); it != vars.rend(); ++it)
        if (EqualsNoCase(it->name, name)) return Value{it->value, false, it->op, it->stable};
    return Value{0, true, 0};
}

double ColourValue(const Value& v) {
    // Undefined is tested before stable, so an undefined stable value still colours as undefined.
    // Any magnitude at or above kUndefined is folded into it too.
    if (v.undefined || v.op == '?' || !std::isfinite(v.value) || std::fabs(v.value) >= kUndefined) return kUndefined;
    if (v.stable) return kStable;
    return v.value;
}

// Runs the postfix list on a stack of Values. Popping an empty stack yields an undefined value
// rather than failing, and a result comes back only when exactly one value is left.
Value Evaluate(const std::vector<Token>& code, const EvalSource& source) {
    std::vector<Value> st;
    st.reserve(16);
    auto pop = [&]() -> Value {
        if (st.empty()) return Value{0, true, 0};
        Value v = st.back();
        st.pop_back();
        return v;
    };
    // Whether the result of the token being evaluated comes from a stable value.
    bool stable = false;
    // push reads the current stable flag, so every case must set stable before it pushes. Any
    // infinite or NaN result becomes undefined.
    auto push = [&](double v, bool undefined, char op = 0) {
        if (!std::isfinite(v)) undefined = true;
        st.push_back(Value{v, undefined, op, stable});
    };
    // Not known: absent, undefined, or recorded as "?".
    auto unknown = [](const Value& v) { return v.undefined || v.op == '?'; };
    // Arithmetic and functions carry "stable" from their operands; tests and
    // comparisons give plain numbers.
    auto carries_stable = [](int kind) {
        return kind == Neg || kind == Add || kind == Mul || kind == Power || (kind >= Even && kind <= Atan2) ||
               kind == If || kind == Val;
    };
    for (const auto& t : code) {
        stable = false;
        // Before each token, stable is taken from the operands it will consume: the top two
        // entries for Add, the arity for a function. If looks at none here and instead takes the
        // flag of the branch it picks.
        if (carries_stable(t.kind)) {
            const std::size_t operands = t.kind == Neg  ? 1
                                         : t.kind == If ? 0
                                         : (t.kind >= Even && t.kind <= LT)
                                             ? static_cast<std::size_t>(FunctionArity(t.kind))
                                             : 2;
            for (std::size_t k = 0; k < operands && k < st.size(); ++k) stable = stable || st[st.size() - 1 - k].stable;
        }
        switch (t.kind) {
        case Number: push(t.value, false); break;
        case Param: {
            // A name with no database index and no offset is a variable of the current nuclide;
            // anything else goes through lookup.
            const Value v = (t.database == 0 && t.dn == 0 && t.dz == 0) ? source.variable(t.text)
                                                                        : source.lookup(t.text, t.database, t.dn, t.dz);
            stable = v.stable;
            push(v.value, v.undefined, v.op);
            break;
        }
        case Neg: {
            const Value x = pop();
            push(-x.value, unknown(x));
            break;
        }
        case Add: {
            const Value y = pop(), x = pop();
            // Add covers both "+" and "-", told apart by the token text.
            push(t.text == "+" ? x.value + y.value : x.value - y.value, unknown(x) || unknown(y));
            break;
        }
        case Mul: {
            const Value y = pop(), x = pop();
            if (t.text == "*")
                push(x.value * y.value, unknown(x) || unknown(y));
            else if (y.value == 0)
                push(0, true);
            else
                push(x.value / y.value, unknown(x) || unknown(y));
            break;
        }
        case Power: {
            const Value y = pop(), x = pop();
            const bool u = unknown(x) || unknown(y);
            // For x > 0, x^y is exp(y ln x). For x = 0 the result is 0 and is defined only when y
            // > 0, so 0^0 and 0^-1 are undefined.
            if (x.value > 0) {
                push(std::exp(y.value * std::log(x.value)), u);
            } else if (x.value == 0) {
                push(0, u || !(y.value > 0));
            } else {
                // A negative base needs an exponent within 1e-6 of an integer. The result is
                // |x|^y, negated when that integer is odd: (-2)^3 gives -8, and (-2)^0.5 is
                // undefined.
                const double n = std::trunc(y.value);
                if (std::fabs(n - y.value) >= 1e-6 || !std::isfinite(n)) {
                    push(0, true);
                } else {
                    double r = std::exp(y.value * std::log(-x.value));
                    if (std::fmod(n, 2.0) != 0) r = -r;
                    push(r, u);
                }
            }
            break;
        }
        case Even:
        case Odd: {
            const Value x = pop();
            if (!std::isfinite(x.value)) {
                push(0, true);
                break;
            }
            // Parity is taken from the truncated magnitude: Odd(-3.7) looks at 3 and gives 1.
            const bool even = std::fmod(std::trunc(std::fabs(x.value)), 2.0) == 0;
            push((t.kind == Even) == even ? 1 : 0, unknown(x));
            break;
        }
        case Sqrt:
        case Log:
        case Log10: {
            const Value x = pop();
            // Sqrt allows 0, while the logarithms need a positive input; anything outside these
            // ranges gives an undefined 0.
            const bool bad = t.kind == Sqrt ? x.value < 0 : x.value <= 0;
            if (bad) {
                push(0, true);
                break;
            }
            const double r = t.kind == Sqrt  ? std::sqrt(x.value)
                             : t.kind == Log ? std::log(x.value)
                                             : std::log10(x.value);
            push(r, unknown(x));
            break;
        }
        case Exp:
        case Sin:
        case Cos:
        case Tan:
        case Atan: {
            const Value x = pop();
            const double r = t.kind == Exp   ? std::exp(x.value)
                             : t.kind == Sin ? std::sin(x.value)
                             : t.kind == Cos ? std::cos(x.value)
                             : t.kind == Tan ? std::tan(x.value)
                                             : std::atan(x.value);
            push(r, unknown(x));
            break;
        }
        case Asin:
        case Acos: {
            const Value x = pop();
            // Arguments outside [-1, 1] give an undefined 0.
            if (x.value > 1 || x.value < -1) {
                push(0, true);
                break;
            }
            push(t.kind == Asin ? std::asin(x.value) : std::acos(x.value), unknown(x));
            break;
        }
        case Atan2: {
            // The second argument is on top of the stack, so Atan2(a, b) computes atan2(a, b).
            const Value b = pop(), a = pop();
            push(std::atan2(a.value, b.value), unknown(a) || unknown(b));
            break;
        }
        case NuclA: push(source.a(), false); break;
        case NuclZ: push(source.z(), false); break;
        case NuclN: push(source.a() - source.z(), false); break;
        case Pi: push(3.141592653, false); break;
        case If: {
            // The arguments are popped in reverse: If(c, a, b) yields a when c is nonzero and b
            // when c is 0, and an unknown c gives undefined. The chosen value keeps its own
            // undefined flag, operator and stable mark.
            const Value b = pop(), a = pop(), c = pop();
            if (unknown(c)) {
                push(0, true);
            } else {
                const Value& chosen = c.value == 0 ? b : a;
                stable = chosen.stable;
                push(chosen.value, chosen.undefined, chosen.op);
            }
            break;
        }
        case Val: {
            const Value x = pop();
            // Turns an unknown or non-finite value into a defined 0 and passes any other value
            // through.
            push(unknown(x) || !std::isfinite(x.value) ? 0 : x.value, false);
            break;
        }
        case IsQM:
        case IsGT:
        case IsLT:
        case IsAP:
        case IsEQ: {
            // The table is indexed by kind - IsQM, so its order must match IsQM, IsGT, IsLT, IsAP,
            // IsEQ. The result is always a defined 0 or 1.
            static const char ops[] = {'?', '>', '<', '~', '='};
            const Value x = pop();
            push(x.op == ops[t.kind - IsQM] ? 1 : 0, false);
            break;
        }
        case IsDef: {
            const Value x = pop();
            // Looks only at the undefined flag, not at the operator.
            push(x.undefined ? 0 : 1, false);
            break;
        }
        case EQ:
        case GE:
        case LE:
        case GT:
        case LT: {
            const Value b = pop(), a = pop();
            bool r = false;
            switch (t.kind) {
            case EQ: r = a.value == b.value; break;
            case GE: r = a.value >= b.value; break;
            case LE: r = a.value <= b.value; break;
            case GT: r = a.value > b.value; break;
            default: r = a.value < b.value; break;
            }
            // A comparison with an unknown value is not known either.
            push(r ? 1 : 0, unknown(a) || unknown(b));
            break;
        }
        default: break;
        }
    }
    // An empty code list ends here with the undefined value that pop gives.
    Value r = pop();
    // More than one value left means there is no single result, so the result is undefined.
    if (!st.empty()) return Value{0, true, 0};
    // A "?" result carried through to the end is marked undefined here.
    if (!std::isfinite(r.value) || r.op == '?') r.undefined = true;
    return r;
}

}  // namespace kestrova::chart
