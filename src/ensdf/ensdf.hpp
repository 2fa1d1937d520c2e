#pragma once
// One ENSDF data set read into memory.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.hpp"
#include "common/status.hpp"
#include "ensdf/records.hpp"

namespace kestrova::ensdf {

// Neutron and proton separation energies known from outside the data set
// (the Q record of the file's adopted data set of the same nuclide); they
// seed the SN and SP energy offsets when the data set's own Q record is silent.
struct SeparationEnergies {
    std::optional<float> sn;
    std::optional<float> sp;
};

struct EnsdfOptions {
    bool quiet = false;              // no message for a bad level energy
    DiagnosticSink* sink = nullptr;  // where messages go (none: dropped)
    long first_line = 1;             // line number of the first line of the text
    SeparationEnergies separation;   // fallback SN/SP offsets
};

class Ensdf;

// keV per atomic mass unit.
inline constexpr double kAtomicMassUnitKeV = 931494.1;
// The final level of a gamma from level `initial` of `levels` (resolved
// energies, the sentinel included) whose final level should lie at
// `target` keV: the placement rule's level within 2 keV of it among the
// levels below `initial`; -1 when none.
int final_level_of(const std::vector<Level>& levels, int initial, double target);
// The energy (keV) the nucleus of mass number `mass` takes in recoil from a
// gamma of `gamma_energy` keV: E^2 / 2Mc^2 with M = mass x 1 u.
double recoil_energy(double gamma_energy, int mass);

// Reads one data set from `text`, which starts at its identification record
// (or at the block holding it, for the packed layout), up to an all-blank
// line or the end of the text. `letter` selects the data set of a packed
// block; blank for the standard layout. The model always holds what could
// be read; its read_status() says whether the reading succeeded (messages
// went to the options' sink). The reader of a whole file is
// parse_dataset (ensdf/dataset_index.hpp), which calls this.
std::unique_ptr<Ensdf> read_ensdf(std::string_view text, char letter, const EnsdfOptions& options = {});

class Ensdf {
    struct ReaderKey {
        explicit ReaderKey() = default;
    };
    friend std::unique_ptr<Ensdf> read_ensdf(std::string_view, char, const EnsdfOptions&);

public:
    // Made by read_ensdf only.
    Ensdf(ReaderKey, std::string_view text, char letter, const EnsdfOptions& options);
    ~Ensdf();
    Ensdf(const Ensdf&) = delete;
    Ensdf& operator=(const Ensdf&) = delete;

    // How the reading went: a failure when the text did not start at an
    // identification record ("File position incorrect"; the message went to
    // the sink). What could be read is kept either way.
    const Status& read_status() const { return read_status_; }

    // Counts. nLevel() counts real levels; levels() also holds the sentinel.
    int nLevel() const { return static_cast<int>(levels_.size()) - 1; }
    int nGamma() const { return static_cast<int>(gammas_.size()); }
    int nDecay() const { return static_cast<int>(decays_.size()); }
    int nComm() const { return static_cast<int>(comms_.size()); }
    int nBand() const { return static_cast<int>(bands_.size()); }
    int nPRec() const { return static_cast<int>(prec_.size()); }
    int nHRec() const { return static_cast<int>(hrecs_.size()); }
    int nXref() const { return static_cast<int>(xrefs_.size()); }
    int nNSRKey() const { return static_cast<int>(nsr_keys_.size()); }

    const std::vector<Level>& levels() const { return levels_; }
    std::vector<Level>& levels() { return levels_; }
    const std::vector<Gamma>& gammas() const { return gammas_; }
    const std::vector<Decay>& decays() const { return decays_; }
    const std::vector<std::unique_ptr<Comm>>& comments() const { return comms_; }
    const std::vector<Comm*>& bands() const { return bands_; }
    const std::vector<PRec>& parents() const { return prec_; }
    const NRec* nrec() const { return nrec_.get(); }
    const PNRec* pnrec() const { return pnrec_.get(); }
    const QRec* qrec() const { return qrec_.get(); }
    const std::vector<HRec>& history() const { return hrecs_; }
    const std::vector<std::string>& nsr_keys() const { return nsr_keys_; }
    const std::vector<Xref>& xrefs() const { return xrefs_; }
    const std::vector<int>& gamma_order() const { return gamma_order_; }

    const Comm* flag_comment(char flag) const;  // '*', '&', '@'
    const Comm* nr_comment() const { return nr_comment_; }
    const Comm* nt_comment() const { return nt_comment_; }
    const Comm* nb_comment() const { return nb_comment_; }
    const Comm* questionable_gamma_comment() const { return q_gamma_comment_; }
    const Comm* questionable_decay_comment() const { return q_decay_comment_; }

    const std::string& nucid() const { return nucid_; }
    const std::string& dsid() const { return dsid_; }
    const std::string& file_info() const { return file_info_; }
    void set_file_info(std::string text) { file_info_ = std::move(text); }
    int decay_type() const { return decay_type_; }
    char decay_letter() const;  // "A", "B", "E", "D" (blank for no decay)
    bool packed() const { return packed_; }
    float reference_spin() const { return reference_spin_; }
    void set_reference_spin(float j) { reference_spin_ = j; }
    int q_column() const { return q_col_; }
    int ms_column() const { return ms_col_; }
    int flag_column() const { return flag_col_; }

