/*
 * Implements the canvas over a QPainter, converting points, rectangles, colours and fonts to their
 * Qt types on each call. The line pen is applied lazily: set_pen marks it stale only when it
 * changes, line_to and the outline calls apply it just before drawing, and draw_text and
 * fill_polygon, which set the painter's pen themselves, mark it stale again. Fonts and their
 * metrics are cached for the last font asked for only. In inverting mode line pens and fills are
 * white, XORed where the paint engine supports raster operations.
 */
#include "gfx/qt/qt_canvas.hpp"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPolygonF>
#include <algorithm>

namespace kestrova::gfx {

namespace {

QColor qcolor(Color c) { return QColor(c.r, c.g, c.b); }
QPointF qpoint(Point p) { return QPointF(p.x, p.y); }
QRectF qrect(const Rect& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

QPolygonF qpolygon(std::span<const Point> points) {
    QPolygonF poly;
    poly.reserve(static_cast<int>(points.size()));
    for (const Point& p : points) poly << qpoint(p);
    return poly;
}

QString qstring(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, bool printer) : painter_(painter), printer_(printer) {
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

QFont QtCanvas::qfont(const Font& font) {
    const Font f = display_font(font);
    QFont q(QString::fromStdString(f.face));
    // Pixel size is at least 1 and the weight is kept within 1 to 1000.
    q.setPixelSize(std::max(1, f.pixel_height));
    q.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight, 1, 1000)));
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strike_out);
    // No kerning, no ligatures: widths add up character by character.
    q.setKerning(false);
    q.setStyleStrategy(QFont::PreferNoShaping);
    // A set width becomes a stretch percentage of the face's average character width: width 6 over
    // a natural 8 gives 75, clamped to 1..4000.
    if (f.width > 0) {
        const double natural = QFontMetricsF(q).averageCharWidth();
        if (natural > 0) q.setStretch(std::clamp(static_cast<int>(f.width * 100.0 / natural + 0.5), 1, 4000));
    }
    return q;
}

QPen QtCanvas::qpen() const {
    QPen pen(invert_ ? QColor(Qt::white) : qcolor(pen_.color));
    pen.setWidthF(pen_.width);
    // A width of zero or less is drawn as a cosmetic pen, unaffected by the painter's
    // transformation.
    if (pen_.width <= 0) pen.setCosmetic(true);
    switch (pen_.style) {
    case LineStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    case LineStyle::Dashed: pen.setStyle(Qt::DashLine); break;
    case LineStyle::Dotted: pen.setStyle(Qt::DotLine); break;
    }
    return pen;
}

const QFont& QtCanvas::cached_font(const Font& font) const {
    // Only a different font rebuilds the QFont, and its metrics are dropped with it, to be rebuilt
    // on first use.
    if (!have_font_ || !(font == last_font_)) {
        last_font_ = font;
        last_qfont_ = qfont(font);
        last_metrics_.reset();
        have_font_ = true;
    }
    return last_qfont_;
}

const QFontMetricsF& QtCanvas::cached_metrics(const Font& font) const {
    const QFont& q = cached_font(font);
    // Metrics are made for the painter's device, so measured widths follow that device's
    // resolution.
    if (!last_metrics_) last_metrics_.emplace(q, painter_.device());
    return *last_metrics_;
}

void QtCanvas::set_pen(const Pen& pen) {
    if (!(pen == pen_)) pen_applied_ = false;
    pen_ = pen;
}

void QtCanvas::apply_pen() {
    if (pen_applied_) return;
    painter_.setPen(qpen());
    pen_applied_ = true;
}

void QtCanvas::line_to(Point p) {
    apply_pen();
    painter_.drawLine(qpoint(current_), qpoint(p));
    current_ = p;
}

void QtCanvas::draw_rect(const Rect& r) {
    apply_pen();
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(qrect(r));
}

void QtCanvas::draw_polygon(std::span<const Point> points) {
    if (points.empty()) return;
    apply_pen();
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolygon(qpolygon(points));
}

void QtCanvas::fill_rect(const Rect& r, Color color) {
    painter_.fillRect(qrect(r), invert_ ? QColor(Qt::white) : qcolor(color));
}

void QtCanvas::fill_polygon(std::span<const Point> points, Color color) {
    if (points.empty()) return;
    // Fills are drawn without an outline, so the painter's pen is cleared and the stored pen must
    // be applied again by the next outline call.
    painter_.setPen(Qt::NoPen);
    pen_applied_ = false;
    painter_.setBrush(invert_ ? QColor(Qt::white) : qcolor(color));
    painter_.drawPolygon(qpolygon(points));
    painter_.setBrush(Qt::NoBrush);
}

void QtCanvas::draw_text(Point baseline, std::string_view text, const Font& font) {
    if (text.empty()) return;
    painter_.setFont(cached_font(font));
    painter_.setPen(qcolor(text_color_));
    pen_applied_ = false;
    const QString s = qstring(display_text(text, font));
    if (font.escapement != 0) {
        painter_.save();
        painter_.translate(qpoint(baseline));
        // Escapement counts tenths of a degree; the negative angle turns the text
        // counter-clockwise on screen, so 900 runs it upward from the baseline point.
        painter_.rotate(-font.escapement / 10.0);
        painter_.drawText(QPointF(0, 0), s);
        painter_.restore();
    } else {
        painter_.drawText(qpoint(baseline), s);
    }
}

double QtCanvas::text_width(std::string_view text, const Font& font) const {
    if (text.empty()) return 0;
    // Measured on the text as shown, the same string draw_text paints.
    return cached_metrics(font).horizontalAdvance(qstring(display_text(text, font)));
}

FontMetrics QtCanvas::font_metrics(const Font& font) const {
    const QFontMetricsF& m = cached_metrics(font);
    return FontMetrics{m.ascent(), m.descent()};
}

void QtCanvas::set_clip(const Rect& r) { painter_.setClipRect(qrect(r)); }

void QtCanvas::reset_clip() { painter_.setClipping(false); }

void QtCanvas::set_invert(bool on) {
    invert_ = on;
    pen_applied_ = false;
    // Only raster devices can invert; elsewhere the outline is drawn plainly.
    if (painter_.paintEngine() && painter_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter_.setCompositionMode(on ? QPainter::RasterOp_SourceXorDestination
                                       : QPainter::CompositionMode_SourceOver);
}

}  // namespace kestrova::gfx
