#pragma once
// The default chart database: nerith.dat (one line per nuclide and isomer,
// named values) and nerith.dcy (alpha, beta and electron-capture links),
// generated from the NUBASE2020 table and the AME2020 mass table.

#include <string>
#include <string_view>

#include "common/diagnostics.hpp"

namespace kestrova::chart {

struct GeneratorOptions {
    bool all = false;  // also the nuclides and isomers not yet observed
};

struct GeneratorCounts {
    int nuclides = 0;
    int isomers = 0;
    int decay_lines = 0;
    int fields = 0;
    int adau = 0, bdau = 0, edau = 0, apar = 0, bpar = 0, epar = 0;
};

struct GeneratedDB {
    std::string dat;
    std::string dcy;
    GeneratorCounts counts;
};

// Returns false (with messages) when either table is not what is expected:
// NUBASE2016 and other layouts are refused rather than guessed, and so is a
// table with lines that cannot be read (cut short, or not of the layout):
// the first kMaxLineReports of each table are reported with their line
// numbers, the rest counted. Messages about the NUBASE table go to
// `nubase_sink`, those about the AME table to `ame_sink`.
bool GenerateChartDB(std::string_view nubase, std::string_view ame, const GeneratorOptions& options, GeneratedDB& out,
                     DiagnosticSink& nubase_sink, DiagnosticSink& ame_sink);
// Both tables' messages to one sink.
bool GenerateChartDB(std::string_view nubase, std::string_view ame, const GeneratorOptions& options, GeneratedDB& out,
                     DiagnosticSink& sink);

inline constexpr int kMaxLineReports = 10;

// The main decay mode of a NUBASE decay field ("A=40 6;B+=60 6"): the mode
// of the largest known branch; a mode known only as "?" counts below every
// measured one, unless the measured branches add up to less than 50 %, when
// the first "?" mode must hold the rest. The category number as the DM field
// writes it (1 beta-, 2 beta+/EC, 3 alpha, ...), -1 for none.
int MainDecayMode(std::string_view decay_field);

// One ground-state mass of the AME table, in keV.
struct AmeMass {
    double me = 0, dme = 0, bea = 0;
    bool estimated = false;
    bool bea_known = false;
};

}  // namespace kestrova::chart

namespace kestrova::chart {

struct CheckResult {
    int fields = 0;
    int nuclides = 0;
    int isomer_lines = 0;
    int decay_lines = 0;
    int links = 0;
    int problems = 0;  // lines that could not be used; each one is reported
};

// Reads DIR/nerith.dat and DIR/nerith.dcy back with the chart readers and
// reports every line that cannot be used. False when a file is missing.
bool CheckChartDB(const std::string& dir, CheckResult& result, DiagnosticSink& sink);

}  // namespace kestrova::chart
