#pragma once
// The document templates: which kind of document and view a file opens as.
//
// The table is in registration order; the first template whose filter
// matches a file name is the one chosen.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::shell {

enum class DocumentKind { Chart, Level };
enum class ViewKind { Chart, LevelScheme, Table, Plot, Editor };

struct DocTemplate {
    DocumentKind document;
    ViewKind view;
    std::string_view description;
    std::string_view filter;  // patterns separated by ";"
    std::string_view default_extension;
};

inline constexpr std::array<DocTemplate, 10> kTemplates{{
    {DocumentKind::Chart, ViewKind::Chart, "Chart of the Nuclides *.chr", "*.chr", "CHR"},
    {DocumentKind::Level, ViewKind::LevelScheme, "Drawing *.enx", "*.enx", "TXT"},
    {DocumentKind::Level, ViewKind::LevelScheme, "Drawing *.ens", "*.ens", "TXT"},
    {DocumentKind::Level, ViewKind::Table, "Table *.enx", "*.enx", "TXT"},
    {DocumentKind::Level, ViewKind::Table, "Table *.ens", "*.ens", "TXT"},
    {DocumentKind::Level, ViewKind::Table, "Table *.en2", "*.en2", "TXT"},
    {DocumentKind::Level, ViewKind::Plot, "Plot *.enx", "*.enx", "TXT"},
    {DocumentKind::Level, ViewKind::Plot, "Plot *.ens", "*.ens", "TXT"},
    {DocumentKind::Level, ViewKind::Plot, "Plot *.enp", "*.enp", "ENP"},
    {DocumentKind::Level, ViewKind::Editor, "Editor *.txt", "*.txt;*.en2;*.ens;*.chr", "TXT"},
}};

// The template that ENSDF files matching no filter open with: "Drawing *.ens".
inline constexpr std::size_t kLevelSchemeTemplate = 2;

// The name a view kind is known by (for finding templates and settings
// sections): "Level View", "Table", "Plot", "Editor", "Chart".
std::string_view view_name(ViewKind v);

// Whether a file name matches a filter such as "*.txt;*.en2": "*" stands for
// any run of characters, "?" for one; letters compare without regard to
// case; only the name's last component is matched.
bool filter_matches(std::string_view filter, std::string_view name);

// The first template whose filter matches the name.
std::optional<std::size_t> first_matching_template(std::string_view name);

// The first template, from `from` on, whose description begins with `prefix`
// (without regard to case).
std::optional<std::size_t> template_by_description(std::string_view prefix, std::size_t from = 0);

// The extension of a name: the text after the last "." of its last
// component (empty when there is none).
std::string_view extension_of(std::string_view name);

// Whether the data centre named the file ("ensdf." and three digits).
bool is_data_centre_name(std::string_view name);

// Whether a line is an ENSDF identification record: NUCID in columns 1-5
// (a mass number right-justified in 1-3, the element in 4-5), columns 6-8
// blank, a data-set name starting in column 10.
bool is_identification_record(std::string_view line);

// Whether the file's first line is an identification record.
bool starts_with_identification_record(const std::string& path);

// How a file that matched a template, or an ENSDF file that matched none,
// is opened.
struct TemplateChoice {
    std::size_t index;
    bool recognised_as_ensdf = false;  // matched no filter, taken as ENSDF data
};

// The template to open the file at `path` with: the first whose filter
// matches; for a file that matches none, the level scheme when the file is
// ENSDF data (a data centre's name, or a first line that is an
// identification record). With `shift` and an extension starting with "en"
// (or a file recognised as ENSDF data), the choice walks on to the first
// template whose description begins with "Table", so that a level-scheme
// file opens as a table; when none follows, the first table template is
// taken. Nothing when the file is of no kind the program opens.
std::optional<TemplateChoice> choose_template(const std::string& path, bool shift);

}  // namespace kestrova::shell
