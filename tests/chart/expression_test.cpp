// Expressions of chart definitions, run through kestrova-cli chart-eval
// over a small chart database.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <map>

#include "chart/chart.hpp"
#include "chart/expression.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova::chart;

namespace {

// A sentinel rather than a result: a case expecting kUndef must leave no entry for its name in the
// JSON "variables" list, and the test checks for that absence instead of comparing numbers.
constexpr double kUndef = 1e300;  // expected: no defined result

// One definition: its name, the text placed after "Def(name=", and the value chart-eval must
// report for 10B.
struct Case {
    const char* name;
    const char* expr;
    double value;
};

// Nuclide 10B (N = 5, Z = 5) with neighbours 11B and 10C.
const Case kCases[] = {
    {"add", "1+2", 3},
    {"sub", "5 - 3", 2},
    {"subneg", "X-3", -1},
    {"mul", "2*3", 6},
    {"div", "7/2", 3.5},
    {"divzero", "1/0", kUndef},
    {"pow", "2^3", 8},
    {"powleft", "2^3^2", 64},
    {"starstar", "2**3", 8},
    {"negbase", "(-2)^3", -8},
    {"negroot", "(-8)^(1/3)", kUndef},
    {"neglit", "-3^2", 9},
    {"zerozero", "0^0", kUndef},
    {"zerotwo", "0^2", 0},
    // A unary minus applies to the one operand after it: a parenthesis or a
    // function call as much as a name.
    {"negparen", "-(1)+2", 1},
    {"negfunc", "-Sqrt(4)+1", -1},
    {"negnucl", "-NuclA()+1", -9},
    {"neglog", "-(Log10(1000))+2", -1},
    {"negname", "-X+1", -1},
    {"negarg", "Atan2(-(1),1)*4/Pi()", -1},
    {"unaryplus", "+4", 4},
    {"prec", "1+2*3", 7},
    {"paren", "(1+2)*3", 9},
    {"expo", "1.5e2", 150},
    {"exponeg", "25E-1", 2.5},
    {"expo400", "1e400", kUndef},
    {"mantissa", "12345678901234", 12345678901234.0},
    {"even", "Even(4)", 1},
    {"odd", "Odd(3)", 1},
    {"evenfrac", "Even(-3.5)", 0},
    {"eveninf", "Even(1e300*1e300)", kUndef},
    {"sqrt", "Sqrt(16)", 4},
    {"sqrtneg", "Sqrt(-1)", kUndef},
    {"exp", "Exp(0)", 1},
    {"expbig", "Exp(1000)", kUndef},
    {"powbig", "10^400", kUndef},
    {"log", "Log(1)", 0},
    {"logzero", "Log(0)", kUndef},
    {"logneg", "Log10(-1)", kUndef},
    {"log10", "Log10(1000)", 3},
    {"sin", "Sin(0)", 0},
    {"cos", "Cos(0)", 1},
    {"tan", "Tan(0)", 0},
    {"asin", "Asin(1)", 1.5707963267948966},
    {"acos", "Acos(2)", kUndef},
    {"atan", "Atan(0)", 0},
    {"atan2", "Atan2(1,1)", 0.7853981633974483},
    {"na", "NuclA()", 10},
    {"nz", "NuclZ()", 5},
    {"nn", "NuclN()", 5},
    {"pi", "Pi()", 3.141592653},
    {"iftrue", "If(1,2,3)", 2},
    {"iffalse", "If(0,2,3)", 3},
    {"ifundef", "If(Missing,2,3)", kUndef},
    {"ifdef", "If(IsDef(X) , X , 0)", 2},
    {"valmissing", "Val(Missing)", 0},
    {"val", "Val(X)", 2},
    {"isqm", "IsQM(R)", 1},
    {"isdefqm", "IsDef(R)", 1},
    {"islt", "IsLT(L)", 1},
    {"isgt", "IsGT(G)", 1},
    {"isap", "IsAP(A)", 1},
    {"iseq", "IsEQ(X)", 1},
    {"isdefmissing", "IsDef(Missing)", 0},
    {"eq", "EQ(2,2)", 1},
    {"ge", "GE(1,2)", 0},
    {"le", "LE(1,2)", 1},
    {"gt", "GT(3,2)", 1},
    {"lt", "LT(3,2)", 0},
    {"stable", "GT(T,7.1e31)", 1},
    {"right", "\"[1,0]X\"", 3},
    {"diag", "\"[-1,1]X\"", 5},
    {"absent", "\"[-1,0]X\"", kUndef},
    {"other", "\"[[other]]Y\"", 42},
    {"otherneighbour", "\"[[other]][1,0]Y\"", kUndef},
    {"quoted", "\"X\"", 2},
    {"casing", "x*xFACTOR", 20},
    {"chained", "add*2", 6},
    {"undefpow", "Missing^2", kUndef},
    {"funcs", "Log10(T)+Sqrt(NuclA())*Exp(0)", 33 + std::sqrt(10.0)},
};

// Every expression here is defined under the same name "e" in one chart, so each message is
// matched as a substring of the whole output, not tied to its own definition.
const struct {
    const char* expr;
    const char* message;
} kErrors[] = {
    {"1e", "E? Syntax error"},
    {"1e401", "E? Syntax error"},
    {"abc(1)", "Syntex error"},
    {".5", "Unrecognized expression: .5"},
    {"(1+2", "Unbalanced ()"},
    {"1+2)", "Unbalanced ()"},
    {"1,2", "Unbalanced ()"},
    {"\"[[a]x\"", "Unbalanced [[]]"},
    {"\"[1,0x\"", "Unbalanced []"},
    {"\"[[d1]]x\"+\"[[d2]]x\"+\"[[d3]]x\"", "Number of database can't be > 3"},
    // Malformed expressions are refused, with the position.
    {"1 2", "Missing operator before \"2\" (position 3)"},
    {"Sqrt(4,9)", "Sqrt() takes 1 argument, not 2 (position 1)"},
    {"Atan2(1)", "Atan2() takes 2 arguments, not 1 (position 1)"},
    {"2*If(1,2)", "If() takes 3 arguments, not 2 (position 3)"},
    {"NuclA(1)", "NuclA() takes 0 arguments, not 1 (position 1)"},
    {"1+", "Missing operand at the end (position 3)"},
    {"*2", "Missing operand before \"*\" (position 1)"},
    {"(1,2)", "Parentheses hold 2 expressions (position 1)"},
    {"2*()", "Empty parentheses (position 3)"},
    {"Sqrt(4)(2)", "Missing operator before \"(\" (position 8)"},
    {"EQ(1,)", "Missing operand before \")\" (position 6)"},
    {"EQ(,1)", "Missing argument before \",\" (position 4)"},
};

// Writes a small chart database into a per-process temporary folder, with values chosen so that
// every case in kCases has a known result.
class ExpressionCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent test processes from sharing files.
        dir_ = fs::temp_directory_path() / ("kestrova-expr-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // 10B has one field for each operator (=, ?, <, >, ~), so IsEQ, IsQM, IsLT, IsGT and IsAP
        // each have a record to test. 11B (N=6, Z=5) is the [1,0] neighbour with X=3, and 10C
        // (N=4, Z=6) is the [-1,1] neighbour with X=5. No line exists for 9B, the [-1,0]
        // neighbour, so "absent" is undefined.
        write("nerith.dat",
              "test\n[\nX\n]\n10B (Z=5):X=2;T=stable;R=?;L<5;G>7;A~3;xFACTOR=10\n11B (Z=5):X=3\n10C (Z=6):X=5\n");
        // other.dat gives 10B the value Y=42 but gives 11B only Z, so "[[other]][1,0]Y" finds no Y
        // and stays undefined.
        write("other.dat", "[\n]\n10B (Z=5):Y=42\n11B (Z=5):Z=1\n");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Binary mode keeps the "\n" endings as written. The full path is returned so callers can pass
    // it to the CLI.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

}  // namespace

// All cases go into one chart and are evaluated for 10B alone. "chained" reads "add", another
// definition, by its name. The expected numbers come from the fixture's files next to cases.chr.
TEST_F(ExpressionCli, EveryFunctionOperatorAndReference) {
    std::string chart = "TITLE: cases\nBUILD:\n";
    for (const auto& c : kCases) chart += std::string("Def(") + c.name + "=" + c.expr + ")\n";
    chart += "ColorAccordingTo(funcs)\nEND BUILD\n";
    const std::string path = write("cases.chr", chart);
    const auto run =
        kestrova::test::run_command(std::string(KESTROVA_CLI) + " chart-eval " + path + " --nuclide 10B --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto j = nlohmann::json::parse(run.out);
    // Only one nuclide was requested, so the array holds exactly one element.
    ASSERT_EQ(j.size(), 1u);
    const auto& vars = j[0]["variables"];
    for (const auto& c : kCases) {
        const nlohmann::json* found = nullptr;
        for (const auto& v : vars)
            if (v["name"] == c.name) found = &v;
        // An undefined result is left out of the output instead of being printed with some value.
        if (c.value == kUndef) {
            EXPECT_EQ(found, nullptr) << c.name << " = " << c.expr;
        } else {
            ASSERT_NE(found, nullptr) << c.name << " = " << c.expr;
            // The tolerance is relative above 1 and absolute below it. For "pi", the expected
            // 3.141592653 differs from the computed value by about 5.9e-10, which is inside
            // 1e-9*3.14. For "mantissa", the allowance is about 0.012.
            EXPECT_NEAR((*found)["value"].get<double>(), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)))
                << c.name << " = " << c.expr;
        }
    }
    // The colour value of a quantity computed from "stable" is stable's.
    EXPECT_EQ(j[0]["value"].get<double>(), 1e33);
}

