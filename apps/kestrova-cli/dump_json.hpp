#pragma once
#include <nlohmann/json.hpp>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"

namespace kestrova::cli {

nlohmann::json datasets_json(const std::vector<ensdf::DS>& index);
nlohmann::json ensdf_json(const ensdf::Ensdf& e);

// Writes JSON to standard output; bytes that are not UTF-8 are replaced.
void print_json(const nlohmann::json& j);

}  // namespace kestrova::cli