    // Adding records (take ownership).
    void AddLevel(Level level);
    void AddGamma(Gamma gamma);
    void AddDecay(Decay decay);
    Comm* AddComm(std::unique_ptr<Comm> comm);
    void AddBand(Comm* comm);
    bool AddPRec(std::optional<PRec> rec);
    void AddNSRKey(std::string_view key, bool starred);
    void AddXref(Xref x);

    // Whether an NSR keynumber text is well formed (yyLLdd, yyLLLL,
    // yyyyLLdd or yyyyLLLL).
    static bool is_nsr_key(std::string_view key);
    // Scans a text for keynumbers and adds them (not starred).
    void ScanNSRKeys(std::string_view text);

    // ---- Level and band selection (ensdf/selection.hpp, selection.cpp) ----
    // Marks the levels and gammas a filter selects; no filter, or the
    // CompleteDS kind, selects everything. Messages go to `sink`.
    struct LevelSelection SelectLevels(const struct SelectLevelFilter* filter, DiagnosticSink* sink = nullptr);
    // A fixed choice (0 whole data set, 1 yrast, k >= 2 band comment k - 1):
    // sets `filter` to it and selects.
    struct LevelSelection SelectBand(int band, struct SelectLevelFilter& filter, DiagnosticSink* sink = nullptr);
    // The window title for a filter (NUCID, ":", the selection's text); also
    // kept as file_info().
    const std::string& SetFileInfo(const struct SelectLevelFilter* filter);
    // Whether level `level` passes the filter. Reads spins (which may set the
    // reference spin) and claims yrast-table entries, so a pass tests the
    // levels in file order after ClearYrastTable().
    bool TestLevel(const struct SelectLevelFilter* filter, int level);
    // Level owning each integer spin 0-99 in the last yrast pass; -1 = free.
    int yrast_entry(int spin) const {
        return spin >= 0 && spin < static_cast<int>(yrast_table_.size()) ? yrast_table_[static_cast<std::size_t>(spin)]
                                                                         : -1;
    }
    void ClearYrastTable() { yrast_table_.assign(100, -1); }

private:
    std::vector<int> yrast_table_ = std::vector<int>(100, -1);
    // ---- end of level and band selection ----

private:
    Status read_status_;
    void read(std::string_view text, char letter, const EnsdfOptions& options);
    void report(std::string caption, std::string text, long line);
    void process_primary(const class Card& card, long line);
    void process_continuation(const class Card& card, long line);
    void add_level_record(const class Card& card);
    void add_gamma_record(const class Card& card);
    void add_decay_record(const class Card& card);
    void level_secondary(const class Card& card);
    void gamma_secondary(const class Card& card);
    void resolve_level_energies(const SeparationEnergies& fallback);
    void place_gammas();
    void build_gamma_order();
    void normalize();
    std::string expand_xref(std::string_view value, bool allow_minus) const;

    float reference_spin_ = 0.0f;
    int q_col_ = 80, ms_col_ = 78, flag_col_ = 77;  // 1-based card columns
    Comm* flag_comments_[3] = {nullptr, nullptr, nullptr};
    std::string file_info_;
    std::string nucid_;
    std::vector<Level> levels_;
    std::vector<Gamma> gammas_;
    std::vector<Decay> decays_;
    std::vector<std::unique_ptr<Comm>> comms_;
    std::vector<Comm*> bands_;
    std::vector<PRec> prec_;
    std::unique_ptr<NRec> nrec_;
    std::unique_ptr<PNRec> pnrec_;
    std::unique_ptr<QRec> qrec_;
    std::vector<HRec> hrecs_;
    std::vector<std::string> nsr_keys_;
    std::vector<Xref> xrefs_;
    Comm* nr_comment_ = nullptr;
    Comm* nt_comment_ = nullptr;
    Comm* nb_comment_ = nullptr;
    Comm* q_gamma_comment_ = nullptr;
    Comm* q_decay_comment_ = nullptr;
    bool packed_ = false;
    int decay_type_ = 0;
    std::string dsid_;
    std::vector<int> gamma_order_;

    // Reading state.
    DiagnosticSink* sink_ = nullptr;
    bool quiet_ = false;
    std::vector<int> id_map_;  // packed layout: level identifier -> level number
    std::string pub_, date_;
    long current_line_ = 0;
    std::vector<long> level_lines_;
};

// Decay type of a DSID: 0 no decay, 1 alpha, 2 beta-minus, 3 EC/beta-plus, 4 other.
int decay_type_of(std::string_view dsid);

// Mass number written right-justified in NUCID columns 1-3 (leading blanks
// allowed); 0 unless every position after the blanks is a digit.
int mass_number(std::string_view cols);

// Decoding of a packed-layout level identifier (columns 4-5) to its map key.
int packed_level_key(char c1, char c2);

}  // namespace kestrova::ensdf
