#include "commands.hpp"

namespace kestrova::cli {

Command add_import_command(CLI::App&) { return {}; }

}  // namespace kestrova::cli
