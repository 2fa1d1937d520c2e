#include "commands.hpp"

namespace kestrova::cli {

Command add_select_command(CLI::App&) { return {}; }

}  // namespace kestrova::cli
