#pragma once
// The band plot window: a widget that paints a BandPlot through the Qt
// surface and turns clicks into its commands. Everything it shows is
// computed by plot/band_plot.hpp.
//
// It stands on its own: give it a data set and a level filter and embed it
// in any frame. The selection and view-switch entries of its context menu
// belong to whoever embeds it and are passed on as signals.
//
// Menus and dialogs open without blocking (popup, open), so a caller can
// find them among the view's children and answer them.

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include "ensdf/ensdf.hpp"
#include "ensdf/qt/dataset_view.hpp"
#include "ensdf/selection.hpp"
#include "plot/band_plot.hpp"

class QMenu;

namespace kestrova::plot::qt {

// "Define Axes": "Vertical Axis" and "Horisontal Axis", each with "Max
// Value", "Min Value" and "Autoscale".
class AxesDialog : public QDialog {
    Q_OBJECT
public:
    AxesDialog(const AxisDialogFields& vertical, const AxisDialogFields& horizontal, QWidget* parent = nullptr);
    AxisDialogFields fields(bool vertical) const;
    void set_fields(bool vertical, const AxisDialogFields& f);

private:
    struct Group {
        QLineEdit* max = nullptr;
        QLineEdit* min = nullptr;
        QCheckBox* autoscale = nullptr;
    };
    Group v_, h_;
};

// "Define plot style": shown empty; its answers change nothing.
class PlotStyleDialog : public QDialog {
    Q_OBJECT
public:
    explicit PlotStyleDialog(QWidget* parent = nullptr);
};

class PlotView : public QWidget, public ensdf::qt::DataSetView {
    Q_OBJECT
public:
    // The quantities by name (the settings' "xQuantity" and "yQuantity").
    explicit PlotView(std::string_view x_name = kXQuantityDefault, std::string_view y_name = kYQuantityDefault,
                      QWidget* parent = nullptr);

    BandPlot& plot() { return plot_; }
    const BandPlot& plot() const { return plot_; }

    // A new data set (null: nothing to plot) or selection; `data` must
    // outlive the view or be replaced first.
    void set_dataset(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter);
    void set_filter(const ensdf::SelectLevelFilter& filter);
    // The creation text: "x y intercept slope".
    void set_creation_text(std::string_view text);

    QSize sizeHint() const override { return QSize(500, 300); }

    // The menu of the x or y quantities at a global position (the axis
    // titles open them); the context menu.
    QMenu* quantity_menu(bool vertical, QPoint global);
    QMenu* context_menu(QPoint global);
    // "Define Axes" and "Define plot style", opened without blocking.
    AxesDialog* define_axes();
    PlotStyleDialog* define_plot_style();
    // The OK of "Define Axes".
    void apply_axes(const AxesDialog& d);
    // Undo: the quantities and axes before the last change of them (a
    // second undo brings the change back); whether there was one.
    bool undo();

    // The face of a data-set view.
    QWidget* widget() override { return this; }
    void UpdateDS(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection,
                  bool handed) override;
    void UpdateBand(const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection) override;
    void set_font_sizes(const common::ViewFontSizes&) override {}
    void set_special_text(std::string_view text) override { set_creation_text(text); }
    bool handles(int id) const override;
    void command(int id) override;
    bool installed(int id) const override;
    std::optional<bool> checked(int) const override { return std::nullopt; }
    std::optional<ensdf::qt::PrintJob> print_job(const std::string& file_path) override;

signals:
    void select_dataset_requested();
    void reset_selection_requested();
    void select_levels_requested();
    void select_bands_requested();
    void view_level_requested();
    void view_table_requested();
    // "NUCID:selection - Plot".
    void title_changed(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void changed();
    // Keeps the plot as it is for Undo, before a change of its quantities
    // or axes.
    void keep_for_undo();

    BandPlot plot_;
    std::optional<BandPlot> before_;  // what Undo brings back
    bool narrowed_ = false;           // a level or band selection narrows the plot
    ensdf::Ensdf* data_ = nullptr;
};

}  // namespace kestrova::plot::qt
