#pragma once
// The shell's own keys of the settings file.

#include "common/settings.hpp"

namespace kestrova::common::key {
// The mass number the nuclide selection window last opened a nuclide of;
// absent: the first mass number the catalog lists.
inline constexpr Key LastMassNumber{"Nuclide Selection", "MassNumber", ""};
}  // namespace kestrova::common::key
