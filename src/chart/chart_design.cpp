#include "chart/chart_design.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "chart/chart.hpp"

namespace kestrova::chart {

namespace {

// A typed range, spin list or name: its characters up to the first one it
// may not hold (blanks are passed over). So a user's text never ends a
// command early or starts another (no ")", line ends or backslashes, which
// continue a recipe line).
std::string keep_only(std::string_view text, std::string_view allowed) {
    std::string out;
    for (char c : text) {
        if (c == ' ') continue;
        if (allowed.find(c) == std::string_view::npos) break;
        out += c;
    }
    return out;
}

std::string range_text(std::string_view text) { return keep_only(text, "0123456789.-+eE"); }

// The letters of the item names of LevelOut and GammaOut.
constexpr std::string_view kItemLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A title or file name on one line, without the characters that would end
// or continue it.
std::string one_line(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != '\\') out += c;
    return out;
}

std::string item_list(const std::vector<std::string>& items, std::initializer_list<std::string_view> known) {
    std::string out;
    for (const std::string& item : items)
        if (std::find(known.begin(), known.end(), item) != known.end()) out += (out.empty() ? "" : ",") + item;
    return out;
}

}  // namespace

std::vector<std::string> DesignRecipe(const ChartDesign& d) {
    std::vector<std::string> lines;
    const std::string database =
        keep_only(d.database, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.");
    if (!database.empty() && database != "nerith") lines.push_back("DataBase(" + database + ")");

    // The ranges first, then the parities, as the recipes are written.
    std::vector<std::string> nucleus;
    const std::pair<const char*, const std::string*> ranges[] = {{"A=", &d.a}, {"Z=", &d.z}, {"N=", &d.n}};
    for (const auto& [key, text] : ranges)
        if (const std::string r = keep_only(*text, "0123456789-"); !r.empty()) nucleus.push_back(key + r);
    const std::pair<const char*, NumberParity> parities[] = {{"A", d.a_parity}, {"Z", d.z_parity}, {"N", d.n_parity}};
    for (const auto& [number, parity] : parities) {
        if (parity == NumberParity::Even) nucleus.push_back(std::string("Even-") + number);
        if (parity == NumberParity::Odd) nucleus.push_back(std::string("Odd-") + number);
    }
    if (!nucleus.empty()) {
        std::string line = "Nucleus(";
        for (std::size_t i = 0; i < nucleus.size(); ++i) line += (i ? "," : "") + nucleus[i];
        lines.push_back(line + ")");
    }

    for (std::string_view kind : {"All", "Decay", "ADecay", "BDecay", "ECDecay"})
        if (d.dataset == kind) lines.push_back("SelectDS(" + d.dataset + ")");
    for (std::string_view kind : {"Yrast", "GS", "SD", "ALL"})
        if (d.band == kind) lines.push_back("SelectBand(" + d.band + ")");

    if (const std::string e = range_text(d.level_energy); !e.empty()) lines.push_back("FindLevel(e=" + e + ")");
    if (const std::string t = range_text(d.level_half_life); !t.empty()) lines.push_back("FindLevel(t=" + t + ")");
    if (const std::string s = keep_only(d.spins, "0123456789/+-{},"); !s.empty())
        lines.push_back("FindLevel(spin=" + s + ")");
    if (const std::string e = range_text(d.gamma_energy); !e.empty()) lines.push_back("FindGamma(e=" + e + ")");

    if (const std::string l = item_list(d.level_items, {"E", "ED", "JPI", "JJ", "T", "TD"}); !l.empty())
        lines.push_back("LevelOut(" + l + ")");
    if (const std::string g = item_list(d.gamma_items, {"E", "ED", "ELI", "ELF", "JPII", "JPIF", "RI", "RID"});
        !g.empty())
        lines.push_back("GammaOut(" + g + ")");
    if (const std::string m = keep_only(d.keep_largest, kItemLetters); !m.empty()) lines.push_back("MaxOut(" + m + ")");
    if (d.slope) {
        lines.push_back("ColorAccordingTo(slope$)");
        lines.push_back("SlopeOut(0)");
    } else if (const std::string q = keep_only(d.colour_by, kItemLetters); !q.empty()) {
        lines.push_back("ColorAccordingTo(" + q + ")");
    }
    if (const std::string f = one_line(d.output_file); !f.empty()) {
        lines.push_back("OutToFile(" + f + ")");
        if (d.dataset_names) lines.push_back("DSOut");
        if (d.band_names) lines.push_back("BandOut");
    }
    return lines;
}

std::string DesignedChartText(const ChartDesign& d, DiagnosticSink& sink) {
    // The display settings of the bundled charts.
    std::string text = "TITLE: " + one_line(d.title).substr(0, 49) +
                       "\nINIT:\nFontSize(15)\nDataFontSize(10)\nTitleFontSize(45)\nLegendTitleFontSize(30)\n"
                       "LegendFontSize(15)\nBoxSize(80,80)\nColorSheme(4)\nHSLColorRange(160,0,200,200,120,100)\n"
                       "NumberOfBin(12)\nEND INIT\nBUILD:\n";
    for (const std::string& line : DesignRecipe(d)) text += line + "\n";
    text += "END BUILD\n";
    // Read as any chart file is and written back in the file's own form.
    Chart c;
    ReadChartText(text, c, sink);
    return "TITLE: " + c.params.ttl + "\n" + WriteInit(c) + WriteBuild(c);
}

}  // namespace kestrova::chart
