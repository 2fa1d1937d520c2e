#include "mtext/mtext.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ensdf/comments.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/quantities.hpp"
#include "ensdf/values.hpp"
#include "gfx/recording_canvas.hpp"
#include "mtext/markup.hpp"
#include "test_support.hpp"

namespace kestrova::mtext {
namespace {

using gfx::RecordingCanvas;
using Record = RecordingCanvas::Record;

// At size 20 the recording surface makes every character 10 wide; scripts
// are 15 high (7.5 wide) and sit 8 above or below the baseline; the line
// height is 26 and a text's first line counts 17.
constexpr int kSize = 20;

LayoutParams params(int width, int indent = 20) {
    LayoutParams p;
    p.size = kSize;
    p.width = width;
    p.indent = indent;
    return p;
}

std::vector<Record> draw(MText& t, double x = 100, double y = 50, Align align = Align::Left) {
    RecordingCanvas c;
    t.draw(c, x, y, align);
    return c.texts();
}

std::vector<Record> draw(std::string_view text, LayoutParams p = params(600)) {
    RecordingCanvas c;
    MText t(text);
    t.layout(c, p);
    return draw(t);
}

std::string shown(const std::vector<Record>& runs) {
    std::string s;
    for (const Record& r : runs) s += r.shown;
    return s;
}

// The text of each line.
std::vector<std::string> line_texts(const MText& t) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (const Line& l : t.lines()) {
        out.push_back(t.text().substr(from, l.end - from));
        from = l.end;
    }
    return out;
}

// One drawn run as a test expects it.
struct Drawn {
    std::string shown;
    double x, y;
    int height;
    bool symbol;
};

void expect_runs(const std::vector<Record>& got, const std::vector<Drawn>& want) {
    ASSERT_EQ(got.size(), want.size()) << shown(got);
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE("run " + std::to_string(k) + " \"" + want[k].shown + "\"");
        EXPECT_EQ(got[k].shown, want[k].shown);
        EXPECT_DOUBLE_EQ(got[k].p.x, want[k].x);
        EXPECT_DOUBLE_EQ(got[k].p.y, want[k].y);
        EXPECT_EQ(got[k].font.pixel_height, want[k].height);
        EXPECT_EQ(got[k].font.is_symbol(), want[k].symbol);
    }
}

// ---------------------------------------------------------------------------
// Reading the markup

TEST(MarkupParse, BarFormMapsSignsToSymbolCodes) {
    const std::string from = "!'()*+-<=>?ag";
    const std::vector<int> to = {211, 176, 172, 174, 180, 177, 177, 163, 185, 179, 187, 'a', 'g'};
    for (std::size_t k = 0; k < from.size(); ++k)
        EXPECT_EQ(bar_symbol(static_cast<unsigned char>(from[k])), to[k]) << from[k];
}

TEST(MarkupParse, MarkerKeysAreBlankPaddedHexadecimal) {
    struct Case {
        const char* text;
        std::uint16_t key;
        unsigned char c1, c2;
        bool raised;
        std::size_t elements;  // the marker and what follows it
    };
    const std::vector<Case> cases = {
        {"\x04  5a", 0x005, 'a', 0, true, 1},
        {"\x04 1f\x86", 0x01f, 0x86, 0, true, 1},
        {"\x03"
         "40c12",
         0x40c, '1', '2', false, 1},  // two digits make one marker
        {"\x03"
         "40c1a",
         0x40c, '1', 0, false, 2},  // a digit and a letter: the letter is text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + 1);
        Parsed p;
        parse_markup(c.text, p);
        ASSERT_EQ(p.elements.size(), c.elements);
        const Element& e = p.elements[0];
        EXPECT_EQ(e.kind, ElementKind::Marker);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.code, c.c1);
        EXPECT_EQ(e.code2, c.c2);
        EXPECT_EQ((e.flags & kRaised) != 0, c.raised);
        EXPECT_EQ(p.marks, 1);
    }
}

