#pragma once
// A new chart designed by choices instead of a hand-written recipe: which
// nuclides, which data set and band of each, what to search for and what
// to write into the boxes. The design becomes an ordinary chart file (title,
// display settings, "BUILD:" section) without a "CHART:" section, so that it
// opens unbuilt, its nuclides taken from its chart database, ready for
// "&Build chart".

#include <string>
#include <vector>

#include "common/diagnostics.hpp"

namespace kestrova::chart {

// Which nuclides of a range: all of them, the even or the odd numbers.
enum class NumberParity { All, Even, Odd };

struct ChartDesign {
    std::string title;                // at most 49 characters are kept
    std::string database = "nerith";  // the chart database's stem
    std::string a, z, n;              // ranges as "100-150", "100-", "-20", "82"; empty: all
    NumberParity a_parity = NumberParity::All, z_parity = NumberParity::All, n_parity = NumberParity::All;
    // The data set of each nuclide: "" the first (adopted levels), or one of
    // "ADecay", "BDecay", "ECDecay", "Decay" (any decay), "All".
    std::string dataset;
    // Its band: "" none, or one of "Yrast", "GS", "SD", "ALL".
    std::string band;
    // Searches: ranges of level energy (keV), level half-life (s) and gamma
    // energy (keV) as "0-2000"; spins as "2" or "{2,4}" ("+2" with parity).
    std::string level_energy, level_half_life, gamma_energy, spins;
    // The quantities written into each box: level items of "E", "ED", "JPI",
    // "JJ", "T", "TD"; gamma items of "E", "ED", "ELI", "ELF", "JPII",
    // "JPIF", "RI", "RID".
    std::vector<std::string> level_items, gamma_items;
    bool slope = false;          // fit E against J(J+1); the chart is coloured by the slope
    // What colours a box without the slope: "" the number of data found; or
    // an item of the lines ("E", "RI", "T", "JJ", ...) of its first data line.
    std::string colour_by;
    // "" every line found; or only the line with the largest item ("RI": the
    // strongest gamma).
    std::string keep_largest;
    std::string output_file;     // the lines of the build, relative to the chart
    bool dataset_names = false;  // ... with the data sets' names
    bool band_names = false;     // ... and the bands' names
};

// The "BUILD:" lines of a design, one command a line, without the section's
// first and last lines.
std::vector<std::string> DesignRecipe(const ChartDesign& design);

// The chart file of a design. Malformed ranges are reported to `sink` as a
// hand-written recipe's are and leave that range open.
std::string DesignedChartText(const ChartDesign& design, DiagnosticSink& sink);

}  // namespace kestrova::chart
