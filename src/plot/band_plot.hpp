#pragma once
// The band plot without its window: the series of a data set's selected
// bands, their quantities, the axes with their ranges and ticks, the
// layout for a client size, hit-testing, and the drawing through the
// canvas. A window (plot/qt/plot_view.hpp) or a batch export hands it a
// surface and a client size; everything else is here.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "gfx/canvas.hpp"
#include "plot/quantities.hpp"

namespace kestrova::plot {

// Settings of the plot view (section "Plot View").
inline constexpr std::string_view kSettingsSection = "Plot View";
inline constexpr std::string_view kXQuantityKey = "xQuantity";
inline constexpr std::string_view kYQuantityKey = "yQuantity";
inline constexpr std::string_view kViewSizeKey = "ViewHeightWidth";
inline constexpr std::string_view kXQuantityDefault = "Spin";
inline constexpr std::string_view kYQuantityDefault = "Energy";
inline constexpr std::string_view kViewSizeDefault = "300,500";  // client height, width

// Reads one key: (section, key, default) -> value.
using SettingsReader = std::function<std::string(std::string_view, std::string_view, std::string_view)>;

inline constexpr std::string_view kNoDataText = "This data set does not contain levels or gammas.";
inline constexpr std::string_view kTitleSuffix = " - Plot";

// The context menu, in order.
inline constexpr std::array<std::string_view, 7> kContextMenu{"&Undo",
                                                              "Select &DataSet ...",
                                                              " &Reset selection to all levels",
                                                              " Select &Levels ...",
                                                              " Select &Band(s)...",
                                                              "View Level",
                                                              "&View Table"};

// Layout constants: the axis origin's distance from the left and bottom
// edges, the fonts.
inline constexpr int kMarginX = 121;
inline constexpr int kMarginY = 81;
inline constexpr int kAxisFontSize = 15;
inline constexpr int kTitleFontSize = 17;
// The most ticks an axis gets, whatever its range.
inline constexpr int kMaxTicks = 1000;

// The colour of a band's series from its flag character; black for the
// single series of all levels (flag 0).
gfx::Color band_colour(char flag);

struct Axis {
    double min = 0, max = 0;
    double ppu = 1;         // pixels per unit
    bool automatic = true;  // the range follows the values
};

// How an axis of range d = |max - min| is ticked.
struct TickPlan {
    double step = 1;
    int label_every = 1;  // a labelled tick every so many steps
    int decimals = 0;     // digits after the point; with `exponent` "%10.2e"
    bool exponent = true;
};
// d = 0, or a range that is not finite: step 1, every tick labelled, "%10.2e".
TickPlan tick_plan(double min, double max);
// A tick label: "%10.2e", or "%15.6f" cut before the point (decimals <= 0)
// or after `decimals` digits; leading blanks dropped.
std::string tick_label(double value, const TickPlan& plan);

struct Tick {
    double value = 0;
    int offset = 0;  // pixels from the origin along the axis
    bool labelled = false;
    std::string label;
};
// Ticks of an axis: multiples of the step from the first not below the
// minimum to the last not above the maximum, at most kMaxTicks.
std::vector<Tick> axis_ticks(const Axis& axis, const TickPlan& plan);

struct Series {
    char band = 0;     // flag character; 0 for the single series of all levels
    std::string name;  // the band's title, or the data set's for the single series
    gfx::Color colour;
    std::vector<int> levels;  // level indices in level order
    std::vector<Value> x, y;
    // Screen positions of the points (none where a point has no value),
    // and the hit region: quadrilaterals around the segments.
    std::vector<std::optional<gfx::Point>> screen;
    std::vector<std::array<gfx::Point, 4>> region;

    // Points: x value k with y value k.
    std::size_t points() const { return std::min(x.size(), y.size()); }
};

// What a click hit.
struct PlotHit {
    enum class Kind { None, XTitle, YTitle, Axis, Series } kind = Kind::None;
    int series = -1;
};

// "Define Axes": the two fields and the box of one axis.
struct AxisDialogFields {
    std::string max, min;
    bool autoscale = true;
};

class BandPlot {
public:
    explicit BandPlot(std::string_view x_name = kXQuantityDefault, std::string_view y_name = kYQuantityDefault);
    // The quantities from the settings ("xQuantity", "yQuantity").
    static BandPlot from_settings(const SettingsReader& read);