// All the broken definitions share one chart with a single sound one. Exit status 1 shows the
// errors were reported, and the "fine" line shows they did not stop the evaluation.
TEST_F(ExpressionCli, EachErrorTextAndNoExit) {
    std::string chart = "BUILD:\n";
    for (const auto& e : kErrors) chart += std::string("Def(e=") + e.expr + ")\n";
    chart += "Def(fine=NuclA())\nColorAccordingTo(fine)\nEND BUILD\n";
    const std::string path = write("errors.chr", chart);
    // For 11B, fine = NuclA() = 11, which is the text checked below.
    const auto run = kestrova::test::run_cli("chart-eval " + path + " --nuclide 11B --db-dir " + dir_.string());
    EXPECT_EQ(run.status, 1) << run.out;
    for (const auto& e : kErrors) EXPECT_NE(run.out.find(e.message), std::string::npos) << e.expr;
    // The chart still opened and the sound definition was evaluated.
    EXPECT_NE(run.out.find("fine:=11 | value 11"), std::string::npos) << run.out;
}

// The "?" operator of a record leaves its colour value undefined.
TEST(Expression, ColourValueOfUnknowns) {
    // The Value fields are taken here as value, undefined flag and operator. Either a '?' operator
    // or the undefined flag gives 5e36, while a defined '=' value passes through unchanged.
    EXPECT_EQ(ColourValue(Value{0, false, '?'}), 5e36);
    EXPECT_EQ(ColourValue(Value{3, false, '='}), 3);
    EXPECT_EQ(ColourValue(Value{3, true, '='}), 5e36);
    std::vector<Token> code;
    std::string error;
    // The four tokens have Neg second and Add last, so the negation applies to a before the
    // addition, not to the whole sum.
    ASSERT_TRUE(CompileExpression("-(a)+c", code, error));
    // A unary minus before "(" applies to the parenthesis alone: (-a)+c.
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code[1].kind, Neg);
    EXPECT_EQ(code.back().kind, Add);
}