TEST(MarkupParse, TextsCutShortEndQuietly) {
    // A bar, a brace or a marker at the very end of the text.
    for (const char* text : {"ab|", "ab{", "ab\x04 1", "ab\x05 1", "ab\\"}) {
        SCOPED_TRACE(text);
        Parsed p;
        parse_markup(text, p);
        EXPECT_GE(p.elements.size(), 2u);
        EXPECT_EQ(p.marks, 0);
        for (const Element& e : p.elements) EXPECT_LT(e.pos, p.text_size);
    }
}

// ---------------------------------------------------------------------------
// Where characters are drawn

TEST(MTextDraw, ScriptsSymbolsAndStylesSitWhereTheMarkupSays) {
    struct Case {
        const char* text;
        std::vector<Drawn> runs;
    };
    const std::vector<Case> cases = {
        {"I{-|g}", {{"I", 100, 50, 20, false}, {"γ", 110, 58, 15, true}}},
        {"|DI{-|g}", {{"Δ", 100, 50, 20, true}, {"I", 110, 50, 20, false}, {"γ", 120, 58, 15, true}}},
        {"|b{+-}", {{"β", 100, 50, 20, true}, {"−", 110, 42, 15, true}}},
        {"{+60}Co", {{"60", 100, 42, 15, false}, {"Co", 115, 50, 20, false}}},
        {"1.2|*10{+-5}",
         {{"1.2", 100, 50, 20, false},
          {"×", 130, 50, 20, true},
          {"10", 140, 50, 20, false},
          {"−", 160, 42, 15, true},
          {"5", 167.5, 42, 15, false}}},
        // A minus outside the bar form is a true minus sign.
        {"a-b", {{"a", 100, 50, 20, false}, {"−", 110, 50, 20, true}, {"b", 120, 50, 20, false}}},
        // A style character not in the list changes nothing.
        {"c{Xab}d", {{"c", 100, 50, 20, false}, {"ab", 110, 50, 20, false}, {"d", 130, 50, 20, false}}},
        // Symbol-font groups keep the height; "R" lowers by 0.4 of the base size.
        {"{1ab}{|g}", {{"αβ", 100, 50, 20, true}, {"γ", 120, 50, 20, true}}},
        {"{R10}x", {{"10", 100, 58, 20, false}, {"x", 120, 50, 20, false}}},
        // Nested scripts shrink again and move by 0.4 of their own height.
        {"{+{+x}}y", {{"x", 100, 36, 11, false}, {"y", 105.5, 50, 20, false}}},
        {"{-a{+b}}", {{"a", 100, 58, 15, false}, {"b", 107.5, 52, 11, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_runs(draw(c.text), c.runs);
    }
}

TEST(MTextDraw, StyleGroupsSetWeightSlantUnderlineAndStrikeOut) {
    const auto runs = draw("{Bb}{Ii}{Uu}{Oo}{B{Ibi}}");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].font.weight, 700);
    EXPECT_TRUE(runs[1].font.italic);
    EXPECT_TRUE(runs[2].font.underline);
    EXPECT_TRUE(runs[3].font.strike_out);
    EXPECT_EQ(runs[4].font.weight, 700);
    EXPECT_TRUE(runs[4].font.italic);
    for (const Record& r : runs) EXPECT_EQ(r.font.face, "Times New Roman");
    // A symbol group inherits weight and slant.
    const auto sym = draw("{B{I{1a}}}");
    ASSERT_EQ(sym.size(), 1u);
    EXPECT_EQ(sym[0].font.face, "SYMBOL");
    EXPECT_EQ(sym[0].font.weight, 700);
    EXPECT_TRUE(sym[0].font.italic);
}

TEST(MTextDraw, BarCharactersShowTheirSymbols) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"|!", "©"}, {"|'", "°"}, {"|(", "←"}, {"|)", "→"}, {"|*", "×"}, {"|+", "±"}, {"|-", "±"}, {"|<", "≤"},
        {"|=", "≠"}, {"|>", "≥"}, {"|?", "≈"}, {"|a", "α"}, {"|b", "β"}, {"|g", "γ"}, {"|D", "Δ"}, {"|m", "μ"},
        {"|p", "π"}, {"|t", "τ"}, {"|e", "ε"}, {"|n", "ν"}, {"|W", "Ω"}, {"||", "|"}, {"|{", "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = draw(c.text);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].shown, c.shown);
        EXPECT_EQ(runs[0].font.face, "SYMBOL");
        EXPECT_DOUBLE_EQ(runs[0].width, 10.0);
    }
}

