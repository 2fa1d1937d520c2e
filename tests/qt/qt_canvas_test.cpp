// Marked-up text drawn by the Qt surface into an image lands where the
// drawing calls said it would: every piece of text has ink inside its box,
// and there is no ink outside the boxes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "gfx/qt/qt_canvas.hpp"
#include "mtext/mtext.hpp"

using namespace kestrova;

namespace {

// Forwards every call to the Qt surface and keeps the text boxes it drew.
class TeeCanvas final : public gfx::Canvas {
public:
    // One draw_text call as the wrapped surface saw it; width and metrics give the box the test
    // expects the ink inside.
    struct Text {
        gfx::Point baseline;
        std::string text;
        gfx::Font font;
        double width = 0;
        gfx::FontMetrics metrics;
    };
    // Only a reference is kept, so the wrapped canvas must outlive this one.
    explicit TeeCanvas(gfx::Canvas& to) : to_(to) {}
    bool is_printer() const override { return to_.is_printer(); }
    void set_pen(const gfx::Pen& p) override { to_.set_pen(p); }
    void move_to(gfx::Point p) override { to_.move_to(p); }
    void line_to(gfx::Point p) override { to_.line_to(p); }
    void draw_rect(const gfx::Rect& r) override { to_.draw_rect(r); }
    void draw_polygon(std::span<const gfx::Point> p) override { to_.draw_polygon(p); }
    void fill_rect(const gfx::Rect& r, gfx::Color c) override { to_.fill_rect(r, c); }
    void fill_polygon(std::span<const gfx::Point> p, gfx::Color c) override { to_.fill_polygon(p, c); }
    void set_text_color(gfx::Color c) override { to_.set_text_color(c); }
    gfx::Color text_color() const override { return to_.text_color(); }
    void draw_text(gfx::Point b, std::string_view t, const gfx::Font& f) override {
        // Width and metrics are measured on the same surface and font just before drawing, so the
        // recorded box matches what is drawn.
        texts.push_back(Text{b, std::string(t), f, to_.text_width(t, f), to_.font_metrics(f)});
        to_.draw_text(b, t, f);
    }
    double text_width(std::string_view t, const gfx::Font& f) const override { return to_.text_width(t, f); }
    gfx::FontMetrics font_metrics(const gfx::Font& f) const override { return to_.font_metrics(f); }
    void set_clip(const gfx::Rect& r) override { to_.set_clip(r); }
    void reset_clip() override { to_.reset_clip(); }
    void set_invert(bool on) override { to_.set_invert(on); }
    std::vector<Text> texts;

private:
    gfx::Canvas& to_;
};

// White is 255; pixels of gray 160 or lighter, such as faint anti-aliased edges, count as blank.
bool ink(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 160; }

}  // namespace

TEST(QtCanvasText, InkLiesInTheBoxesTheDrawingReported) {
    const char* texts[] = {
        "{+60}Co |b{+-} decay (5.271 y)",  // superscripts and a Greek letter
        "1234.5 {I3}",                     // uncertainty style
        "1.2|*10{+-5}",                    // exponent
        "E{-|g}=661.657 keV, |a=0.0902",   // subscript
        "J|p=3/2{+-} |? |< |>",            // symbol characters
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        // Each string gets a fresh white 600 by 120 image, so ink from one string never counts
        // against another.
        QImage img(600, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        std::vector<TeeCanvas::Text> drawn;
        {
            QPainter painter(&img);
            gfx::QtCanvas qt(painter);
            TeeCanvas rec(qt);
            mtext::MText m(t);
            mtext::LayoutParams p;
            p.size = 20;
            p.width = 560;
            m.layout(rec, p);
            m.draw(rec, 10, 60);
            drawn = rec.texts;
        }
        ASSERT_FALSE(drawn.empty());
        std::vector<QRect> boxes;
        for (const auto& r : drawn) {
            // Baseline minus ascent to baseline plus descent, x to x plus width, widened by 2 px
            // on every side: baseline (10, 60), ascent 15, descent 4, width 40 gives (8, 43) to
            // (52, 66).
            const QRect box(
                QPoint(static_cast<int>(r.baseline.x) - 2, static_cast<int>(r.baseline.y - r.metrics.ascent) - 2),
                QPoint(static_cast<int>(r.baseline.x + r.width) + 2,
                       static_cast<int>(r.baseline.y + r.metrics.descent) + 2));
            boxes.push_back(box);
            // An all-space piece draws no ink, but its box is still kept for the stray check
            // below.
            if (r.text.find_first_not_of(' ') == std::string::npos) continue;
            bool found = false;
            // The scan is clamped to the image and stops at the first ink pixel found.
            for (int y = std::max(0, box.top()); y <= std::min(img.height() - 1, box.bottom()) && !found; ++y)
                for (int x = std::max(0, box.left()); x <= std::min(img.width() - 1, box.right()) && !found; ++x)
                    found = ink(img, x, y);
            EXPECT_TRUE(found) << "no ink for \"" << r.text << "\"";
        }
        // Every ink pixel in the whole image must lie in at least one recorded box.
        int stray = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (!ink(img, x, y)) continue;
                bool inside = false;
                for (const auto& b : boxes) inside = inside || b.contains(x, y);
                if (!inside) ++stray;
            }
        EXPECT_EQ(stray, 0);
    }
}

TEST(QtCanvasText, SuperscriptsSitHigherAndSmaller) {
    QImage img(300, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    gfx::QtCanvas qt(painter);
    TeeCanvas rec(qt);
    mtext::draw_markup_line(rec, "{+60}Co", 10, 50, 20);
    painter.end();
    // "{+60}Co" becomes two draw_text calls: the superscript "60" then "Co".
    ASSERT_EQ(rec.texts.size(), 2u);
    EXPECT_EQ(rec.texts[0].text, "60");
    EXPECT_EQ(rec.texts[1].text, "Co");
    EXPECT_LT(rec.texts[0].baseline.y, rec.texts[1].baseline.y);
    EXPECT_LT(rec.texts[0].font.pixel_height, rec.texts[1].font.pixel_height);
    // The second piece starts where the first one ends, within half a pixel.
    EXPECT_NEAR(rec.texts[1].baseline.x, rec.texts[0].baseline.x + rec.texts[0].width, 0.5);
}

TEST(QtCanvasText, WidthsAddUpCharacterByCharacter) {
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter painter(&img);
    gfx::QtCanvas qt(painter);
    // The text face at 13 px.
    const gfx::Font f{std::string(gfx::kTextFace), 13};
    for (const char* s : {"1234.5 keV", "final flow", "AVAWAY"}) {
        double sum = 0;
        for (const char* c = s; *c; ++c) sum += qt.text_width(std::string_view(c, 1), f);
        // Pairs such as "AV" or "fi" are where kerning or ligatures would make the whole string
        // differ from the sum of its letters.
        EXPECT_NEAR(qt.text_width(s, f), sum, 0.01) << s;
    }
}
