#pragma once
// Where everything of a level scheme goes: the horizontal columns x1..x8,
// the vertical scale, the heights of the level lines after de-crowding their
// labels, the horizontal positions and layers of the gamma arrows, the band
// columns of the band mode with their automatic order, and the scroll
// extent. Plain numbers, computed here and drawn by scheme_painter.
//
// Coordinates are integer device units. Heights are measured upward from the
// baseline, the row on which energy eMin sits; the baseline's row is y0, so a
// height v is drawn at row y0 - v.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ensdf/ensdf.hpp"
#include "gfx/canvas.hpp"
#include "mtext/mtext.hpp"

namespace kestrova::levelscheme {

// Kind of the data set, from its decay type: 0 no decay (adopted levels,
// reactions), 1 alpha, 2 beta-minus, 3 electron capture and beta-plus,
// 4 other decays (delayed particles, IT, SF).
enum DecayMode : int { GammaDecay = 0, AlphaDecay = 1, BetaDecay = 2, ECDecay = 3, DPDecay = 4 };

// Bits of the per-level flag word.
inline constexpr int kLevelInBand = 0x0001;     // displayed the normal way
inline constexpr int kLevelOutOfBand = 0x0002;  // displayed, outside the selected bands
inline constexpr int kLevelDisplayed = kLevelInBand | kLevelOutOfBand;
inline constexpr int kLevelHighlighted = 0x0010;
// Bits of the per-gamma flag word.
inline constexpr int kGammaInData = 0x4000;     // belongs to the displayed data
inline constexpr int kGammaStateMask = 0x0003;  // state in the display memory: 0 off, 1, 2, 3

inline bool level_displayed(int flags) { return (flags & kLevelDisplayed) != 0; }
// A gamma counts for the layout when it belongs to the data and its state is
// not off.
inline bool gamma_counts(int flags) { return (flags & kGammaInData) && (flags & kGammaStateMask); }

// Column positions of the level mode.
struct Columns {
    int x1 = 29, x2 = 110, x3 = 140, x4 = 662, x5 = 692, x6 = 759, x7 = 0, x8 = 819;
    friend bool operator==(const Columns&, const Columns&) = default;
};

// The four stored positions x1, x2, x4, x6 ("x1x2x4x6" and "Decay_x1x2x4x6").
using StoredColumns = std::array<int, 4>;
inline constexpr StoredColumns kDefaultLevelColumns{29, 110, 662, 759};
inline constexpr StoredColumns kDefaultDecayColumns{189, 262, 661, 786};
// Electron-capture data sets always use these.
inline constexpr StoredColumns kECColumns{69, 142, 541, 666};

// The columns of a decay mode from its stored positions: x3 = x2 + 30,
// x5 = x4 + 30, and x7, x8 by mode. Mode 4 takes the x7 and x8 of mode 0.
Columns columns_for(int decay_mode, const StoredColumns& stored);
// Which stored positions a mode uses: beta-minus the decay key, electron
// capture its fixed set, everything else the level key.
StoredColumns stored_columns_for(int decay_mode, const StoredColumns& level_key, const StoredColumns& decay_key);

struct FontSizes {
    int level = 13, gamma = 11, decay = 13, table = 13;
    friend bool operator==(const FontSizes&, const FontSizes&) = default;
};

// Height of energy e: trunc((e - eMin) * scale), held to +-1e8.
int energy_height(float e, float eMin, float scale);

// Lowers crowded level lines: `ideal` heights in, `placed` heights out (same
// size; -1 in `ideal` marks a level that is not displayed and stays -1).
// Each displayed level stands at least `spacing` above the one below it;
// then every group of levels after the first (a run whose ideal heights rise
// by at most `threshold` from one to the next) comes down by half its push,
// but never closer than `spacing` to the group below.
void place_levels(const std::vector<int>& ideal, std::vector<int>& placed, int spacing, int threshold);

// One gamma segment of the band mode, heights from the baseline, with its
// line in normalised form for hit-testing. The normal form works in (x,
// height) coordinates, so it stays valid when the baseline row moves.
struct GammaSegment {
    int gamma = -1;
    int x1 = 0, h1 = 0, x2 = 0, h2 = 0;
    double nx = 0, ny = 1;  // unit normal
    double offset = 0;      // n . p for every point p of the line
    double mid = 0;         // projection of the midpoint on the direction
    double half_length = 0;
    double tolerance = 2;

    // Whether a point (x, height) lies within the tolerance of the segment.
    bool hits(double x, double height) const;
};
GammaSegment make_segment(int gamma, int x1, int h1, int x2, int h2);

// A column of the band mode: one selected band, or (c = 0) the levels
// displayed outside the selected bands.
struct BandColumn {
    char c = 0;
    std::vector<int> levels;  // level indices, in energy order
    std::vector<int> ideal, placed;
    std::vector<int> m;  // gamma lanes needed at each level
    int x2_3 = 0;        // largest m
    int x0_1 = 4;        // widest spin-parity label + 4
    int x4_5 = 4;        // widest energy label + 4
    int x0 = 0, x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0;
    std::optional<mtext::MText> title;    // the band's title; none for the extra column
    int title_left = 0, title_right = 0;  // offsets of the title box inside the column
    int extra_gap = 0;                    // room the user added before the column
    int label_offset = 3;
    int left = -1, right = -1;  // neighbouring band columns