TEST(MTextDraw, EmptyTextShowsNull) {
    MText t;
    EXPECT_EQ(t.text(), "(null)");
    EXPECT_EQ(shown(draw(t)), "(null)");
    EXPECT_EQ(MText("").text(), "(null)");
    // Appending to an empty text replaces the placeholder.
    MText a("");
    a.append("{+60}", "Co");
    EXPECT_EQ(a.text(), "{+60}Co");
    a.append(" |b{+-}");
    EXPECT_EQ(shown(draw(a)), "60Co β−");
}

TEST(MTextDraw, ClosingBraceWithoutGroupIsAnOrdinaryCharacter) {
    // As in real comments: the text goes on after the stray brace.
    const char* text = "T$ |t|<100 fs } (1971De34)";
    MText t(text);
    RecordingCanvas c;
    t.layout(c, params(1000));
    const auto runs = draw(t);
    EXPECT_EQ(shown(runs), "T$ τ≤100 fs } (1971De34)");
    EXPECT_DOUBLE_EQ(t.max_width(), 24 * 10.0);  // every character measured
    for (const Record& r : runs) EXPECT_DOUBLE_EQ(r.p.y, 50);
    // A stray brace inside a group closes it; the next one is a character.
    EXPECT_EQ(shown(draw("{Ba}b}c")), "ab}c");
    // A group still open at the end of the text closes there.
    const auto open = draw("a{Bbc");
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].shown, "bc");
    EXPECT_EQ(open[1].font.weight, 700);
}

TEST(MTextDraw, StackContinuesAtTheEndOfTheFirstRow) {
    // value_markup("1.2", "+3-12") stacks -12 over +3 (the longer row first).
    const std::string text = ensdf::value_markup("1.2", "+3-12", true, false) + " keV";
    expect_runs(draw(text), {{"1.2 ", 100, 50, 20, false},
                             {"−", 140, 58, 15, true},
                             {"12", 147.5, 58, 15, false},
                             {"+3", 140, 42, 15, false},
                             {" keV", 162.5, 50, 20, false}});
    const auto runs = draw(text);
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_TRUE(runs[k].font.italic);
    // Even when the first row is the shorter one.
    const auto shorter = draw("\x01{+ab}\x02{-abcd}\x02z");
    ASSERT_EQ(shorter.size(), 3u);
    EXPECT_DOUBLE_EQ(shorter[2].p.x, 115);
}

// ---------------------------------------------------------------------------
// Markers and regions

TEST(MTextMarks, FootnoteMarkersAreColouredRaisedAndListed) {
    struct Case {
        bool printer;
        gfx::Color color;
    };
    for (const Case& k : {Case{false, kMarkerColor}, Case{true, gfx::kBlack}}) {
        SCOPED_TRACE(k.printer ? "printer" : "screen");
        MText t("E\x04  3ab");
        RecordingCanvas c;
        c.set_printer(k.printer);
        t.layout(c, params(600));
        EXPECT_EQ(t.mark_count(), 1);
        c.set_text_color(gfx::rgb(1, 2, 3));
        t.draw(c, 100, 50);
        const auto runs = c.texts();
        ASSERT_EQ(runs.size(), 3u);
        // One eighth of the size before the marker; raised by a fifth of the
        // line height (26).
        EXPECT_EQ(runs[1].shown, "a");
        EXPECT_DOUBLE_EQ(runs[1].p.x, 112.5);
        EXPECT_DOUBLE_EQ(runs[1].p.y, 50 - 26 / 5.0);
        EXPECT_EQ(runs[1].color, k.color);
        EXPECT_EQ(runs[2].shown, "b");
        EXPECT_DOUBLE_EQ(runs[2].p.x, 122.5);
        EXPECT_EQ(runs[2].color, gfx::rgb(1, 2, 3));  // the text colour comes back
        ASSERT_EQ(t.marks().size(), 1u);
        const Mark& m = t.marks()[0];
        EXPECT_DOUBLE_EQ(m.x0, 112.5);
        EXPECT_DOUBLE_EQ(m.x1, 122.5);
        EXPECT_DOUBLE_EQ(m.y, 50);
        EXPECT_EQ(m.c1, 'a');
        EXPECT_EQ(m.key, 3);
    }
}

