// Expressions of chart definitions, run through kestrova-cli chart-eval
// over a small chart database.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "chart/expression.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;
using namespace kestrova::chart;

namespace {

constexpr double kUndef = 1e300;  // expected: no defined result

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
    {"negparen", "-(1)+2", -3},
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
    {"leftover", "1 2", kUndef},
    {"funcs", "Log10(T)+Sqrt(NuclA())*Exp(0)", 33 + std::sqrt(10.0)},
};

const struct {
    const char* expr;
    const char* message;
} kErrors[] = {
    {"1e", "E? Syntax error"},      {"1e401", "E? Syntax error"},
    {"abc(1)", "Syntex error"},     {".5", "Unrecognized expression: .5"},
    {"(1+2", "Unbalanced ()"},      {"1+2)", "Unbalanced ()"},
    {"1,2", "Unbalanced ()"},       {"\"[[a]x\"", "Unbalanced [[]]"},
    {"\"[1,0x\"", "Unbalanced []"}, {"\"[[d1]]x\"+\"[[d2]]x\"+\"[[d3]]x\"", "Number of database can't be > 3"},
};

class ExpressionCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kestrova-expr-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        write("nerith.dat",
              "test\n[\nX\n]\n10B (Z=5):X=2;T=stable;R=?;L<5;G>7;A~3;xFACTOR=10\n11B (Z=5):X=3\n10C (Z=6):X=5\n");
        write("other.dat", "[\n]\n10B (Z=5):Y=42\n11B (Z=5):Z=1\n");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

}  // namespace

TEST_F(ExpressionCli, EveryFunctionOperatorAndReference) {
    std::string chart = "TITLE: cases\nBUILD:\n";
    for (const auto& c : kCases) chart += std::string("Def(") + c.name + "=" + c.expr + ")\n";
    chart += "ColorAccordingTo(funcs)\nEND BUILD\n";
    const std::string path = write("cases.chr", chart);
    const auto run =
        kestrova::test::run_command(std::string(KESTROVA_CLI) + " chart-eval " + path + " --nuclide 10B --json");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j.size(), 1u);
    const auto& vars = j[0]["variables"];
    for (const auto& c : kCases) {
        const nlohmann::json* found = nullptr;
        for (const auto& v : vars)
            if (v["name"] == c.name) found = &v;
        if (c.value == kUndef) {
            EXPECT_EQ(found, nullptr) << c.name << " = " << c.expr;
        } else {
            ASSERT_NE(found, nullptr) << c.name << " = " << c.expr;
            EXPECT_NEAR((*found)["value"].get<double>(), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)))
                << c.name << " = " << c.expr;
        }
    }
    EXPECT_NEAR(j[0]["value"].get<double>(), 33 + std::sqrt(10.0), 1e-9);
}

TEST_F(ExpressionCli, EachErrorTextAndNoExit) {
    std::string chart = "BUILD:\n";
    for (const auto& e : kErrors) chart += std::string("Def(e=") + e.expr + ")\n";
    chart += "Def(fine=NuclA())\nColorAccordingTo(fine)\nEND BUILD\n";
    const std::string path = write("errors.chr", chart);
    const auto run = kestrova::test::run_cli("chart-eval " + path + " --nuclide 11B --db-dir " + dir_.string());
    EXPECT_EQ(run.status, 1) << run.out;
    for (const auto& e : kErrors) EXPECT_NE(run.out.find(e.message), std::string::npos) << e.expr;
    // The chart still opened and the sound definition was evaluated.
    EXPECT_NE(run.out.find("fine:=11 | value 11"), std::string::npos) << run.out;
}

// The "?" operator of a record leaves its colour value undefined.
TEST(Expression, ColourValueOfUnknowns) {
    EXPECT_EQ(ColourValue(Value{0, false, '?'}), 5e36);
    EXPECT_EQ(ColourValue(Value{3, false, '='}), 3);
    EXPECT_EQ(ColourValue(Value{3, true, '='}), 5e36);
    std::vector<Token> code;
    std::string error;
    ASSERT_TRUE(CompileExpression("-(a)+c", code, error));
    // A unary minus before "(" applies to the whole rest: -(a+c).
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(code.back().kind, Neg);
}

// The exponent scales by one power of ten: the literal reads exactly as the
// same text does in C.
TEST(Expression, ExponentsReadExactly) {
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
    std::vector<Variable> vars{{name, 4, 0}, {name.substr(0, 128), 9, 0}};
    std::vector<Token> code;
    std::string error;
    ASSERT_TRUE(CompileExpression(name + "*2", code, error));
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