// The exponent scales by one power of ten: the literal reads exactly as the
// same text does in C.
TEST(Expression, ExponentsReadExactly) {
    // Each literal must compile to a single token whose value is bit-for-bit equal to strtod's
    // (EXPECT_EQ, not EXPECT_NEAR). The list includes values near the low end of the range, such
    // as "123456789e-300".
    for (const char* text : {"1.1e-5", "123456789e-300", "7E22", "0.3e1", "25e-1"}) {
        std::vector<Token> code;
        std::string error;
        ASSERT_TRUE(CompileExpression(text, code, error)) << text;
        ASSERT_EQ(code.size(), 1u);
        EXPECT_EQ(code[0].value, std::strtod(text, nullptr)) << text;
    }
}

// Names of any length: nothing is cut at 128 characters.
TEST(Expression, LongNames) {
    const std::string name(300, 'v');
    // The 128-character prefix carries a different value (9). If the name were cut at 128
    // characters, the lookup would reach it and give 18 instead of 8.
    std::vector<Variable> vars{{name, 4, 0}, {name.substr(0, 128), 9, 0}};
    std::vector<Token> code;
    std::string error;
    ASSERT_TRUE(CompileExpression(name + "*2", code, error));
    // This is a minimal source: the nuclide is A=1, Z=1, variables are looked up in vars, and
    // every lookup of another nuclide or database returns a default Value.
    struct Source final : EvalSource {
        const std::vector<Variable>& v;
        explicit Source(const std::vector<Variable>& vars) : v(vars) {}
        int a() const override { return 1; }
        int z() const override { return 1; }
        Value variable(std::string_view n) const override { return FindVariable(v, n); }
        Value lookup(std::string_view, int, int, int) const override { return {}; }
    } source(vars);
    const Value r = Evaluate(code, source);
    EXPECT_FALSE(r.undefined);
    EXPECT_EQ(r.value, 8);
}

