/*
 * Ties one data set, its filter and the stored settings to a SchemeLayout, and turns commands into
 * changes of that layout. The constructor reads the view settings, then calls set_dataset, which
 * applies the stored columns and then set_filter. set_filter selects the levels and resets the
 * layout state, so that the next prepare rescales and, in band mode, builds the columns. prepare
 * must run before paint. It handles pending bands and font changes first, then the scale and size,
 * and then update_ie, measure_extent and cal_ymax in that order. Commands only change layout
 * fields and fitted_, so their effect appears at the next prepare.
 */
#include "levelscheme/level_scheme.hpp"

#include <algorithm>
#include <cstdio>

#include "gfx/offset_canvas.hpp"

namespace kestrova::levelscheme {

std::string layer_prompt(int nLayer) {
    char b[96];
    std::snprintf(b, sizeof b, "gamm layer id to plot <1 to %d> 0 noplot -1 plot all:", nLayer);
    return b;
}

std::string_view font_dialog_title(FontKind k) {
    switch (k) {
    case FontKind::Level: return "Level Fontsize";
    case FontKind::Gamma: return "Gamma Fontsize";
    case FontKind::Decay: return "Decay Fontsize";
    }
    return {};
}

namespace {

// Writes x1, x2, x4 and x6 comma-separated, the same form reset_columns writes for the defaults.
std::string columns_text(const Columns& c) {
    char b[64];
    std::snprintf(b, sizeof b, "%d,%d,%d,%d", c.x1, c.x2, c.x4, c.x6);
    return b;
}

}  // namespace

LevelScheme::LevelScheme(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const common::Settings* settings,
                         DiagnosticSink* sink)
    : filter_(filter), settings_(settings), sink_(sink) {
    if (settings_) {
        view_ = read_view_settings(*settings_);
        // The table font has its own key and falls back to 13 when parsing fails.
        view_.fonts.table = parse_font_size(settings_->get(common::key::TableFontSize), 13);
    }
    client_w_ = view_.view_width;
    client_h_ = view_.view_height;
    options_.colours = view_.colours;
    layout_.set_fonts(view_.fonts);
    // Starting drawn_fonts_ equal to the fonts keeps the first prepare from treating every font as
    // changed.
    drawn_fonts_ = view_.fonts;
    layout_.w = client_w_;
    layout_.h = client_h_;
    // This comes last because set_dataset needs the columns and the client width set above.
    set_dataset(data);
}

std::string LevelScheme::title() const {
    if (!data_) return {};
    return data_->SetFileInfo(&filter_);
}

void LevelScheme::set_dataset(ensdf::Ensdf* data) {
    data_ = data;
    // A data set with neither levels nor gammas counts as none: the layout gets null, so prepare
    // returns false and nothing is laid out.
    const bool has_data = data && (data->nLevel() > 0 || data->nGamma() > 0);
    layout_.set_dataset(has_data ? data : nullptr);
    // Gating is detached here; set_filter attaches it again only once a selection exists.
    gating_.attach(nullptr);
    options_.show_legend = false;
    options_.show_parent = false;
    apply_columns();
    layout_.scroll_x = 0;
    layout_.left_margin = 0;
    if (!has_data) {
        // Nothing to scroll: the message stands at the top left.
        layout_.scroll_y = 0;
        layout_.xR = layout_.yR = 0;
        return;
    }
    // Horizontal scroll units: with x8 = 819, a client width of 500 and xU = 10, (319)/10 + 1 = 32
    // units, a range of 320. A client wider than x8 gives a negative range, which scroll_to holds
    // at 0.
    layout_.xR = (layout_.col.x8 - client_w_) / std::max(layout_.xU, 1) + 1;
    set_filter(filter_);
}

void LevelScheme::apply_columns() {
    if (settings_) {
        if (auto c = parse_columns(settings_->get(common::key::LevelColumns))) view_.level_columns = *c;
        if (auto c = parse_columns(settings_->get(common::key::DecayColumns))) view_.decay_columns = *c;
    }
    layout_.set_columns(view_.level_columns, view_.decay_columns);
}

void LevelScheme::set_filter(const ensdf::SelectLevelFilter& filter) {
    // The filter is kept even without data, so a later data set uses it.
    filter_ = filter;
    if (!layout_.ds || !data_) return;
    ensdf::LevelSelection sel = data_->SelectLevels(&filter_, sink_);
    layout_.level_flags = std::move(sel.level_marks);
    layout_.gamma_flags = std::move(sel.gamma_marks);
    layout_.eMin = sel.eMin;
    layout_.eMax = sel.eMax;
    // Only a positive layer is reset to 1; 0 (no gammas) and -1 (all gammas) stay as chosen.
    if (layout_.iLayer > 0) layout_.iLayer = 1;
    // h = 0 makes the next prepare reset y0 and scale automatically, whatever the window size is.
    layout_.h = 0;  // scale automatically at the next paint
    layout_.scale = 0.2f;
    fitted_ = true;
    layout_.band_mode = filter_.Flag == ensdf::FilterKind::SelectBands;
    layout_.selbands = layout_.band_mode ? filter_.selbands : std::string();
    layout_.bands.clear();
    layout_.nband = 0;
    layout_.gdata.clear();
    // The band columns need a canvas to measure their labels, so they are built in prepare and not
    // here.
    bands_pending_ = layout_.band_mode;
    if (layout_.band_mode) options_.show_parent = false;
    layout_.reset_ix();
    gating_.attach(&layout_);
}

void LevelScheme::bands_rearranged() {
    if (layout_.band_mode) {
        filter_.selbands = layout_.selbands;
        // Once set, the flag stops prepare from reordering the bands automatically on later
        // builds.
        filter_.selbands_by_hand = true;
    }
    // -1 never equals a real scale, so the next prepare lays out again.
    layout_.layout_scale = -1;
}

void LevelScheme::set_client_size(int w, int h) {
    client_w_ = std::max(w, 1);
    client_h_ = std::max(h, 1);
}

bool LevelScheme::prepare(gfx::Canvas& canvas) {
    if (!layout_.ds) return false;
    bool changed = false;
    bool relayout_now = false;
    if (bands_pending_) {
        // A hand-made order is kept; otherwise the automatic order.
        layout_.build_bands(canvas, !filter_.selbands_by_hand);
        filter_.selbands = layout_.selbands;
        bands_pending_ = false;
        changed = true;
    }
    // Font sizes changed since the last layout.
    if (layout_.fonts.gamma != drawn_fonts_.gamma) layout_.reset_ix();
    if (layout_.fonts.level != drawn_fonts_.level) {
        // The level font sets the level spacing and group threshold, so the heights must be placed
        // again.
        layout_.set_fonts(layout_.fonts);
        if (layout_.band_mode) {
            // Label widths and titles change; the columns keep their order.
            layout_.build_bands(canvas, false);
        }
        relayout_now = true;
    }
    if (layout_.fonts.decay != drawn_fonts_.decay) relayout_now = true;
    // The table font is compared only here, so a change to it alone marks the view changed without
    // a new layout.
    if (!(layout_.fonts == drawn_fonts_)) changed = true;
    drawn_fonts_ = layout_.fonts;

    // The parent box's room, kept above the scheme while the box is shown.
    const int room = options_.show_parent && !layout_.band_mode ? parent_room_ : 0;
    if (room != layout_.top_room) {
        layout_.top_room = room;
        // Only a layout that is fitted and already sized rescales; h = 0 is scaled just below
        // anyway.
        if (fitted_ && layout_.h != 0) layout_.auto_scale();
        relayout_now = true;
    }
    bool size_changed = layout_.w != client_w_ || layout_.h != client_h_;
    if (layout_.h == 0) {
        layout_.y0 = -99;
        layout_.w = client_w_;
        layout_.h = client_h_;
        layout_.auto_scale();
        size_changed = true;
    } else if (size_changed) {
        layout_.w = client_w_;
        layout_.h = client_h_;
        if (fitted_) layout_.auto_scale();
    }
    // The heights come first, then the label extent, then the scroll ranges.
    if (layout_.scale != layout_.layout_scale || size_changed || relayout_now) {
        layout_.update_ie();
        layout_.measure_extent(canvas);
        layout_.cal_ymax();
        changed = true;
    }
    if (show_top_) {
        show_top_ = false;
        layout_.scroll_y = 0;
        changed = true;
    }
    return changed;
}

void LevelScheme::paint(gfx::Canvas& canvas, const gfx::Rect& region) {
    // The inverse of to_document: with left_margin 40 and scroll_x 100, dx = -60, so window x 0
    // draws document x 60; the region moves by the same amount.
    const double dx = layout_.left_margin - layout_.scroll_x;
    const double dy = -layout_.scroll_y;
    gfx::OffsetCanvas doc(canvas, dx, dy);
    const gfx::Rect r{region.left - dx, region.top - dy, region.right - dx, region.bottom - dy};
    draw_scheme(doc, layout_, options_, r);
}

void LevelScheme::scroll_to(int x, int y) {
    // Any real move ends fitting, even when clamping then leaves the position unchanged.
    if (x != layout_.scroll_x || y != layout_.scroll_y) fitted_ = false;
    layout_.scroll_x = std::clamp(x, 0, std::max(scroll_range_x(), 0));
    layout_.scroll_y = std::clamp(y, 0, std::max(scroll_range_y(), 0));
}

gfx::Point LevelScheme::to_document(gfx::Point window) const {
    return {window.x + layout_.scroll_x - layout_.left_margin, window.y + layout_.scroll_y};
}

// ---------------------------------------------------------------------------
// Commands.

// Zooming holds the scale between these: the scale dialog's entry (scale
// x 100) and every height in rows stay well inside an int.
constexpr float kMinScale = 1e-4f;
constexpr float kMaxScale = 100.0f;

void LevelScheme::increase_scale() {
    // A factor of 1.5 up and 2/3 down lets a zoom in and a zoom out return to about the same
    // scale, each held to the bounds.
    layout_.scale = std::min(layout_.scale * 1.5f, kMaxScale);
    fitted_ = false;
}
void LevelScheme::decrease_scale() {
    layout_.scale = std::max(layout_.scale * (2.0f / 3.0f), kMinScale);
    fitted_ = false;
}

void LevelScheme::auto_scale() {
    fitted_ = true;
    layout_.h = client_h_;
    layout_.w = client_w_;
    layout_.auto_scale();
}

bool LevelScheme::set_scale_entry(int n) {
    if (n == 0) {
        auto_scale();
        return true;
    }
    if (n < 1 || n > 1000) return false;
    // For example, n = 20 gives 0.2, the default scale; scale_entry truncates back, so the dialog
    // shows whole percentages.
    layout_.scale = static_cast<float>(n * 0.01);
    fitted_ = false;
    return true;
}

// The layer goes no lower than 1, so from 0 or -1 it jumps to layer 1; higher_layer stops at
// nLayer.
void LevelScheme::lower_layer() { layout_.iLayer = std::max(layout_.iLayer - 1, 1); }
void LevelScheme::higher_layer() { layout_.iLayer = std::min(layout_.iLayer + 1, layout_.nLayer); }

int LevelScheme::font_size(FontKind k) const {
    switch (k) {
    case FontKind::Level: return layout_.fonts.level;
    case FontKind::Gamma: return layout_.fonts.gamma;
    case FontKind::Decay: return layout_.fonts.decay;
    }
    return 0;
}

bool LevelScheme::set_font_size(FontKind k, int size) {
    // The range 1..28 matches the font-size prompt. Only layout_.fonts changes here; prepare
    // notices the difference from drawn_fonts_.
    if (size < 1 || size > 28) return false;
    const std::string text = std::to_string(size);
    switch (k) {
    case FontKind::Level:
        layout_.fonts.level = size;
        if (settings_) settings_->set(common::key::LevelFontSize, text);
        break;
    case FontKind::Gamma:
        layout_.fonts.gamma = size;
        if (settings_) settings_->set(common::key::GammaFontSize, text);
        break;
    case FontKind::Decay:
        layout_.fonts.decay = size;
        if (settings_) settings_->set(common::key::DecayFontSize, text);
        break;
    }
    return true;
}

bool LevelScheme::can_show_legend() const {
    // The legend is offered only for decay modes 1 to 4, in level mode, with at least one parent
    // record.
    return layout_.ds && layout_.decay_mode >= AlphaDecay && layout_.decay_mode <= DPDecay && !layout_.band_mode &&
           !layout_.ds->parents().empty();
}

bool LevelScheme::can_show_parent() const { return can_show_legend(); }

void LevelScheme::toggle_legend() {
    if (can_show_legend()) options_.show_legend = !options_.show_legend;
}

void LevelScheme::toggle_parent() {
    if (!can_show_parent()) return;
    options_.show_parent = !options_.show_parent;
    // The box stands in its room above the scheme: bring it into view.
    show_top_ = options_.show_parent && parent_room_ > 0;
}

void LevelScheme::save_view_size() const {
    if (!settings_) return;
    char hw[32];
    // The size is stored as height first, then width.
    std::snprintf(hw, sizeof hw, "%d,%d", client_h_, client_w_);
    settings_->set(common::key::LevelViewSize, hw);
    // Beta-minus columns go to the decay key and every other mode to the level key.
    settings_->set(layout_.decay_mode == BetaDecay ? common::key::DecayColumns : common::key::LevelColumns,
                   columns_text(layout_.col));
}

void LevelScheme::reset_columns() {
    if (settings_) {
        settings_->set(common::key::DecayColumns, "189,262,661,786");
        settings_->set(common::key::LevelColumns, "29,110,662,759");
    }
    view_.level_columns = kDefaultLevelColumns;
    view_.decay_columns = kDefaultDecayColumns;
    layout_.set_columns(view_.level_columns, view_.decay_columns);
    // set_columns restores the level-mode x8, so in band mode x8 is put back 30 past the last
    // column's x5.
    if (layout_.band_mode && !layout_.bands.empty()) layout_.col.x8 = layout_.bands.back().x5 + 30;
    layout_.reset_ix();
    layout_.layout_scale = -1;  // the next paint lays out again (extent, scroll)
}

}  // namespace kestrova::levelscheme
