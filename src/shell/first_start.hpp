#pragma once
// What the window program needs to lead a user to data on a first start:
// whether the configured database can be used (and why not), where an
// import from the viewer goes, and where the bundled sample is.

#include <optional>
#include <string>

#include "shell/app_core.hpp"

namespace kestrova::shell {

struct DatabaseState {
    bool usable = false;
    std::string catalog;  // the catalog file in use when usable
    std::string reason;   // why none is usable, for the start page
};

// Whether the configured source gives a catalog that opens: a local
// database with a readable, well-formed catalog.log, or for the Internet
// source a copy of its catalog in the application directory (nothing is
// fetched from the data server here).
DatabaseState database_state(const AppCore& core);

// The store an import from the viewer writes: the configured local database,
// else "ensdf-db" in the user's data folder (the application directory, or
// for an installed program $XDG_DATA_HOME/kestrova).
std::string import_root(const AppCore& core);

// The store the bundled sample is imported into: "sample-db" in the user's
// data folder.
std::string sample_root(const AppCore& core);

// The folder of the bundled sample's ENSDF files: "sample" beside the
// program's "share/kestrova" or, in a build tree, the checkout's
// "data/sample"; nothing when neither holds a file.
std::optional<std::string> sample_sources(const std::string& program_dir);

// The folder of the bundled charts and their databases: "chart" beside the
// program's "share/kestrova" or, in a build tree, the checkout's
// "data/chart"; nothing when neither holds a file.
std::optional<std::string> bundled_charts(const std::string& program_dir);

}  // namespace kestrova::shell