TEST(MTextMarks, BandMarkersAndRegions) {
    // A band marker: code 0x401, marker "12", not raised; key digits are not drawn.
    MText band(
        "  \x03"
        "40112");
    RecordingCanvas c;
    band.layout(c, params(600));
    const auto runs = draw(band);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].shown, "12");
    EXPECT_DOUBLE_EQ(runs[0].p.x, 102.5);  // leading blanks take no width
    EXPECT_DOUBLE_EQ(runs[0].p.y, 50);
    ASSERT_EQ(band.marks().size(), 1u);
    EXPECT_EQ(band.marks()[0].key, 0x401);
    EXPECT_EQ(band.marks()[0].c2, '2');

    // A clickable region takes no space and draws nothing of its own.
    MText link("see \x05 2aLink\x06.");
    link.layout(c, params(600));
    EXPECT_EQ(shown(draw(link)), "see Link.");
    ASSERT_EQ(link.marks().size(), 1u);
    const Mark& m = link.marks()[0];
    EXPECT_DOUBLE_EQ(m.x0, 140);
    EXPECT_DOUBLE_EQ(m.x1, 180);
    EXPECT_EQ(m.c1, 0);
    EXPECT_EQ(m.key, 0x2a);
}

TEST(MTextMarks, RegionOverALineBreakGivesOneMarkPerLine) {
    MText t("ab \x05  1cd ef\x06 g");
    RecordingCanvas c;
    t.layout(c, params(65));
    ASSERT_EQ(t.lines().size(), 2u);
    draw(t);
    ASSERT_EQ(t.marks().size(), 2u);
    EXPECT_DOUBLE_EQ(t.marks()[0].x0, 130);
    EXPECT_DOUBLE_EQ(t.marks()[0].x1, 150);
    EXPECT_DOUBLE_EQ(t.marks()[0].y, 50);
    EXPECT_DOUBLE_EQ(t.marks()[1].x0, 120);  // the continuation line's indent
    EXPECT_DOUBLE_EQ(t.marks()[1].x1, 140);
    EXPECT_DOUBLE_EQ(t.marks()[1].y, 76);
    EXPECT_EQ(t.marks()[1].key, 1);
}

TEST(MTextMarks, MarkerFromTheFootnoteCollector) {
    std::vector<ensdf::Comm> store(11);
    ensdf::Comm& note = store[10];
    note.rtype = 'L';
    note.isym = {ensdf::kQ_E};
    note.falg = {'A'};
    note.footnote = '\x86';  // dagger
    std::vector<const ensdf::Comm*> comments;
    for (const auto& cm : store) comments.push_back(&cm);
    std::vector<std::string> cells = {"1234.5"};
    ensdf::collect_footnote_markers(comments, 'L', 'A', {ensdf::kQ_E}, cells);

    MText t(cells[0]);
    RecordingCanvas c;
    t.layout(c, params(600));
    EXPECT_EQ(shown(draw(t)), "1234.5†");
    ASSERT_EQ(t.marks().size(), 1u);
    EXPECT_EQ(t.marks()[0].key, 10);
    EXPECT_EQ(t.marks()[0].c1, 0x86);
}

// ---------------------------------------------------------------------------
// Line breaking

