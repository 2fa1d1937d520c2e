#pragma once
// The navigation window: the whole chart reduced, with its title and legend
// boxes and the rectangle of the part the chart window shows. Dragging the
// rectangle scrolls the chart window; with Control held, a drag that starts
// on the reduced legend or title moves that instead.

#include <QPointer>
#include <QWidget>

#include "gfx/canvas.hpp"

namespace kestrova::chart::qt {

class ChartWindow;

class SmallChart : public QWidget {
    Q_OBJECT
public:
    explicit SmallChart(ChartWindow* chart, QWidget* parent = nullptr);

    enum class Drag { None, View, Legend, Title };
    Drag dragging() const { return drag_; }

    QSize sizeHint() const override { return {320, 220}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<ChartWindow> chart_;
    Drag drag_ = Drag::None;
    gfx::Rect moving_{};  // the rectangle being dragged
    gfx::Point grab_{};   // where in it the drag started
};

}  // namespace kestrova::chart::qt
