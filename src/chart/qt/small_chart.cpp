/*
 * Draws the whole chart reduced, through the chart window's view, and lets a left-button drag move
 * a rectangle over it. A press picks what is dragged (the view rectangle or, with Control, the
 * legend or title box) and copies its rectangle into moving_. Moves shift that copy at constant
 * size, and the release hands its top-left corner back to the view in navigation coordinates.
 * While a drag is on, paint draws moving_ dashed over the reduced chart. The chart is held through
 * a QPointer, so a destroyed chart window leaves a white widget.
 */
#include "chart/qt/small_chart.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "chart/qt/chart_window.hpp"
#include "gfx/qt/qt_canvas.hpp"

namespace kestrova::chart::qt {

SmallChart::SmallChart(ChartWindow* chart, QWidget* parent) : QWidget(parent), chart_(chart) {
    setWindowTitle("Navigation");
    setObjectName("chartNavigation");
    setMinimumSize(80, 60);
}

void SmallChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    gfx::QtCanvas canvas(p);
    if (!chart_) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    chart_->view().paint_navigation(canvas, width(), height());
    if (drag_ != Drag::None) {
        canvas.set_pen(gfx::Pen{gfx::rgb(0, 0, 255), 1, gfx::LineStyle::Dashed});
        canvas.draw_rect(moving_);
    }
}

void SmallChart::mousePressEvent(QMouseEvent* e) {
    if (!chart_ || e->button() != Qt::LeftButton) return;
    const gfx::Point at{e->position().x(), e->position().y()};
    const ChartView& v = chart_->view();
    drag_ = Drag::View;
    // The view rectangle is the default target; with Control held it is replaced below or the
    // press is dropped.
    moving_ = v.navigation_view_rect(width(), height());
    if (e->modifiers() & Qt::ControlModifier) {
        const gfx::Rect legend = v.navigation_rect_of(v.legend_rect(), width(), height());
        const gfx::Rect title = v.navigation_rect_of(v.title_rect(), width(), height());
        // The legend is tested first, so where the two boxes overlap the legend is dragged.
        if (v.show_legend && legend.contains(at)) {
            drag_ = Drag::Legend;
            moving_ = legend;
        } else if (v.show_title && title.contains(at)) {
            drag_ = Drag::Title;
            moving_ = title;
        } else {
            drag_ = Drag::None;
            return;
        }
    }
    // A press outside the view rectangle centres it on the point.
    if (drag_ == Drag::View && !moving_.contains(at)) {
        const double w = moving_.width(), h = moving_.height();
        moving_ = {at.x - w / 2, at.y - h / 2, at.x + w / 2, at.y + h / 2};
    }
    // Offset of the press inside the rectangle, so that moves keep that point under the cursor;
    // after recentring it is (w/2, h/2).
    grab_ = {at.x - moving_.left, at.y - moving_.top};
    // Grabbing sends the moves and the release here even when the cursor leaves the widget.
    grabMouse();
    update();
}

void SmallChart::mouseMoveEvent(QMouseEvent* e) {
    if (drag_ == Drag::None) return;
    const double w = moving_.width(), h = moving_.height();
    moving_.left = e->position().x() - grab_.x;
    moving_.top = e->position().y() - grab_.y;
    moving_.right = moving_.left + w;
    moving_.bottom = moving_.top + h;
    update();
}

void SmallChart::mouseReleaseEvent(QMouseEvent* e) {
    if (drag_ == Drag::None || e->button() != Qt::LeftButton) return;
    releaseMouse();
    // The drag ends before the chart check, so a chart window that is gone still ends the drag.
    const Drag d = drag_;
    drag_ = Drag::None;
    if (!chart_) return;
    ChartView& v = chart_->view();
    const gfx::Point top_left{moving_.left, moving_.top};
    if (d == Drag::View) {
        v.scroll_to_navigation(top_left, width(), height());
    } else {
        // Where the legend and the title stand is kept in the chart file.
        if (d == Drag::Legend)
            v.move_legend_from_navigation(top_left, width(), height());
        else
            v.move_title_from_navigation(top_left, width(), height());
        // Only a legend or title move marks the chart modified; scrolling does not.
        chart_->set_modified(true);
    }
    chart_->sync_from_view();
}

}  // namespace kestrova::chart::qt