TEST(MTextLayout, BreaksAtTheLastCandidateOrBeforeTheOverflow) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"aaaa bbbb cccc", 100, {"aaaa bbbb", " cccc"}},
        {"abcdefghijkl", 100, {"abcdefghij", "kl"}},
        // May break after the comma; never after a point before a digit.
        {"1.5,2.0", 45, {"1.5,", "2.0"}},
        {"a 12.5", 55, {"a", " 12.5"}},
        {"a 12.x", 55, {"a 12.", "x"}},
        {"a b-cd", 55, {"a b-", "cd"}},
        {"a b-5d", 55, {"a", " b-5d"}},
        {"a b+cd", 55, {"a b+", "cd"}},
        {"a b;cd", 55, {"a b;", "cd"}},
        {"a b=cd", 55, {"a b=", "cd"}},
        {"a b)cd", 55, {"a b)", "cd"}},
        {"a b|?cd", 55, {"a b|?", "cd"}},
        // Not before ",", ".", ";" or ")".
        {"a b),d", 55, {"a b),", "d"}},
        {"a b=)d", 55, {"a b=)", "d"}},
    };
    RecordingCanvas c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        MText t(k.text);
        t.layout(c, params(k.width, 0));
        EXPECT_EQ(line_texts(t), k.lines);
    }
}

TEST(MTextLayout, ExtentsIndentAndHeight) {
    RecordingCanvas c;
    MText t("aaaa bbbb cccc");
    t.layout(c, params(100));
    ASSERT_EQ(t.lines().size(), 2u);
    EXPECT_DOUBLE_EQ(t.lines()[0].extent, 90);
    EXPECT_DOUBLE_EQ(t.lines()[1].indent, 20);
    EXPECT_DOUBLE_EQ(t.lines()[1].extent, 60);  // the leading blank takes no width
    EXPECT_DOUBLE_EQ(t.max_width(), 90);
    EXPECT_EQ(t.height(), 17 + 26);
    // Continuation lines start at the indent, one line height lower.
    const auto runs = draw(t);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].shown, "cccc");
    EXPECT_DOUBLE_EQ(runs[1].p.x, 120);
    EXPECT_DOUBLE_EQ(runs[1].p.y, 76);
}

TEST(MTextLayout, ForcedBreaksStartAtZeroAndSkipEmptyLines) {
    RecordingCanvas c;
    MText t("ab\\ncd\\n\\nef");
    t.layout(c, params(600));
    EXPECT_EQ(line_texts(t), (std::vector<std::string>{"ab\\n", "cd\\n", "\\nef"}));
    const auto runs = draw(t);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].shown, "ef");
    EXPECT_DOUBLE_EQ(runs[1].p.x, 100);  // no indent after a forced break
    EXPECT_DOUBLE_EQ(runs[2].p.x, 100);
    EXPECT_DOUBLE_EQ(runs[2].p.y, 50 + 2 * 26);
    EXPECT_EQ(t.height(), 17 + 2 * 26);
}

