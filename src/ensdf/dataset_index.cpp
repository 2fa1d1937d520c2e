/*
 * Finds a file's data sets without parsing them and then parses one on request. The scan walks the
 * text in blocks that end at all-blank lines. A block whose first line carries a nuclide's mass
 * number and element yields one index entry per identification record, holding the record's
 * offset, line number, DSID and column-9 letter. separation_table and adopted_separation_energies
 * read the Q record of the same nuclide's ADOPTED LEVELS data set. parse_dataset hands an entry's
 * offset, letter, line and those energies to read_ensdf.
 */
#include "ensdf/dataset_index.hpp"

#include <cstdint>

#include "common/files.hpp"
#include "ensdf/card.hpp"
#include "ensdf/elements.hpp"

namespace kestrova::ensdf {

namespace {

// Only the first 80 columns count. A line with text only past column 80, and an empty line, are
// both blank.
bool blank_line(std::string_view line) {
    const std::size_t n = line.size() < 80 ? line.size() : 80;
    for (std::size_t i = 0; i < n; ++i)
        if (line[i] != ' ') return false;
    return true;
}

// n is counted from 1. Columns past the end of a short line read as blank, so col("60NI", 7) is '
// ', as if the line were padded to 80 columns.
char col(std::string_view line, int n) {
    return static_cast<std::size_t>(n) <= line.size() ? line[static_cast<std::size_t>(n - 1)] : ' ';
}

// Columns 6-8 blank on a line that is not blank: no continuation mark in 6 and no record type in
// 7-8.
bool id_record(std::string_view line) {
    return col(line, 6) == ' ' && col(line, 7) == ' ' && col(line, 8) == ' ' && !blank_line(line);
}

// The scan; `blocks`, when given, receives every block.
std::vector<DS> scan(std::string_view text, std::vector<Block>* blocks) {
    std::vector<DS> out;
    LineCursor cur(text);
    std::string_view line;
    std::size_t line_start = 0;
    // line_start is taken before the read, so it is always the byte offset of the line now in
    // `line`.
    auto advance = [&]() {
        line_start = cur.position();
        return cur.next(line);
    };
    bool have = advance();
    while (have) {
        // A block starts here.
        const std::size_t begin = line_start;
        const std::size_t first_ds = out.size();
        const Card first(line);
        // A and the symbol come from the block's first line only. A first line that does not read
        // as A > 0 plus a known symbol gives a block with no entries, but it is still listed as a
        // block.
        const int A = mass_number(first.raw(1, 3));
        const char sym[2] = {first.col(4), Card::lower(first.col(5))};
        const int Z = A > 0 ? element_z(std::string_view(sym, 2), A) : -1;
        if (A > 0 && Z >= 0) {
            // Documentation records before the identification record.
            while (have && (col(line, 7) == 'D' || col(line, 7) == 'd')) have = advance();
            const std::size_t block = line_start;
            // The cursor has already read the current line, so lines_read() is that line's number
            // counted from 1.
            const long block_line = cur.lines_read();
            // In the packed layout several identification records follow one another. Each one
            // gets an entry with the same offset and line, told apart only by its letter.
            while (have && id_record(line)) {
                const Card c(line);
                DS ds;
                ds.dsid = std::string(c.field(10, 39));
                ds.A = A;
                ds.Z = Z;
                ds.symbol = std::string(sym, 2);
                // A star becomes a blank, and Ensdf::read then uses the block's first
                // identification record without searching for a letter.
                ds.letter = c.col(9) == '*' ? ' ' : c.col(9);
                ds.offset = block;
                ds.line = block_line;
                out.push_back(std::move(ds));
                have = advance();
            }
        }
        while (have && !blank_line(line)) have = advance();
        if (blocks) {
            Block b;
            b.begin = begin;
            b.ended = have;
            // The position after reading the blank line is past its line end, and the next block
            // starts there, so the blocks leave no gaps.
            b.end = have ? cur.position() : text.size();
            b.first_ds = first_ds;
            b.n_ds = out.size() - first_ds;
            blocks->push_back(b);
        }
        have = advance();  // past the blank line: the next block
    }
    return out;
}

}  // namespace

std::vector<DS> scan_datasets(std::string_view text) { return scan(text, nullptr); }

std::vector<DS> scan_datasets(std::string_view text, std::vector<Block>& blocks) {
    blocks.clear();
    return scan(text, &blocks);
}

SeparationEnergies separation_energies_at(std::string_view text, std::uint64_t offset) {
    SeparationEnergies out;
    // An offset at or past the end gives empty energies.
    if (offset >= text.size()) return out;
    LineCursor cur(text.substr(offset));
    std::string_view line;
    bool first = true;
    while (cur.next(line)) {
        if (blank_line(line)) break;
        // The first line is the identification record itself.
        if (first) {
            first = false;
            continue;
        }
        // Only the primary Q record matters here; look at it without copying
        // every line.
        if (line.size() < 8 || (line[7] != 'Q' && line[7] != 'q') || line[6] != ' ') continue;
        const Card c(line);
        const char c6 = c.col(6);
        // Only a primary Q record counts: column 6 blank, or '1' without '$' in column 10. When
        // there are several, the last one read wins, because the loop does not stop.
        if (!(c6 == ' ' || (c6 == '1' && c.col(10) != '$'))) continue;
        auto value = [](std::string_view f) -> std::optional<float> {
            // A field that starts with a sign, a dot or a blank gives no value. At most 15
            // characters are read, so "11387.8" gives 11387.8.
            if (f.empty() || !is_digit(f[0])) return std::nullopt;
            char buf[16];
            const std::size_t n = f.size() < 15 ? f.size() : 15;
            std::memcpy(buf, f.data(), n);
            buf[n] = 0;
            char* end = nullptr;
            const double v = std::strtod(buf, &end);
            if (end == buf) return std::nullopt;
            return static_cast<float>(v);
        };
        out.sn = value(c.field(22, 29));
        out.sp = value(c.field(32, 39));
    }
    return out;
}

// For each nuclide not yet handled, the first ADOPTED LEVELS data set with the same A and symbol
// is read once. Its result is copied to every entry of that nuclide. Nuclides with no adopted data
// set get empty energies.
std::vector<SeparationEnergies> separation_table(std::string_view text, const std::vector<DS>& index) {
    std::vector<SeparationEnergies> out(index.size());
    std::vector<bool> done(index.size(), false);
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (done[i]) continue;
        const DS& me = index[i];
        SeparationEnergies s;
        for (const DS& other : index) {
            // rfind at position 0 is a prefix test, so "ADOPTED LEVELS, GAMMAS" matches.
            if (other.A == me.A && other.symbol == me.symbol && other.dsid.rfind("ADOPTED LEVELS", 0) == 0) {
                s = separation_energies_at(text, other.offset);
                break;
            }
        }
        // Every entry before i is already done, so the search starts at i.
        for (std::size_t j = i; j < index.size(); ++j) {
            if (!done[j] && index[j].A == me.A && index[j].symbol == me.symbol) {
                out[j] = s;
                done[j] = true;
            }
        }
    }
    return out;
}

