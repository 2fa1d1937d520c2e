#pragma once
// A table as one JSON object for scripts: "mode", "title", "columns" (the
// text export's column names) and "rows", each {"record": index of the
// level, gamma or decay in the data set, "cells": texts aligned with the
// columns}. A cell is the value (with its uncertainty when shown) followed
// by the symbols of its footnote markers; a level's gammas are separated by
// line feeds. Header-only so that the library needs no JSON library.

#include <nlohmann/json.hpp>

#include "table/table_model.hpp"

namespace kestrova::table {

// Texts are 8-bit (footnote symbols such as the dagger): valid UTF-8 with
// the dagger signs and the Latin-1 part of Windows-1252; other bytes "?".
inline std::string to_utf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (unsigned char ch : text) {
        if (ch < 0x80) {
            utf8 += static_cast<char>(ch);
        } else if (ch == 0x86) {
            utf8 += "\xe2\x80\xa0";
        } else if (ch == 0x87) {
            utf8 += "\xe2\x80\xa1";
        } else if (ch >= 0xa0) {
            utf8 += static_cast<char>(0xc0 | (ch >> 6));
            utf8 += static_cast<char>(0x80 | (ch & 0x3f));
        } else {
            utf8 += '?';
        }
    }
    return utf8;
}

// One row: {"record", "cells"}.
inline nlohmann::json table_json_row(const TableModel& model, const std::vector<ExportColumn>& cols,
                                     const ExportRow& r) {
    nlohmann::json cells = nlohmann::json::array();
    for (std::size_t k = 0; k < cols.size(); ++k) {
        std::string cell = export_cell(r.values[k], r.uncs[k], cols[k].with_unc);
        if (model.mode() == Mode::Level && cols[k].name == "Eg")
            for (std::size_t g = 0; g < r.more_gamma_values.size(); ++g)
                cell += "\n" + export_cell(r.more_gamma_values[g], r.more_gamma_uncs[g], cols[k].with_unc);
        cell += r.symbols[k];
        cells.push_back(to_utf8(cell));
    }
    return {{"record", r.record}, {"cells", std::move(cells)}};
}

inline nlohmann::json table_json(const TableModel& model) {
    nlohmann::json j;
    j["mode"] = std::string(mode_name(model.mode()));
    j["title"] = to_utf8(model.title());
    const std::vector<ExportColumn> cols = model.export_columns();
    nlohmann::json names = nlohmann::json::array();
    for (const auto& c : cols) names.push_back(to_utf8(c.name));
    j["columns"] = std::move(names);
    nlohmann::json rows = nlohmann::json::array();
    (void)model.for_each_export_row([&](const ExportRow& r) {
        rows.push_back(table_json_row(model, cols, r));
        return true;
    });
    j["rows"] = std::move(rows);
    return j;
}

// The same object written row by row, never held whole: "mode", "title" and
// "columns", then one line per row. `dump` turns a JSON value into its
// compact text. False when `put` refused a piece.
template <class Dump>
bool write_table_json(const TableModel& model, const TableModel::TextSink& put, Dump dump) {
    const std::vector<ExportColumn> cols = model.export_columns();
    nlohmann::json names = nlohmann::json::array();
    for (const auto& c : cols) names.push_back(to_utf8(c.name));
    std::string head = "{\n  \"mode\": " + dump(nlohmann::json(std::string(mode_name(model.mode())))) +
                       ",\n  \"title\": " + dump(nlohmann::json(to_utf8(model.title()))) +
                       ",\n  \"columns\": " + dump(names) + ",\n  \"rows\": [";
    if (!put(head)) return false;
    bool first = true;
    std::string line;
    const bool rows_written = model.for_each_export_row([&](const ExportRow& r) {
        line = first ? "\n    " : ",\n    ";
        first = false;
        line += dump(table_json_row(model, cols, r));
        return put(line);
    });
    if (!rows_written) return false;
    return put(first ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace kestrova::table
