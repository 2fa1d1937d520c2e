#pragma once
// The arguments of `kestrova-cli table` that choose the table (file, data
// set, mode, columns, sort, style, level filter) and the model they build,
// shared by `table` and `print table`.

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli_support.hpp"
#include "ensdf/selection.hpp"
#include "table/table_model.hpp"

namespace kestrova::cli {

struct TableArgs {
    std::string file;
    std::size_t ds = 0;
    std::string mode = "levels";
    std::string columns = "all";
    std::string sort;
    std::string style = "nds";
    std::string band;
    bool yrast = false;
    std::string levels;
    CLI::Option* band_opt = nullptr;
    CLI::Option* levels_opt = nullptr;
};

// A table built from its arguments; the model points into the rest.
struct BuiltTable {
    LoadedDataSet loaded;
    ensdf::LevelSelection selection;
    std::unique_ptr<table::TableModel> model;
};

void add_table_args(CLI::App* sub, TableArgs& a);
// Builds the table, or returns an exit status after a message on standard
// error that starts with `prefix`.
int build_table(const TableArgs& a, const char* prefix, BuiltTable& out);

}  // namespace kestrova::cli