// A literal reading of the breaking rule, with indent plus one character
// wider than the line, stores empty lines for ever. Each line must keep at
// least one character.
TEST(MTextLayout, NarrowWidthsStillPlaceOneCharacterPerLine) {
    struct Case {
        int width, indent;
    };
    RecordingCanvas c;
    for (const Case& k : {Case{5, 20}, Case{0, 20}, Case{-10, 20}, Case{15, 20}, Case{9, 0}}) {
        SCOPED_TRACE(std::to_string(k.width) + "/" + std::to_string(k.indent));
        MText t("abcdef");
        t.layout(c, params(k.width, k.indent));
        EXPECT_EQ(line_texts(t), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

        // Marked-up text: a bounded number of lines, each advancing.
        const std::string value = "E{-|g}=" + ensdf::value_markup("1.2E-05", "3", true, false) + " keV";
        MText v(value);
        v.layout(c, params(k.width, k.indent));
        EXPECT_LE(v.lines().size(), value.size());
        std::uint32_t last = 0;
        for (const Line& l : v.lines()) {
            EXPECT_GT(l.end, last);
            last = l.end;
        }
        EXPECT_EQ(last, value.size());
        // Blanks that open a line take no width and are not drawn.
        std::string s = shown(draw(v));
        std::erase(s, ' ');
        EXPECT_EQ(s, "Eγ=1.2×10−53keV");
    }
}

TEST(MTextLayout, NoLineIsWiderThanTheWidthUnlessItHoldsOneCharacter) {
    // The rest carried to a continuation line can itself overflow there.
    RecordingCanvas c;
    MText t("a bbbbbbbbb");
    t.layout(c, params(100));
    EXPECT_EQ(line_texts(t), (std::vector<std::string>{"a", " bbbbbbbb", "b"}));
    for (const Line& l : t.lines()) EXPECT_LE(l.extent, 100);
}

TEST(MTextLayout, PlainLayoutBreaksAfterLettersAndSkipsMarkerKeys) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"abc def", 45, {"abc", " def"}},
        {"ab(c", 35, {"a", "b(c"}},
        {"(1)(2)", 35, {"(1)", "(2)"}},
        {"1,23", 35, {"1,2", "3"}},  // a comma is no candidate here
    };
    RecordingCanvas c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        MText t(k.text);
        t.layout_plain(c, params(k.width, 0));
        EXPECT_TRUE(t.plain());
        EXPECT_EQ(line_texts(t), k.lines);
    }
    MText m("x\x03  1a{+2}");
    m.layout_plain(c, params(600));
    EXPECT_DOUBLE_EQ(m.max_width(), 10 + 2.5 + 5 * 10);
    const auto runs = draw(m);
    EXPECT_EQ(shown(runs), "xa{+2}");  // markup is not read
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_DOUBLE_EQ(runs[1].p.x, 112.5);
}

// ---------------------------------------------------------------------------
// Alignment and single lines

TEST(MTextDraw, AlignmentWithinTheLayoutWidth) {
    struct Case {
        Align align;
        double x;
    };
    RecordingCanvas c;
    for (const Case& k : {Case{Align::Left, 100}, Case{Align::Right, 170}, Case{Align::Centre, 135}}) {
        MText t("abc");
        t.layout(c, params(100));
        const auto runs = draw(t, 100, 50, k.align);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_DOUBLE_EQ(runs[0].p.x, k.x);
        EXPECT_DOUBLE_EQ(runs[0].p.y, 50);
    }
    // Several lines start at x; centred, the last baseline sits on y.
    MText t("aaaa bbbb cccc");
    t.layout(c, params(100));
    const auto right = draw(t, 100, 50, Align::Right);
    EXPECT_DOUBLE_EQ(right[0].p.x, 100);
    const auto centre = draw(t, 100, 50, Align::Centre);
    EXPECT_DOUBLE_EQ(centre[0].p.x, 100);
    EXPECT_DOUBLE_EQ(centre[0].p.y, 24);
    EXPECT_DOUBLE_EQ(centre[1].p.y, 50);
}

TEST(MTextDraw, SingleLineWithoutLayout) {
    struct Case {
        Align align;
        double start, end;
    };
    for (const Case& k : {Case{Align::Left, 100, 140}, Case{Align::Right, 60, 100}, Case{Align::Centre, 80, 120}}) {
        RecordingCanvas c;
        EXPECT_DOUBLE_EQ(draw_markup_line(c, "ab\\ncd", 100, 50, kSize, k.align), k.end);
        const auto runs = c.texts();
        EXPECT_EQ(shown(runs), "abcd");  // forced breaks are ignored
        EXPECT_DOUBLE_EQ(runs.front().p.x, k.start);
    }
    RecordingCanvas c;
    TextMetrics m(c);
    EXPECT_DOUBLE_EQ(markup_line_width(m, "E{-|g}", kSize), 17.5);
    EXPECT_DOUBLE_EQ(draw_markup_line(m, "{B{+3}H}", 0, 20, kSize), 17.5);
}