    // Position of level `level` in this column, or -1.
    int index_of(int level) const;
    int title_height() const { return title ? title->height() : 0; }
    int top_placed() const { return placed.empty() ? 0 : placed.back(); }
    // Positions from the column's start, the gap between label and lane
    // parts, and the lane width (0: room for x2_3 + 1 lanes of 8).
    void update_x(int start, int gap, int lanes_width);
};

// Connection matrix of bands: s[i][j] counts gammas from band i to band j.
using BandMatrix = std::vector<std::vector<int>>;
// The order that makes strongly connected bands neighbours (a permutation of
// 0..n-1); the identity for fewer than three bands or no connection. Bands
// connected to none follow in their old order.
std::vector<int> band_order(BandMatrix s);

// Everything the layout reads from the data set and the selection.
class SchemeLayout {
public:
    // ---- Input ----
    const ensdf::Ensdf* ds = nullptr;  // none: nothing to lay out
    std::vector<int> level_flags;      // one per level
    std::vector<int> gamma_flags;      // one per gamma
    bool band_mode = false;
    std::string selbands;  // band characters of the band mode, in column order

    // ---- Columns and scale ----
    int decay_mode = GammaDecay;
    Columns col;
    float scale = 0.2f;
    float eMin = 0, eMax = 0;
    FontSizes fonts;
    int level_spacing = 16;
    int group_threshold = 24;

    // ---- Levels ----
    std::vector<int> ideal;  // per level, -1 when not displayed
    std::vector<int> placed;

    // ---- Gammas of the level mode ----
    std::vector<int> ix;     // per gamma, 0 when not placed
    std::vector<int> layer;  // per level: its gamma layer (1...), 0 when not normally displayed
    int pLayer = 0, nLayer = 0, iLayer = 1;
    int gamma_spacing = 30;

    // ---- Extent and scrolling ----
    int ymax = 0;
    int content_height = 0;  // height of the drawing before rounding to scroll steps
    int top_room = 0;        // rows kept free above the scheme (for the parent box)
    int w = 500, h = 300;    // client size the layout was made for
    int y0 = -99;            // row of the baseline; below -50: no layout yet
    int xU = 10, yU = 10, xR = 40, yR = 500;
    int scroll_x = 0, scroll_y = 0;  // scroll position in device units
    float layout_scale = -1;         // the scale of the last layout
    int left_margin = 0;             // room left of x = 0 for labels that end left of x1
    int right_extent = 0;            // right end of everything drawn (at least x8)

    // ---- Band mode ----
    std::vector<BandColumn> bands;  // nband band columns, then the extra column
    int nband = 0;
    std::vector<GammaSegment> gdata;

    // Sets the data set and its flags. Arrays get at least one element.
    void set_dataset(const ensdf::Ensdf* e);
    // Columns of the current mode from the stored positions.
    void set_columns(const StoredColumns& level_key, const StoredColumns& decay_key);
    // Font sizes; the level size sets the level spacing and group threshold.
    void set_fonts(const FontSizes& f);

    int nLevel() const { return ds ? ds->nLevel() : 0; }
    int nGamma() const { return ds ? ds->nGamma() : 0; }
    // Gammas of level i: [first_gamma(i), first_gamma(i + 1)), within bounds.
    int first_gamma(int level) const;
    int end_gamma(int level) const { return first_gamma(level + 1); }
    // Number of gammas of level i that count for the layout.
    int counting_gammas(int level) const;

    // Automatic scale from the client height.
    void auto_scale();
    // Ideal and placed heights (and in band mode the columns' heights and
    // gamma segments).
    void update_ie();
    // Drawing height, scroll units, ranges and position.
    void cal_ymax();
    // Gamma positions and layers (level mode): `ix` of every gamma of the
    // data, and the layer of each normally displayed level, which the
    // drawing and hit-testing use.
    void reset_ix();

    // Band mode: builds the columns for `selbands` (reordering them when
    // there are three or more, which rewrites `selbands`), their positions
    // and x8. Labels are measured on `canvas`.
    // `reorder`: run the automatic order on the columns (a new selection);
    // otherwise the columns keep the order of selbands (a font change).
    void build_bands(gfx::Canvas& canvas, bool reorder = true);
    // After the columns were reordered: `selbands` in the new order,
    // neighbours linked again and positions recomputed (not the heights).
    void relink_bands(gfx::Canvas& canvas);
    // The band titles laid out again to the widths their boxes have now
    // (after a title edge was dragged); the columns stay where they are.
    void layout_band_titles(mtext::TextMetrics& metrics);
    // The column of band character c (first one), or -1.
    int band_column(char c) const;
    // The lanes each level of column k needs, and x2_3.
    void find_m(int k);
    // Band-mode gamma segments of column k.
    void set_gamma(int k);
    // Room needed left of x = 0 and the right end of the drawing, from the
    // half-life labels (decay font) and the level-mode columns.
    void measure_extent(gfx::Canvas& canvas);

    // Width of the whole drawing including the left margin.
    int content_width() const { return left_margin + right_extent; }

    // Heights of a level (by index); -1 when not displayed or out of range.
    int ideal_of(int level) const;
    int placed_of(int level) const;

    // The level a gamma ends on for the purposes of lanes: its final level,
    // or for an unplaced gamma the highest level its arrow reaches down to
    // (-1 when it reaches below every level).
    int reach_of(int gamma) const;

private:
    void column_heights(BandColumn& b);
    void position_bands(mtext::TextMetrics& metrics);
    void relink_bands(mtext::TextMetrics& metrics);
};

}  // namespace kestrova::levelscheme