    // The creation text: x quantity name, y quantity name, intercept and
    // slope of the reference line E = intercept + slope * I(I+1), separated
    // by blanks. Words left out change nothing.
    void set_creation_text(std::string_view text);

    // A new data set or selection (null data: nothing to plot). Without a
    // band selection the quantities that need bands fall back to "Spin" and
    // "Energy". The series are rebuilt and calculated.
    void UpdateBand(const ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter,
                    const ensdf::LevelSelection& selection);
    // Same, selecting the levels here.
    void UpdateBand(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter);

    // The values of every series, and the automatic axes' ranges.
    void Calculate();

    XQuantity x() const { return x_; }
    YQuantity y() const { return y_; }
    // Choosing a quantity recalculates. A quantity that needs bands is
    // refused (false) without a band selection.
    bool set_x(XQuantity q);
    bool set_y(YQuantity q);
    // The menus of the axis titles.
    std::vector<std::string_view> x_menu() const;
    std::vector<std::string_view> y_menu() const;

    bool has_bands() const { return bands_; }
    bool has_data() const { return data_ != nullptr; }
    const std::vector<Series>& series() const { return series_; }
    const Axis& x_axis() const { return xa_; }
    const Axis& y_axis() const { return ya_; }
    // "NUCID:selection - Plot".
    const std::string& title() const { return title_; }
    double intercept() const { return intercept_; }
    double slope() const { return slope_; }
    void set_line(double intercept, double slope);

    // "Define Axes".
    AxisDialogFields axis_fields(bool vertical) const;
    // OK: "Autoscale" makes the axis automatic; otherwise each field holding
    // a digit sets that bound and the axis becomes fixed. Recalculates.
    void apply_axis_fields(bool vertical, const AxisDialogFields& f);
    // A fixed range (not finite bounds make an empty axis at 0).
    void set_range(bool vertical, double min, double max);

    // ---- Layout and drawing ----
    void set_client_size(int w, int h);
    int client_width() const { return w_; }
    int client_height() const { return h_; }
    // Plot size and origin, ticks, title boxes, screen points and hit
    // regions; text measured on `canvas`.
    void lay_out(const gfx::Canvas& canvas);
    void paint(gfx::Canvas& canvas);

    int plot_width() const { return plot_w_; }
    int plot_height() const { return plot_h_; }
    gfx::Point origin() const { return {static_cast<double>(kMarginX), static_cast<double>(h_ - kMarginY)}; }
    const std::vector<Tick>& x_ticks() const { return x_ticks_; }
    const std::vector<Tick>& y_ticks() const { return y_ticks_; }
    const gfx::Rect& x_title_box() const { return x_title_box_; }
    const gfx::Rect& y_title_box() const { return y_title_box_; }
    // The screen position of a value pair.
    gfx::Point to_screen(double x, double y) const;

    PlotHit hit(gfx::Point p) const;

private:
    void fall_back_without_bands();
    void changed();

    const ensdf::Ensdf* data_ = nullptr;
    bool bands_ = false;
    XQuantity x_ = XQuantity::Spin;
    YQuantity y_ = YQuantity::Energy;
    double intercept_ = 0, slope_ = 0;
    std::vector<Series> series_;
    // Per series, the levels' energies and J texts (read at UpdateBand).
    std::vector<std::vector<std::pair<double, std::string>>> level_data_;
    Axis xa_, ya_;
    std::string title_;

    int w_ = 500, h_ = 300;
    int plot_w_ = 0, plot_h_ = 0;
    bool laid_out_ = false;
    std::vector<Tick> x_ticks_, y_ticks_;
    gfx::Rect x_title_box_, y_title_box_;
    double y_label_width_ = 0;
};

}  // namespace kestrova::plot
