#include "mtext/plain_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::mtext {
namespace {

TEST(PlainUnicode, RealTextsReadAsWords) {
    // Band texts, titles and comments as the 2023-11 data have them.
    const struct {
        std::string in, out;
    } cases[] = {
        {"|g cascade based on GS", "γ cascade based on GS"},
        {"|DJ=1 structure based on 3671, 4+", "ΔJ=1 structure based on 3671, 4+"},
        {"|DJ=2 band based on 11443, 13-.", "ΔJ=2 band based on 11443, 13-."},
        {"Magnetic-dipole rotational band-1.", "Magnetic-dipole rotational band-1."},
        {"60CO B- DECAY (5.2714 Y)", "60CO B- DECAY (5.2714 Y)"},
        {"{+60}Ni from {+59}Ni(n,|g) (2004Ra23),", "60Ni from 59Ni(n,γ) (2004Ra23),"},
        {"|DQ(|b{+-})=861 syst, |DS(n)=918 syst", "ΔQ(β-)=861 syst, ΔS(n)=918 syst"},
        {"J{+|p}=2{++}, K{-1}", "Jπ=2+, K1"},
        // Signs after a bar: plus-minus, less or equal, approximately, times, arrow.
        {"|+0.3 |<2 |?5 2|*10 a|)b", "±0.3 ≤2 ≈5 2×10 a→b"},
        // Symbol-font groups, nested groups.
        {"{1a}{+{1b}}", "αβ"},
        {"{|D}E", "ΔE"},
        // Line breaks become blanks; stacks and clickable regions leave nothing.
        {"first\\nsecond", "first second"},
        {std::string("a\x01") + "b\x02" + "c", "abc"},
        {std::string("see \x05  1here\x06."), "see here."},
        // Footnote markers keep their characters.
        {std::string("E\x03  1a"), "Ea"},
        {std::string("E\x04  212"), "E12"},
        // Text-font bytes read as Windows-1252.
        {"\x86 note", "† note"},
        // A stray closing brace is a brace.
        {"a}b", "a}b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(to_plain_unicode(c.in), c.out) << c.in;
}

TEST(PlainUnicode, MarkupCutShortLeavesNoSign) {
    // Band labels are cut to 64 characters: a bar, a brace or a marker may
    // lose what follows it.
    const struct {
        std::string in, out;
    } cases[] = {
        {"cascade |", "cascade "},     {"J{+", "J"}, {"J{", "J"}, {"J{+|p", "Jπ"}, {std::string("E\x03 1"), "E"},
        {std::string("E\x05 1"), "E"},
    };
    for (const auto& c : cases) {
        const std::string out = to_plain_unicode(c.in);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(out.find('|'), std::string::npos) << c.in;
    }
}

}  // namespace
// The reference window's HTML: every group style as its tag, symbol
// characters as their letters; titles as NSR writes them.
TEST(MarkupHtml, GroupsAndSymbolsBecomeHtml) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Calculation of Energy Levels of {+232}Th,{+232}{+-}{+238}U for K(|p) = 0{++} Ground State Bands",
         "Calculation of Energy Levels of <sup>232</sup>Th,<sup>232</sup><sup>-</sup><sup>238</sup>U for "
         "K(\u03c0) = 0<sup>+</sup> Ground State Bands"},
        {"{BTitle: }Levels of {+232}Th & <U>", "<b>Title: </b>Levels of <sup>232</sup>Th &amp; &lt;U&gt;"},
        {"{I{Bbold italic} italic}", "<i><b>bold italic</b> italic</i>"},
        {"{UT}{O1/2}{-x}{Ry}", "<u>T</u><s>1/2</s><sub>x</sub><sub>y</sub>"},
        {"{1D}E |g {+|a}", "\u0394E \u03b3 <sup>\u03b1</sup>"},
        {"open {Bgroup", "open <b>group</b>"},
        {"first\\nsecond", "first<br>second"},
        {"stray } brace", "stray } brace"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_html(c.in), c.out) << c.in;
}

}  // namespace kestrova::mtext
