#pragma once
// The program's name and version, as every layer shows them.

#include <string_view>

namespace kestrova::common {

// Title of the main window, and the caption of any message given without one.
inline constexpr std::string_view kAppTitle = "Kestrova";

// The program's version, as a number and as text. The build reads the text
// from here: it is the project's and the package's version too.
inline constexpr double kVersion = 2.23;
inline constexpr std::string_view kVersionText = "2.23";

}  // namespace kestrova::common
