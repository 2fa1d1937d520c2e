#pragma once
// The commands a chart window carries out itself (tool-bar buttons and the
// "Chart" menu): scale, zoom, field, colour scheme, navigation window and
// decay chains. The shell looks them up here by id.

#include "common/command_registry.hpp"

namespace kestrova::chart::qt {

class ChartWindow;

void install_chart_commands(CommandRegistry<ChartWindow>& registry);

// The registry with the chart window's commands installed, made once.
const CommandRegistry<ChartWindow>& chart_commands();

}  // namespace kestrova::chart::qt