// A unary minus binds to its operand on the bundled database: for 3H
// (T = 12.32 y) -(Log10(T))+2 is -6.59, not -(Log10(T)+2). The chart lies
// alone in its folder: its databases come from the bundled charts.
TEST(ExpressionRealDatabase, UnaryMinusBeforeAParenthesisOrAFunction) {
    const fs::path dir = fs::temp_directory_path() / ("kestrova-expr-alone-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "minus.chr", std::ios::binary)
        << "TITLE: minus\nBUILD:\nDef(a=-(Log10(T))+2)\nDef(b=-Log10(T)+2)\nDef(c=-Sqrt(4)+1)\n"
           "ColorAccordingTo(a)\nEND BUILD\n";
    const auto run = kestrova::test::run_cli("chart-eval " + (dir / "minus.chr").string() + " --nuclide 3H --json");
    fs::remove_all(dir);
    ASSERT_EQ(run.status, 0) << run.out;
    // Parsing starts at the first "[\n" so that any text printed before the JSON is skipped.
    const auto j = nlohmann::json::parse(run.out.substr(run.out.find("[\n")));
    std::map<std::string, double> got;
    for (const auto& v : j[0]["variables"]) got[v["name"]] = v["value"].get<double>();
    // T in seconds is 12.32 y * 365.2422 d * 86400 s, about 3.888e8 s. Its log10 is about 8.59, so
    // both a and b come to about -6.59, and c = -2+1 = -1 exactly.
    const double log_t = std::log10(12.32 * 365.2422 * 86400);
    EXPECT_NEAR(got["a"], -log_t + 2, 1e-5);
    EXPECT_NEAR(got["a"], -6.59, 0.005);
    EXPECT_NEAR(got["b"], -log_t + 2, 1e-5);
    EXPECT_EQ(got["c"], -1);
}

// Blanks around a definition's name are no part of it; a refused reference
// to a fourth database leaves the rest of the set-up alone; values known
// only as "?" give no defined results.
TEST_F(ExpressionCli, NamesReferencesAndUnknownValues) {
    write("nerith.dcy", "10B (Z=5);bdau=10006\n");
    const std::string path = write("set-up.chr",
                                   "BUILD:\n"
                                   "Def(LogX = Log10(X))\n"
                                   "Def(far=\"[[a]]x\"+\"[[b]]x\"+\"[[c]]x\")\n"
                                   "Def(r2=R*2)\n"
                                   "Def(rcopy=R)\n"
                                   "Def(req=EQ(R,0))\n"
                                   "Def(rif=If(R,1,2))\n"
                                   "Def(rval=Val(R))\n"
                                   "Def(rq=IsQM(R))\n"
                                   "Def(missing2=Missing*2)\n"
                                   "ColorAccordingTo(LogX)\nEND BUILD\n");
    const auto run = kestrova::test::run_cli("chart-eval " + path + " --nuclide 10B --json");
    EXPECT_EQ(run.status, 1) << run.out;  // the refused definition
    EXPECT_NE(run.out.find("Number of database can't be > 3"), std::string::npos) << run.out;
    // No database "a" was looked for, and the chart was set up.
    EXPECT_EQ(run.out.find("a.dat"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("busy or missing"), std::string::npos) << run.out;
    // The error message comes before the JSON, so parsing again starts at "[\n".
    const auto j = nlohmann::json::parse(run.out.substr(run.out.find("[\n")));
    std::map<std::string, double> got;
    for (const auto& v : j[0]["variables"]) got[v["name"]] = v["value"].get<double>();
    // The definition is found as "LogX", with the blanks around the name dropped. Log10 of X=2 is
    // about 0.301, and that is also the colour value.
    EXPECT_NEAR(got.at("LogX"), std::log10(2.0), 1e-6);
    EXPECT_NEAR(j[0]["value"].get<double>(), std::log10(2.0), 1e-6);
    // R is "?" on 10B. Arithmetic, copying, comparison and If on R give no result, and so does
    // Missing*2. Val(R) gives 0 and IsQM(R) gives 1.
    for (const char* unknown : {"r2", "rcopy", "req", "rif", "missing2"}) EXPECT_EQ(got.count(unknown), 0u) << unknown;
    EXPECT_EQ(got.at("rval"), 0);
    EXPECT_EQ(got.at("rq"), 1);
}

// Messages name the chart file's own line.
TEST(ExpressionLines, MessagesNameTheFilesLine) {
    Chart c;
    kestrova::CollectingSink sink;
    ReadChartText(
        "TITLE: lines\nINIT:\nFontSize(15)\nEND INIT\nBUILD:\nDef(fine=1)\nDef(bad=Sqrt(4,9))\n"
        "Nucleus(A=?)\nDef(far=\"[[a]]x\"+\"[[b]]x\"+\"[[c]]x\")\nEND BUILD\n",
        c, sink);
    ASSERT_EQ(sink.items.size(), 3u);
    EXPECT_EQ(sink.items[0].line, 7);
    EXPECT_EQ(sink.items[1].line, 8);
    EXPECT_EQ(sink.items[2].line, 9);
}
