/*
 * Registers the chart window's commands in a registry by command id, each as an action on the
 * window plus a predicate that decides whether it is enabled, and for the two switches a third
 * predicate that shows it checked. `chart_commands` builds that registry once, on its first call,
 * and every later caller shares it.
 */
#include "chart/qt/chart_commands.hpp"

#include "chart/qt/chart_window.hpp"
#include "common/command_ids.hpp"

namespace kestrova::chart::qt {

void install_chart_commands(CommandRegistry<ChartWindow>& r) {
    // Most commands need a chart with at least one nuclide; an empty chart greys them out.
    const auto has_nuclides = [](const ChartWindow& w) { return w.chart().NuclideCount() > 0; };
    // `slot` is captured by value because the stored action outlives this helper; only `r` is
    // taken by reference, and only while `install_chart_commands` runs.
    const auto add = [&](int id, void (ChartWindow::*slot)()) {
        r.add(
            id, [slot](ChartWindow& w) { (w.*slot)(); }, has_nuclides);
    };
    add(cmd::SetScale, &ChartWindow::set_scale);
    add(cmd::ZoomIn, &ChartWindow::zoom_in);
    add(cmd::ZoomOut, &ChartWindow::zoom_out);
    add(cmd::SelectField, &ChartWindow::select_field);
    add(cmd::ColourScheme, &ChartWindow::select_colour_scheme);
    add(cmd::NavigationWindow, &ChartWindow::toggle_navigation);
    add(cmd::IdFontSize, &ChartWindow::set_id_font_size);
    add(cmd::TitleFontSize, &ChartWindow::set_title_font_size);
    add(cmd::DataFontSize, &ChartWindow::set_data_font_size);
    add(cmd::LegendTitleFontSize, &ChartWindow::set_legend_title_font_size);
    add(cmd::LegendFontSize, &ChartWindow::set_legend_font_size);
    // Switches, checked while on.
    r.add(
        cmd::DecayChain, [](ChartWindow& w) { w.toggle_decay_chain(); }, has_nuclides,
        [](const ChartWindow& w) { return w.view().decay_mode; });
    r.add(
        cmd::HideData, [](ChartWindow& w) { w.toggle_hide_data(); }, has_nuclides,
        [](const ChartWindow& w) { return w.view().hide_data; });
    // One build at a time in the whole program; Cancel only while this one builds.
    r.add(
        cmd::BuildChart, [](ChartWindow& w) { w.build(); },
        [](const ChartWindow& w) { return w.chart().NuclideCount() > 0 && !AnyChartBuilding(); });
    // Enabled while this window builds and no cancel is pending yet, so a second press is greyed
    // out until the build notices the first.
    r.add(
        cmd::CancelBuild, [](ChartWindow& w) { w.cancel_build(); },
        [](const ChartWindow& w) { return w.building() && !w.cancel_pending(); });
}

const CommandRegistry<ChartWindow>& chart_commands() {
    // A function-local static, so it is initialised once, on first use; C++ makes that
    // initialisation thread-safe.
    static const CommandRegistry<ChartWindow> registry = [] {
        CommandRegistry<ChartWindow> r;
        install_chart_commands(r);
        return r;
    }();
    return registry;
}

}  // namespace kestrova::chart::qt
