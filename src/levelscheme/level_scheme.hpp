#pragma once
// The level scheme view without its window: one data set, its level or band
// selection, the layout, the commands that change it (scale, gamma layers,
// font sizes, legend and parent box, stored column positions) and the
// paint-time checks. A window (levelscheme/qt/level_view.hpp) or a batch
// export hands it a surface and a client size; everything else is here.

#include <algorithm>
#include <string>
#include <string_view>

#include "common/diagnostics.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/selection.hpp"
#include "gfx/canvas.hpp"
#include "levelscheme/gating.hpp"
#include "levelscheme/keys.hpp"
#include "levelscheme/layout.hpp"
#include "levelscheme/scheme_painter.hpp"
#include "levelscheme/style.hpp"

namespace kestrova::levelscheme {

// Texts of the view's dialogs.
inline constexpr std::string_view kScaleTitle = "Scale";
inline constexpr std::string_view kScalePrompt = "Input a new scale <1 to 1000>:";
inline constexpr std::string_view kLayerTitle = "Layer";
std::string layer_prompt(int nLayer);  // "gamm layer id to plot <1 to %d> 0 noplot -1 plot all:"
inline constexpr std::string_view kFontSizePrompt = "Enter the new size [1 to 28]:";

// Rows a window keeps free above the scheme for the parent box (150 rows
// and a gap).
inline constexpr int kParentBoxRoom = 160;

enum class FontKind { Level, Gamma, Decay };
std::string_view font_dialog_title(FontKind k);  // "Level Fontsize", "Gamma Fontsize", "Decay Fontsize"

class LevelScheme {
public:
    // `data` may be null: the view then shows that there is nothing to
    // draw. Without settings the defaults are used and nothing is written.
    LevelScheme(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const common::Settings* settings,
                DiagnosticSink* sink = nullptr);
    // The gating works on this object's layout: not copied.
    LevelScheme(const LevelScheme&) = delete;
    LevelScheme& operator=(const LevelScheme&) = delete;

    // A new data set (null: none). Columns from the settings, the gamma
    // layer back to 1, legend and parent box off, then the view's filter is
    // applied to it.
    void set_dataset(ensdf::Ensdf* data);
    // A new level or band selection: the next paint scales automatically.
    void set_filter(const ensdf::SelectLevelFilter& filter);

    ensdf::Ensdf* dataset() const { return data_; }
    // Where the selection's messages go (null: nowhere).
    void set_sink(DiagnosticSink* sink) { sink_ = sink; }
    DiagnosticSink* sink() const { return sink_; }
    const ensdf::SelectLevelFilter& filter() const { return filter_; }
    const SchemeLayout& layout() const { return layout_; }
    SchemeLayout& layout() { return layout_; }
    const ViewSettings& settings() const { return view_; }
    // The view's title: NUCID, ":" and the selection's text.
    std::string title() const;

    // ---- Window ----
    // The size of the client area (the initial one comes from the settings).
    void set_client_size(int w, int h);
    int client_width() const { return client_w_; }
    int client_height() const { return client_h_; }
    // Runs the layout when the selection, scale, client size or a font size
    // changed since the last paint; labels are measured on `canvas`. True
    // when the layout changed (the window should then repaint everything,
    // including its scroll bars).
    bool prepare(gfx::Canvas& canvas);
    // Draws the part `region` of the client area; both in window
    // coordinates. The layout must be prepared.
    void paint(gfx::Canvas& canvas, const gfx::Rect& region);

    // Scroll position in device units, held to the scroll range.
    void scroll_to(int x, int y);
    int scroll_x() const { return layout_.scroll_x; }
    int scroll_y() const { return layout_.scroll_y; }
    int scroll_range_x() const { return layout_.xR * layout_.xU; }
    int scroll_range_y() const { return layout_.yR * layout_.yU; }
    // Window point to document point (scroll offset and left margin).
    gfx::Point to_document(gfx::Point window) const;

    // Gamma gating of the level mode; a new data set or selection resets it.
    Gating& gating() { return gating_; }
    const Gating& gating() const { return gating_; }

    // After the band columns or their boxes were rearranged by hand: the
    // filter takes the new band order and the next paint lays out again.
    void bands_rearranged();

    // The scale follows the window (a new selection, "auto scale") until
    // the user zooms or scrolls; while it does, a resize fits it again.
    bool fitted() const { return fitted_; }
    // The scale stays as it is when the client size changes (a picture
    // grown to take in the whole scheme at the scale fitted before).
    void keep_scale() { fitted_ = false; }
    // Rows kept free above the scheme while the parent box is shown, so
    // that the box covers no level (0: none, as by default).
    void set_parent_room(int rows) { parent_room_ = std::max(rows, 0); }

    // ---- Commands ----
    void increase_scale();  // scale x 1.5
    void decrease_scale();  // scale x 2/3
    void auto_scale();
    // The scale dialog's entry: 1..1000 sets scale = n / 100, 0 scales
    // automatically, anything else changes nothing (false).
    bool set_scale_entry(int n);
    int scale_entry() const { return static_cast<int>(layout_.scale * 100); }

    void set_layer(int n) { layout_.iLayer = n; }
    void hide_gammas() { layout_.iLayer = 0; }
    void show_all_gammas() { layout_.iLayer = -1; }
    void lower_layer();
    void higher_layer();

    int font_size(FontKind k) const;
    // A size 1..28 is taken and written to the settings; false otherwise.
    bool set_font_size(FontKind k, int size);

    // Legend and parent box are offered for decay data sets with a parent
    // record, in level mode.
    bool can_show_legend() const;
    bool can_show_parent() const;
    bool legend_shown() const { return options_.show_legend; }
    bool parent_shown() const { return options_.show_parent; }
    void toggle_legend();
    void toggle_parent();
    void set_show_handles(bool on) { options_.show_handles = on; }

    // "Save the sizes of the current level view": the client size and the
    // columns x1, x2, x4, x6 of the current mode.
    void save_view_size() const;
    // "Reset to default settings": default columns written and taken.
    void reset_columns();

private:
    void apply_columns();

    ensdf::Ensdf* data_ = nullptr;
    ensdf::SelectLevelFilter filter_;
    const common::Settings* settings_ = nullptr;
    DiagnosticSink* sink_ = nullptr;
    ViewSettings view_;
    SchemeLayout layout_;
    PaintOptions options_;
    int client_w_ = 500, client_h_ = 300;
    bool fitted_ = true;
    int parent_room_ = 0;
    bool show_top_ = false;  // the parent box was turned on: show the top of the picture
    bool bands_pending_ = false;
    FontSizes drawn_fonts_;  // font sizes of the last layout
    Gating gating_;
};

}  // namespace kestrova::levelscheme
