#pragma once
// The commands a level-scheme view carries out itself: zoom, gamma layers,
// legend, parent nuclei and font sizes. The shell looks them up here by id;
// the selection commands stay with the frame that embeds the view.

#include "common/command_registry.hpp"

namespace kestrova::levelscheme::qt {

class LevelView;

void install_level_commands(CommandRegistry<LevelView>& registry);

// The registry with the level view's commands installed, made once.
const CommandRegistry<LevelView>& level_commands();

}  // namespace kestrova::levelscheme::qt