// This is the same search as in separation_table, repeated on each call. An index out of range
// gives empty energies.
SeparationEnergies adopted_separation_energies(std::string_view text, const std::vector<DS>& index, std::size_t ds) {
    if (ds >= index.size()) return {};
    const DS& me = index[ds];
    for (const DS& other : index) {
        if (other.A == me.A && other.symbol == me.symbol && other.dsid.rfind("ADOPTED LEVELS", 0) == 0)
            return separation_energies_at(text, other.offset);
    }
    return {};
}

std::unique_ptr<Ensdf> parse_dataset(std::string_view text, const DS& ds, const SeparationEnergies& separation,
                                     bool quiet, DiagnosticSink* sink) {
    // An offset equal to the text size is let through and parses an empty text.
    if (ds.offset > text.size()) return nullptr;
    EnsdfOptions o;
    o.quiet = quiet;
    o.sink = sink;
    // Lets diagnostics give line numbers of the whole file, not of the substring.
    o.first_line = ds.line;
    o.separation = separation;
    return read_ensdf(text.substr(ds.offset), ds.letter, o);
}

std::unique_ptr<Ensdf> parse_dataset(std::string_view text, const std::vector<DS>& index, std::size_t ds, bool quiet,
                                     DiagnosticSink* sink) {
    if (ds >= index.size()) return nullptr;
    return parse_dataset(text, index[ds], adopted_separation_energies(text, index, ds), quiet, sink);
}

// The largest file read: far above any data file (a whole mass chain is a
// few megabytes), far below what would exhaust the memory.
constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

// On failure the content is emptied and the status message goes to `error`.
bool read_file(const std::string& path, std::string& content, std::string& error) {
    auto r = common::read_file(path, kMaxFileSize);
    if (!r) {
        content = std::string();
        error = r.status().what();
        return false;
    }
    content = std::move(r).value();
    return true;
}

}  // namespace kestrova::ensdf