// ---------------------------------------------------------------------------
// Texts the data model produces

TEST(MTextDraw, RealMarkupFromTheValueFormatters) {
    struct Case {
        std::string markup;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {ensdf::title_markup("60CO B- DECAY (5.271 Y)", false), "60Co β− decay (5.271 y)"},
        {ensdf::title_markup("58NI(P,G)", true), "58Ni(p,γ)"},
        {ensdf::value_markup("1.2E-05", "3", true, false), "1.2×10−5 3"},
        {ensdf::value_markup("1234.5", "LE", true, false), "≤1234.5"},
        {ensdf::value_markup("0.25", "AP", true, true), "≈0.25"},
        {ensdf::half_life_markup("10 US", "2", true), "10 μs 2"},
        {ensdf::half_life_markup("5.271 Y", "+12-8", true), "5.271 y+12−8"},
        {ensdf::half_life_markup("1.5 MEV", "GT", true), ">1.5 MeV"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.markup);
        EXPECT_EQ(shown(draw(k.markup)), k.shown);
    }

    // The title: the mass number and the minus raised, beta in the symbol font.
    expect_runs(draw(ensdf::title_markup("60CO B- DECAY (5.271 Y)", false)),
                {{"60", 100, 42, 15, false},
                 {"Co ", 115, 50, 20, false},
                 {"β", 145, 50, 20, true},
                 {"−", 155, 42, 15, true},
                 {" decay (5.271 y)", 162.5, 50, 20, false}});
    for (const Record& r : draw(ensdf::title_markup("58NI(P,G)", true))) EXPECT_EQ(r.font.weight, 700);
    // The uncertainty is italic.
    const auto v = draw(ensdf::value_markup("1234.5", "3", true, false));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FALSE(v[0].font.italic);
    EXPECT_EQ(v[1].shown, "3");
    EXPECT_TRUE(v[1].font.italic);
}

TEST(MTextDraw, EveryQuantityLabelDrawsWithoutMarkupLeft) {
    RecordingCanvas c;
    TextMetrics m(c);
    int labels = 0;
    for (int q = 0; q < ensdf::kQuantitySlots; ++q) {
        const std::string_view label = ensdf::quantity_label(q);
        if (label.empty()) continue;
        ++labels;
        SCOPED_TRACE(std::string(label));
        MText t(label, params(600));
        t.ensure_layout(m);
        EXPECT_EQ(t.lines().size(), 1u);
        const std::string s = shown(draw(t));
        EXPECT_FALSE(s.empty());
        EXPECT_EQ(s.find_first_of("{}|"), std::string::npos);
    }
    EXPECT_GT(labels, 100);
}

// Where the first closing brace with no group open stands, or npos.
std::size_t stray_brace(std::string_view t) {
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '|')
            ++i;
        else if (t[i] == '{')
            ++depth, ++i;
        else if (t[i] == '}' && depth-- == 0)
            return i;
    }
    return std::string_view::npos;
}

TEST(MTextDraw, RealCommentsWithAStrayBraceDrawTheirWholeText) {
    const auto path = test::shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.031";
    std::string text, error;
    if (!ensdf::read_file(path.string(), text, error)) GTEST_SKIP() << "ensdf.031 is not in ../shared/data";
    const auto index = ensdf::scan_datasets(text);
    RecordingCanvas c;
    TextMetrics m(c);
    int stray = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const auto e = ensdf::parse_dataset(text, index, i, true, nullptr);
        ASSERT_NE(e, nullptr);
        for (const auto& cm : e->comments()) {
            const std::string& t = cm->ctext;
            const std::size_t brace = stray_brace(t);
            if (brace == std::string::npos) continue;
            ++stray;
            SCOPED_TRACE(t);
            MText mt(t);
            mt.layout(m, params(300));  // the comment column of tables
            const std::string s = shown(draw(mt));
            // The brace is drawn and what follows it too.
            const std::size_t at = s.rfind('}');
            ASSERT_NE(at, std::string::npos);
            const std::string_view tail = std::string_view(t).substr(brace + 1);
            if (tail.find_first_not_of(' ') != std::string_view::npos) {
                EXPECT_NE(s.find_first_not_of(' ', at + 1), std::string::npos);
            }
            if (t.find("fs } (1971De34)") != std::string::npos) {
                quoted = true;
                EXPECT_NE(s.find("τ≤100 fs } (1971De34)"), std::string::npos);
            }
        }
    }
    EXPECT_GT(stray, 0);
    EXPECT_TRUE(quoted);
}

