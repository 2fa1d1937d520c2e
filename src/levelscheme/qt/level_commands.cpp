#include "levelscheme/qt/level_commands.hpp"

#include "common/command_ids.hpp"
#include "levelscheme/qt/level_view.hpp"

namespace kestrova::levelscheme::qt {

void install_level_commands(CommandRegistry<LevelView>& r) {
    // Every command needs a data set to act on.
    const auto has_data = [](const LevelView& v) { return v.scheme().dataset() != nullptr; };
    const auto add = [&](int id, void (LevelView::*slot)()) {
        r.add(
            id, [slot](LevelView& v) { (v.*slot)(); }, has_data);
    };
    add(cmd::ZoomIn, &LevelView::increase_scale);
    add(cmd::ZoomOut, &LevelView::decrease_scale);
    add(cmd::FitScale, &LevelView::auto_scale);
    add(cmd::HideAllGammas, &LevelView::hide_gammas);
    add(cmd::ShowAllGammas, &LevelView::show_all_gammas);
    add(cmd::LowerGammaLayer, &LevelView::lower_layer);
    add(cmd::HigherGammaLayer, &LevelView::higher_layer);
    // Legend and parent box: in level mode with a parent record only.
    r.add(
        cmd::Legends, [](LevelView& v) { v.toggle_legend(); },
        [has_data](const LevelView& v) { return has_data(v) && v.scheme().can_show_legend(); });
    r.add(
        cmd::ParentNuclei, [](LevelView& v) { v.toggle_parent(); },
        [has_data](const LevelView& v) { return has_data(v) && v.scheme().can_show_parent(); });
    // The last gamma operation undone (a second undo redoes it); gamma
    // coincidences; the cursor's two modes.
    // Gamma operations belong to the level mode.
    const auto level_mode = [has_data](const LevelView& v) { return has_data(v) && !v.scheme().layout().band_mode; };
    // Undo once a gamma operation was made (a new data set or selection
    // leaves nothing to undo: the undo would exchange the Display with
    // itself).
    r.add(
        cmd::LevelUndo, [](LevelView& v) { v.undo_gating(); },
        [level_mode](const LevelView& v) { return level_mode(v) && v.scheme().gating().op() != OpExchange; });
    r.add(
        cmd::Coincidences, [](LevelView& v) { v.coincidences(); }, level_mode);
    r.add(
        cmd::HandCursor, [](LevelView& v) { v.hand_cursor(); }, has_data,
        [](const LevelView& v) { return v.hand_mode(); });
    r.add(
        cmd::ArrowCursor, [](LevelView& v) { v.arrow_cursor(); }, has_data,
        [](const LevelView& v) { return !v.hand_mode(); });
    add(cmd::LevelFontSize, &LevelView::set_level_font_size);
    add(cmd::GammaFontSize, &LevelView::set_gamma_font_size);
    add(cmd::DecayFontSize, &LevelView::set_decay_font_size);
}

const CommandRegistry<LevelView>& level_commands() {
    static const CommandRegistry<LevelView> registry = [] {
        CommandRegistry<LevelView> r;
        install_level_commands(r);
        return r;
    }();
    return registry;
}

}  // namespace kestrova::levelscheme::qt
