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

inline nlohmann::json table_json(const TableModel& model) {
    nlohmann::json j;
    j["mode"] = std::string(mode_name(model.mode()));
    j["title"] = to_utf8(model.title());
    const std::vector<ExportColumn> cols = model.export_columns();
    nlohmann::json names = nlohmann::json::array();
    for (const auto& c : cols) names.push_back(to_utf8(c.name));
    j["columns"] = std::move(names);
    nlohmann::json rows = nlohmann::json::array();
    for (const ExportRow& r : model.export_rows()) {
        nlohmann::json cells = nlohmann::json::array();
        for (std::size_t k = 0; k < cols.size(); ++k) {
            std::string cell = export_cell(r.values[k], r.uncs[k], cols[k].with_unc);
            if (model.mode() == Mode::Level && cols[k].name == "Eg")
                for (std::size_t g = 0; g < r.more_gamma_values.size(); ++g)
                    cell += "\n" + export_cell(r.more_gamma_values[g], r.more_gamma_uncs[g], cols[k].with_unc);
            cell += r.symbols[k];
            cells.push_back(to_utf8(cell));
        }
        rows.push_back({{"record", r.record}, {"cells", std::move(cells)}});
    }
    j["rows"] = std::move(rows);
    return j;
}

}  // namespace kestrova::table