// ---------------------------------------------------------------------------
// Measuring once

TEST(MTextLayout, CharacterWidthsAreMeasuredOncePerFont) {
    RecordingCanvas c;
    TextMetrics m(c);
    const std::string text = ensdf::value_markup("1.2E-05", "+3-12", true, false) + " E{-|g}";
    MText first(text);
    first.layout(m, params(600));
    const std::size_t calls = c.measure_calls();
    EXPECT_GT(calls, 0u);
    std::vector<MText> many(1000, MText(text));
    for (MText& t : many) t.layout(m, params(80));
    EXPECT_EQ(c.measure_calls(), calls);
    EXPECT_EQ(many.back().lines(), many.front().lines());
}

// ---------------------------------------------------------------------------
// Lists of texts

TEST(MTextArray, ItemsSlotsAndAppending) {
    MTextArray a("Comments");
    EXPECT_EQ(a.name(), "Comments");
    a.add("");
    a.add("abc");
    a.add("a", "b");
    a.add("", "");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a.item(0), nullptr);
    EXPECT_EQ(a.item(2)->text(), "ab");
    EXPECT_EQ(a.item(3), nullptr);
    EXPECT_TRUE(a.append(0, "x"));  // creates the item in the empty slot
    EXPECT_EQ(a.item(0)->text(), "x");
    EXPECT_TRUE(a.append("y"));  // the last item
    EXPECT_EQ(a.item(3)->text(), "y");
    EXPECT_TRUE(a.append(1, "d"));
    EXPECT_EQ(a.item(1)->text(), "abcd");
    EXPECT_FALSE(a.append(9, "z"));
    EXPECT_EQ(a.item(9), nullptr);
    a.clear();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_TRUE(a.append("new"));
    EXPECT_EQ(a.item(0)->text(), "new");
}

TEST(MTextArray, SetParamKeepsZerosAndLaysOutAgainOnChange) {
    MTextArray a("cells");
    EXPECT_EQ(a.params(), (LayoutParams{13, 600, 17, 20}));
    a.add("aaaa bbbb cccc");
    RecordingCanvas c;
    EXPECT_TRUE(a.set_param(c, -1, 0, 20, 0, 0));  // a new size implies its line height
    EXPECT_EQ(a.params(), (LayoutParams{20, 600, 26, 20}));
    EXPECT_EQ(a.item(0)->lines().size(), 1u);
    EXPECT_FALSE(a.set_param(c, -1, 0, 0, 0, 0));
    EXPECT_TRUE(a.set_param(c, 0, 100, 0, 30, 10));
    EXPECT_EQ(a.params(), (LayoutParams{20, 100, 30, 10}));
    EXPECT_EQ(a.item(0)->lines().size(), 2u);
    EXPECT_EQ(a.item(0)->height(), 20 + 30);
    RecordingCanvas other;
    EXPECT_TRUE(a.set_param(other, -1, 0, 0, 0, 0));  // another surface

    // Drawing lays out what is not current; single lines align in the width.
    a.add("abc");
    a.draw(c, 1, 100, 50, Align::Right);
    const auto runs = c.texts();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_DOUBLE_EQ(runs[0].p.x, 100 + 100 - 30);
    a.draw(c, 7, 0, 0);  // nothing there
    EXPECT_EQ(c.texts().size(), 1u);
}

}  // namespace
}  // namespace kestrova::mtext
