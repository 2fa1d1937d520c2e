/*
 * Checks the byte-to-UTF-8 tables for the symbol and Windows-1252 text encodings, the recognition
 * of a Symbol face and how it is shown through a Times New Roman font, and the behaviour of
 * RecordingCanvas as a drawing surface with no real device. The canvas tests depend on its
 * measuring rule, as the expectations show: each code point is a fixed fraction of the pixel
 * height wide, half by default, and Font::width overrides that fraction when set. Every drawing
 * call and every state change is appended as a record, in call order. Each record carries the pen,
 * colour and invert flag in force when it was made, and is read back through records() and
 * texts().
 */
#include "gfx/recording_canvas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/charmap.hpp"

namespace kestrova::gfx {
namespace {

using Kind = RecordingCanvas::Kind;

// Builds a Font with only the face and pixel height set. Every other field keeps its default, so a
// test that sets weight, italic, width or escapement can see that the change survives.
Font font(std::string face, int height) {
    Font f;
    f.face = std::move(face);
    f.pixel_height = height;
    return f;
}

// ---------------------------------------------------------------------------
// Character sets

TEST(CanvasCharmap, SymbolCharactersAreUnicode) {
    // Pairs a raw byte of the symbol encoding with the UTF-8 it should become. Bytes above 127,
    // such as 180 for the multiplication sign, check the upper half of the table.
    struct Case {
        unsigned char code;
        const char* utf8;
    };
    const std::vector<Case> cases = {
        {'a', "α"}, {'b', "β"}, {'g', "γ"}, {'d', "δ"}, {'p', "π"}, {'m', "μ"}, {'t', "τ"}, {'D', "Δ"},
        {'G', "Γ"}, {'W', "Ω"}, {'S', "Σ"}, {'-', "−"}, {'1', "1"}, {' ', " "}, {180, "×"}, {163, "≤"},
        {179, "≥"}, {177, "±"}, {187, "≈"}, {185, "≠"}, {172, "←"}, {174, "→"}, {176, "°"}, {211, "©"},
    };
    for (const Case& c : cases) {
        // Passing the byte as an int makes a failure print a number; an unsigned char would be
        // streamed as a character, which may not print at all.
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(symbol_char_utf8(c.code), c.utf8);
    }
    // Codes the encoding leaves empty draw nothing.
    for (unsigned char c : {0x7F, 0x80, 0x9F, 0xF0, 0xFF}) EXPECT_EQ(symbol_char_utf8(c), "") << int(c);
    // The string form converts byte by byte: '|' passes through unchanged, 'D' becomes Δ and 'g'
    // becomes γ.
    EXPECT_EQ(symbol_text_utf8("|Dg"), "|Δγ");
}

TEST(CanvasCharmap, TextFontReadsWindows1252) {
    EXPECT_EQ(latin_char_utf8('A'), "A");
    // In Windows-1252, bytes 134 and 135 are the dagger and double dagger, which are not the
    // Latin-1 meanings of those bytes.
    EXPECT_EQ(latin_char_utf8(134), "†");  // footnote symbols
    EXPECT_EQ(latin_char_utf8(135), "‡");
    EXPECT_EQ(latin_char_utf8(167), "§");
    EXPECT_EQ(latin_char_utf8(0xB5), "µ");
    // 0x81 has no character in Windows-1252, and latin_char_code hands it back unchanged.
    EXPECT_EQ(latin_char_code(0x81), 0x81u);
    EXPECT_EQ(latin_text_utf8("a\x86"), "a†");
    // utf8_length counts code points rather than bytes: μ takes 2 bytes, s takes 1 and † takes 3,
    // so 6 bytes make 3 code points.
    EXPECT_EQ(utf8_length("μs†"), 3u);
}

TEST(CanvasFont, SymbolFaceIsRecognisedAndShownInTheTextFace) {
    // The match ignores case but takes the whole name, so "Symbola" does not count as a Symbol
    // face.
    EXPECT_TRUE(font("Symbol", 13).is_symbol());
    EXPECT_TRUE(font("SYMBOL", 13).is_symbol());
    EXPECT_FALSE(font("Symbola", 13).is_symbol());
    EXPECT_FALSE(font("Times New Roman", 13).is_symbol());

    Font s = font("SYMBOL", 17);
    s.weight = 700;
    s.italic = true;
    // display_font swaps only the face. Height, weight and italic carry over, as the four checks
    // that follow confirm.
    const Font shown = display_font(s);
    EXPECT_EQ(shown.face, "Times New Roman");
    EXPECT_EQ(shown.pixel_height, 17);
    EXPECT_EQ(shown.weight, 700);
    EXPECT_TRUE(shown.italic);
    // display_text translates through the symbol table only for a symbol face. An Arial font
    // leaves "b" as it is.
    EXPECT_EQ(display_text("b", s), "β");
    EXPECT_EQ(display_text("b", font("Arial", 13)), "b");
}

// ---------------------------------------------------------------------------
// The recording surface

TEST(RecordingCanvas, MeasuresCodePointsAtAFixedFractionOfTheHeight) {
    RecordingCanvas c;  // half the height per character
    // Ten code points at 20 / 2 = 10 px each give 100 px.
    EXPECT_DOUBLE_EQ(c.text_width("1234.5 keV", font("Times New Roman", 20)), 100.0);
    // μ is two bytes but one code point, so the text measures 2 × 10 = 20 px.
    EXPECT_DOUBLE_EQ(c.text_width("μs", font("Times New Roman", 20)), 20.0);  // two code points
    EXPECT_DOUBLE_EQ(c.text_width("ab", font("SYMBOL", 20)), 20.0);           // one byte, one character
    // Byte 0x80 maps to an empty string in the symbol table, so nothing is counted.
    EXPECT_DOUBLE_EQ(c.text_width("\x80", font("SYMBOL", 20)), 0.0);          // nothing to draw
    Font narrow = font("Times New Roman", 16);
    narrow.width = 7;
    // A set Font::width replaces the fraction of the height: 3 characters × 7 px = 21 px.
    EXPECT_DOUBLE_EQ(c.text_width("abc", narrow), 21.0);
    c.set_char_width(0.25);
    // With the fraction at 0.25, each character is 0.25 × 20 = 5 px, so four characters make 20
    // px.
    EXPECT_DOUBLE_EQ(c.text_width("abcd", font("Arial", 20)), 20.0);
    const FontMetrics m = c.font_metrics(font("Arial", 20));
    // Ascent and descent together make up the 20 px height.
    EXPECT_DOUBLE_EQ(m.ascent, 16.0);
    EXPECT_DOUBLE_EQ(m.descent, 4.0);
    // The count is the six text_width calls plus the one font_metrics call.
    EXPECT_EQ(c.measure_calls(), 7u);
}

TEST(RecordingCanvas, RecordsTextWithFontColourAndShownCharacters) {
    RecordingCanvas c;
    c.set_text_color(rgb(200, 0, 100));
    Font f = font("SYMBOL", 20);
    // The escapement is set only to show that the whole Font is stored in the record and compared
    // field by field.
    f.escapement = 450;
    // Byte 0xB4 (180) is the multiplication sign in the symbol table. The record keeps the raw
    // bytes in text and the translation in shown.
    c.draw_text({10, 20}, "a\xB4", f);
    const auto texts = c.texts();
    ASSERT_EQ(texts.size(), 1u);
    const auto& t = texts[0];
    EXPECT_EQ(t.p, (Point{10, 20}));
    EXPECT_EQ(t.text, "a\xB4");
    EXPECT_EQ(t.shown, "α×");
    EXPECT_EQ(t.font, f);
    EXPECT_EQ(t.color, rgb(200, 0, 100));
    // Two characters at 10 px each give a width of 20.
    EXPECT_DOUBLE_EQ(t.width, 20.0);
    EXPECT_EQ(c.text_color(), rgb(200, 0, 100));
    EXPECT_EQ(c.measure_calls(), 0u);  // drawing is not a caller's measurement
}

TEST(RecordingCanvas, RecordsLinesShapesClipAndInvertingMode) {
    RecordingCanvas c;
    // A pen is a colour, a width of 2 and a line style.
    const Pen dashed{rgb(0, 150, 0), 2, LineStyle::Dashed};
    c.set_pen(dashed);
    c.move_to({1, 2});
    c.line_to({3, 4});
    c.line_to({5, 6});
    c.draw_rect({0, 0, 10, 5});
    const std::vector<Point> tri = {{0, 0}, {4, 0}, {2, 3}};
    c.fill_polygon(tri, rgb(0, 255, 100));
    c.set_clip({0, 0, 50, 50});
    c.set_invert(true);
    c.draw_polygon(tri);
    c.fill_rect({1, 1, 2, 2}, kWhite);
    c.set_invert(false);
    c.reset_clip();

    const auto& r = c.records();
    // Setters leave records too, so there are 12: pen, move, two lines, rect, filled polygon,
    // clip, invert on, polygon, filled rect, invert off and reset of the clip. The indexes below
    // follow that order.
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[0].kind, Kind::Pen);
    EXPECT_EQ(r[2].kind, Kind::LineTo);
    EXPECT_EQ(r[2].from, (Point{1, 2}));
    EXPECT_EQ(r[2].p, (Point{3, 4}));
    // A line starts where the previous call left the current position, and its record keeps the
    // pen set earlier.
    EXPECT_EQ(r[3].from, (Point{3, 4}));  // lines go on from the current position
    EXPECT_EQ(r[3].pen, dashed);
    EXPECT_EQ(r[4].kind, Kind::Rect);
    EXPECT_EQ(r[4].rect, (Rect{0, 0, 10, 5}));
    EXPECT_EQ(r[5].kind, Kind::FillPolygon);
    EXPECT_EQ(r[5].points.size(), 3u);
    EXPECT_EQ(r[5].color, rgb(0, 255, 100));
    EXPECT_EQ(r[6].kind, Kind::Clip);
    // The inverted flag is stamped on every record made after set_invert(true) and before
    // set_invert(false), the setter records included.
    EXPECT_FALSE(r[5].inverted);
    EXPECT_TRUE(r[8].inverted);
    EXPECT_TRUE(r[9].inverted);
    EXPECT_EQ(r[9].kind, Kind::FillRect);
    EXPECT_EQ(r[11].kind, Kind::ResetClip);
    EXPECT_FALSE(r[11].inverted);
    // clear() drops all records.
    c.clear();
    EXPECT_TRUE(c.records().empty());
}

TEST(RecordingCanvas, AlignedTextEndsOrCentresOnX) {
    struct Case {
        HAlign align;
        double start, end;
    };
    // "abc" at 20 px is 30 px wide. Left starts at x = 100, Right ends there (100 − 30 = 70), and
    // Centre starts at 100 − 15 = 85. The value returned is the right edge of the text.
    for (const Case& k : {Case{HAlign::Left, 100, 130}, Case{HAlign::Right, 70, 100}, Case{HAlign::Centre, 85, 115}}) {
        RecordingCanvas c;
        const double end = draw_text_aligned(c, {100, 40}, "abc", font("Arial", 20), k.align);
        EXPECT_DOUBLE_EQ(end, k.end);
        ASSERT_EQ(c.texts().size(), 1u);
        EXPECT_DOUBLE_EQ(c.texts()[0].p.x, k.start);
        EXPECT_DOUBLE_EQ(c.texts()[0].p.y, 40);
    }
    // The printer flag starts false and reads back whatever set_printer stored.
    RecordingCanvas printer;
    EXPECT_FALSE(printer.is_printer());
    printer.set_printer(true);
    EXPECT_TRUE(printer.is_printer());
}

}  // namespace
}  // namespace kestrova::gfx
