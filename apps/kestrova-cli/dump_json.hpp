#pragma once
#include <nlohmann/json.hpp>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"

namespace kestrova::cli {

nlohmann::json datasets_json(const std::vector<ensdf::DS>& index);
nlohmann::json ensdf_json(const ensdf::Ensdf& e);

// The one JSON writer of the program: `j` as text, indented by `indent`
// blanks per level (-1: on one line); a byte that is not UTF-8 is written
// as U+FFFD instead of stopping the program.
std::string json_text(const nlohmann::json& j, int indent = 1);
// Writes json_text and a line feed to standard output; false when it could
// not be written.
bool print_json(const nlohmann::json& j, int indent = 1);

}  // namespace kestrova::cli
