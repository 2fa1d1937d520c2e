/*
 * Reads one data set's text into an Ensdf in a single pass. read takes the identification record,
 * which in the packed layout is the one whose column 9 matches the requested letter. It then
 * routes each following line to process_primary or process_continuation until a blank line.
 * Primary records append levels, gammas, decays, parents, normalization, Q, cross-reference,
 * history and comment records. Continuations attach to the last record of their kind. Gammas and
 * decays belong to the level read before them through index ranges, so record order matters. After
 * the walk, read adds a sentinel level, computes level and gamma energies, places gammas on final
 * levels, orders them by final level and builds the normalization comments.
 */
#include "ensdf/ensdf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ensdf/card.hpp"
#include "ensdf/comments.hpp"
#include "ensdf/elements.hpp"
#include "ensdf/quantities.hpp"
#include "ensdf/values.hpp"

namespace kestrova::ensdf {

namespace {

// Marks an offset in resolve_level_energies that has not been fixed yet.
constexpr float kUnsetOffset = -100000.0f;
// Length of id_map_. packed_level_key clamps into 0..kIdMapSize-1, so any pair of columns indexes
// inside it.
constexpr int kIdMapSize = 3376;

std::string str(std::string_view v) { return std::string(v); }

// Characters that may stand before or after a keynumber in free text.
bool is_key_separator(char c) {
    return c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == '[' || c == ']';
}

// Length of a keynumber starting at text[i] (6 or 8), or 0.
std::size_t key_length_at(std::string_view text, std::size_t i) {
    auto letters_or_digits = [&](std::size_t p) {
        return p + 2 <= text.size() &&
               ((is_digit(text[p]) && is_digit(text[p + 1])) || (is_alpha(text[p]) && is_alpha(text[p + 1])));
    };
    auto key_tail = [&](std::size_t p) {  // two letters, then two digits or two letters
        return p + 4 <= text.size() && is_alpha(text[p]) && is_alpha(text[p + 1]) && letters_or_digits(p + 2);
    };
    auto ends = [&](std::size_t p) { return p >= text.size() || is_key_separator(text[p]); };
    // Four digits and a tail make an 8-character key, such as "1984AB12". Two digits and a tail
    // make a 6-character key, such as "84AB12". Either must end at a separator or at the end of
    // the text.
    if (i + 4 <= text.size() && is_digit(text[i]) && is_digit(text[i + 1])) {
        if (is_digit(text[i + 2]) && is_digit(text[i + 3]) && key_tail(i + 4) && ends(i + 8)) return 8;
        if (key_tail(i + 2) && ends(i + 6)) return 6;
    }
    return 0;
}

// Four-digit year of a key (a two-digit year yy counts as 19yy).
int key_year(std::string_view key) {
    // "1984AB12" gives 1984, and "84AB12" gives 1900 + 84 = 1984.
    if (key.size() >= 8 && is_digit(key[2]) && is_digit(key[3]))
        return (key[0] - '0') * 1000 + (key[1] - '0') * 100 + (key[2] - '0') * 10 + (key[3] - '0');
    return 1900 + (key[0] - '0') * 10 + (key[1] - '0');
}

// Key without its star.
std::string_view key_body(std::string_view k) {
    if (!k.empty() && k.back() == '*') k.remove_suffix(1);
    return k;
}

// Equal years and equal last four characters, ignoring case and a trailing star. So "1984AB12",
// "84ab12" and "84AB12*" are all one key.
bool same_key(std::string_view a, std::string_view b) {
    a = key_body(a);
    b = key_body(b);
    if (a.size() < 4 || b.size() < 4 || key_year(a) != key_year(b)) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (Card::upper(a[a.size() - 4 + i]) != Card::upper(b[b.size() - 4 + i])) return false;
    return true;
}

// Accepts digits with at most one dot, then an optional exponent with a sign and at least one
// digit, and nothing after. "12.5E-3" and ".5" pass; "+5", ".", "1E" and "12 " fail.
bool is_plain_number(std::string_view s) {
    if (s.empty()) return false;
    std::size_t i = 0;
    bool digits = false, dot = false;
    for (; i < s.size(); ++i) {
        if (is_digit(s[i]))
            digits = true;
        else if (s[i] == '.' && !dot)
            dot = true;
        else
            break;
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool exp = false;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
            exp = true;
        }
        if (!exp) return false;
    }
    return i == s.size();
}

// Scans a float from a bounded text the way a C stream would.
bool scan_float(std::string_view s, float& out) {
    // strtod needs a terminated string, so at most 95 characters are copied. strtod stops at the
    // first character it cannot use, so "12AB" reads as 12. Values beyond ±3e38 are refused so the
    // conversion to float stays in range.
    char buf[96];
    const std::size_t n = std::min(s.size(), sizeof buf - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    char* end = nullptr;
    const double v = std::strtod(buf, &end);
    if (end == buf || !std::isfinite(v)) return false;
    if (std::fabs(v) > 3.0e38) return false;
    out = static_cast<float>(v);
    return true;
}

// Value of a number field given as a plain number.
std::optional<float> plain_value(std::string_view s) {
    float v = 0;
    if (!is_plain_number(s) || !scan_float(s, v)) return std::nullopt;
    return v;
}

}  // namespace

// Leading blanks are skipped and the rest must be all digits. " 60" gives 60, while "60 ", "6O"
// and an all-blank field give 0, which callers read as no nuclide.
int mass_number(std::string_view cols) {
    std::size_t i = 0;
    while (i < cols.size() && cols[i] == ' ') ++i;
    if (i == cols.size()) return 0;
    int a = 0;
    for (; i < cols.size(); ++i) {
        if (!is_digit(cols[i])) return 0;
        a = a * 10 + (cols[i] - '0');
    }
    return a;
}

// Maps a packed level label (columns 4-5) to an id_map_ slot. Traces: a blank second column gives
// 0; (' ', '5') gives n = 5 and key 4; ('1', '0') gives 10*49 + 48 - 528 = 10 and key 9; (' ',
// 'A') gives w = 100 and key 99. A label that matches no branch gives n = 0 and key 0.
int packed_level_key(char c1, char c2) {
    auto code = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
    int n = 0;
    if (c2 == ' ') {
        n = 0;
    } else if (is_digit(c2)) {
        n = (c1 == ' ') ? c2 - '0' : 10 * code(c1) + code(c2) - 528;
    } else if (is_alpha(c2)) {
        int v = 0;
        if (is_digit(c1))
            v = 52 * (c1 - '0' + 1);
        else if (c1 >= 'A' && c1 <= 'Z')
            v = 52 * (c1 - 'A' + 11);
        else if (c1 >= 'a' && c1 <= 'z')
            v = 52 * (c1 - 'a' + 37);
        const int w = (c2 >= 'A' && c2 <= 'Z') ? c2 - 'A' + 100 : c2 - 'a' + 126;
        n = v + w;
    }
    const int key = n > 0 ? n - 1 : 0;
    return std::clamp(key, 0, kIdMapSize - 1);
}

// Looks at the word just before the first "DECAY". "60CO B- DECAY" gives 2, "A DECAY" gives 1, a
// word starting with "EC" or "B+" gives 3, and any other word, or none, gives 4. A DSID without
// "DECAY" gives 0.
int decay_type_of(std::string_view dsid) {
    const std::size_t p = dsid.find("DECAY");
    if (p == std::string_view::npos) return 0;
    std::size_t end = p;
    while (end > 0 && dsid[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && dsid[start - 1] != ' ') --start;
    const std::string_view w = dsid.substr(start, end - start);
    if (w == "A") return 1;
    if (w == "B-") return 2;
    if (w.size() >= 2 && w[0] == 'E' && w[1] == 'C') return 3;
    if (w.size() >= 2 && w[0] == 'B' && w[1] == '+') return 3;
    return 4;
}

Ensdf::Ensdf(ReaderKey, std::string_view text, char letter, const EnsdfOptions& options) {
    read(text, letter, options);
}

std::unique_ptr<Ensdf> read_ensdf(std::string_view text, char letter, const EnsdfOptions& options) {
    return std::make_unique<Ensdf>(Ensdf::ReaderKey{}, text, letter, options);
}

Ensdf::~Ensdf() = default;

// Turns the decay type from decay_type_of into the record letter used for generated comments.
char Ensdf::decay_letter() const {
    switch (decay_type_) {
    case 1: return 'A';
    case 2: return 'B';
    case 3: return 'E';
    case 4: return 'D';
    default: return ' ';
    }
}

// The three slots are filled by gamma_secondary the first time a gamma uses that flag. Until then
// they are null.
const Comm* Ensdf::flag_comment(char flag) const {
    switch (flag) {
    case '*': return flag_comments_[0];
    case '&': return flag_comments_[1];
    case '@': return flag_comments_[2];
    default: return nullptr;
    }
}

void Ensdf::report(std::string caption, std::string text, long line) {
    if (line == 0) line = current_line_;
    if (sink_) sink_->report(Diagnostic{std::move(caption), std::move(text), Severity::Error, line});
}

void Ensdf::AddLevel(Level level) { levels_.push_back(std::move(level)); }
void Ensdf::AddGamma(Gamma gamma) { gammas_.push_back(std::move(gamma)); }
void Ensdf::AddDecay(Decay decay) { decays_.push_back(std::move(decay)); }

// Each comment lives in its own heap object, so the returned pointer stays valid when comms_
// grows.
Comm* Ensdf::AddComm(std::unique_ptr<Comm> comm) {
    comms_.push_back(std::move(comm));
    return comms_.back().get();
}

// Stores the comment's band index in ib. Band 0 is the title band added by read before any record.
void Ensdf::AddBand(Comm* comm) {
    if (!comm) return;
    comm->ib = static_cast<int>(bands_.size());
    bands_.push_back(comm);
}

// Keeps at most four parent records. A missing record or a fifth one is reported and dropped.
bool Ensdf::AddPRec(std::optional<PRec> rec) {
    if (!rec) {
        report("Ensdf::AddPRec()", "ERROR: PRecptr=0", 0);
        return false;
    }
    if (prec_.size() >= 4) {
        report("Ensdf::AddPRec()", "ERROR: nPRec>1 or pptr=0", 0);
        return false;
    }
    prec_.push_back(std::move(*rec));
    return true;
}

// The whole string must be one keynumber. "84AB12" passes, "84AB12," does not.
bool Ensdf::is_nsr_key(std::string_view key) { return !key.empty() && key_length_at(key, 0) == key.size(); }

// Normalizes case: the first letter after the year becomes upper case, the second lower case, and
// the last two upper case unless they are digits. So "84ab12" becomes "84Ab12" and "2005smzz"
// becomes "2005SmZZ". A key matching any stored key under same_key is dropped, starred or not.
void Ensdf::AddNSRKey(std::string_view key, bool starred) {
    if (key.size() != 6 && key.size() != 8) return;
    std::string k(key);
    const std::size_t y = key.size() - 4;  // first letter after the year
    k[y] = Card::upper(k[y]);
    k[y + 1] = Card::lower(k[y + 1]);
    for (std::size_t i = y + 2; i < y + 4; ++i)
        if (!is_digit(k[i])) k[i] = Card::upper(k[i]);
    for (const auto& old : nsr_keys_)
        if (same_key(old, k)) return;
    // A starred key goes after the starred keys already stored and before the first unstarred one.
    if (starred) {
        k += '*';
        auto it =
            std::find_if(nsr_keys_.begin(), nsr_keys_.end(), [](const std::string& s) { return s.back() != '*'; });
        nsr_keys_.insert(it, std::move(k));
        return;
    }
    const int year = key_year(k);
    auto it = nsr_keys_.begin();
    while (it != nsr_keys_.end() && it->back() == '*') ++it;
    // Unstarred keys run from newest year to oldest, and within a year in ascending text order.
    // Adding "1990Cd01" to ["84Ab12"] puts it first.
    while (it != nsr_keys_.end()) {
        const int oy = key_year(*it);
        if (year > oy || (year == oy && k <= *it)) break;
        ++it;
    }
    nsr_keys_.insert(it, std::move(k));
}

// A key must start with a digit at the text's start or after a separator. In "REF 84AB12,1990CD01"
// both keys are found.
void Ensdf::ScanNSRKeys(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t i = 0;
    while (i < text.size()) {
        if (is_digit(text[i]) && (i == 0 || is_key_separator(text[i - 1]))) {
            if (const std::size_t n = key_length_at(text, i)) {
                AddNSRKey(text.substr(i, n), false);
                // Also steps over the separator after the key, so a following key still finds a
                // separator just before it.
                i += n + 1;
                continue;
            }
        }
        ++i;
    }
}

// Entries are ordered by character code, with digits moved up by 42. 'A' (65) comes before '5'
// (95), which comes before 'a' (97). The new entry goes in front of the first one whose key is not
// smaller.
void Ensdf::AddXref(Xref x) {
    auto key = [](char c) {
        const int code = static_cast<unsigned char>(c);
        return is_digit(c) ? code + 42 : code;
    };
    const int k = key(x.letter);
    auto it = std::find_if(xrefs_.begin(), xrefs_.end(), [&](const Xref& o) { return key(o.letter) >= k; });
    xrefs_.insert(it, std::move(x));
}

// "+" stands for every cross-reference letter. "-(AB)" stands for every letter except A and B,
// reading at most 9 characters after "-(". Anything else is returned unchanged.
std::string Ensdf::expand_xref(std::string_view value, bool allow_minus) const {
    if (!value.empty() && value[0] == '+') {
        std::string all;
        for (const auto& x : xrefs_) all += x.letter;
        return all;
    }
    if (allow_minus && value.size() >= 2 && value[0] == '-' && value[1] == '(') {
        std::string_view inside = value.substr(2, 9);
        if (const std::size_t close = inside.find(')'); close != std::string_view::npos)
            inside = inside.substr(0, close);
        std::string all;
        for (const auto& x : xrefs_)
            if (inside.find(x.letter) == std::string_view::npos) all += x.letter;
        return all;
    }
    return str(value);
}

void Ensdf::read(std::string_view text, char letter, const EnsdfOptions& options) {
    sink_ = options.sink;
    quiet_ = options.quiet;
    LineCursor cursor(text);
    std::string_view raw;
    Card card;
    auto next = [&]() {
        if (!cursor.next(raw)) return false;
        card.assign(raw);
        return true;
    };
    // first_line is the file line of the text's start and lines_read counts from 1. With
    // first_line 120, the first line read is 120.
    auto line_no = [&]() { return options.first_line + cursor.lines_read() - 1; };

    // Identification record.
    const bool have_first = next();
    // The first line must have columns 6-8 blank. If not, the failure is recorded but reading goes
    // on.
    if (have_first && !card.blank(6, 8)) {
        report("Kestrova error in Ensdf:Ensdf()",
               "Ensdf: File position incorrect\r\n\"" + std::string(card.text()) + "\"", line_no());
        read_status_ = Status::failure("file position incorrect");
    }
    nucid_ = str(card.raw(1, 5));
    packed_ = card.col(9) != ' ';
    // The packed layout, marked by a letter in column 9, carries the uncertainty mark, the ms mark
    // and the flag in columns 1-3. It also needs id_map_ to find final levels from labels.
    if (packed_) {
        q_col_ = 1;
        ms_col_ = 2;
        flag_col_ = 3;
        id_map_.assign(kIdMapSize, -1);
    }
    bool more = have_first;
    // The search stops at a blank line. A letter that is never found leaves the data set with an
    // empty DSID and no records.
    if (more && letter != ' ') {
        // Find the identification record of the requested data set within
        // its block.
        while (more && card.col(9) != letter) {
            more = next();
            if (more && card.blank()) more = false;
        }
    }
    if (more) {
        dsid_ = str(card.field(10, 39));
        // Keynumbers of the references of the data set, one after another.
        const std::string_view dsref = card.raw(40, 64);
        std::size_t i = 0;
        while (i < dsref.size()) {
            while (i < dsref.size() && (dsref[i] == ' ' || dsref[i] == ',')) ++i;
            std::size_t j = i;
            while (j < dsref.size() && dsref[j] != ' ' && dsref[j] != ',') ++j;
            if (j > i && is_nsr_key(dsref.substr(i, j - i))) AddNSRKey(dsref.substr(i, j - i), true);
            i = j;
        }
        decay_type_ = decay_type_of(dsid_);
        pub_ = str(card.field(65, 74));
        const std::string_view d1 = card.field(77, 78), d2 = card.field(79, 80), d3 = card.field(75, 76);
        // The date is built from columns 77-78, 79-80 and 75-76, and only when one of them is not
        // blank.
        if (!d1.empty() || !d2.empty() || !d3.empty()) date_ = str(d1) + "/" + str(d2) + "/" + str(d3);
        // Further identification records and continuations of the header.
        while ((more = next())) {
            if (card.blank()) {
                more = false;
                break;
            }
            const char c6 = card.col(6);
            // Skips further identification records of a packed block and every continuation line.
            // Reading stops at the first primary record or at a blank line.
            if (card.blank(6, 8) || (c6 != ' ' && c6 != '1')) continue;
            break;
        }
    }

    // Band 0: the whole data set.
    AddBand(AddComm(std::make_unique<Comm>(title_band_comment(dsid_))));

    while (more) {
        if (card.blank()) break;
        const char c6 = card.col(6);
        // A continuation has a mark in column 6 other than '1', or '1' together with '$' in column
        // 10.
        const bool continuation = (c6 != ' ' && c6 != '1') || (c6 == '1' && card.col(10) == '$');
        current_line_ = line_no();
        if (continuation)
            process_continuation(card, line_no());
        else
            process_primary(card, line_no());
        more = next();
    }

    // Sentinel level.
    Level sentinel;
    // The extra level ends the gamma and decay ranges of the last real level, since level i's
    // gammas run from its first_gamma to the next level's first_gamma.
    sentinel.first_gamma = nGamma();
    sentinel.first_decay = nDecay();
    sentinel.n_parents = nPRec();
    levels_.push_back(std::move(sentinel));

    if (nLevel() > 0) {
        resolve_level_energies(options.separation);
        // A first level at energy 0 is marked as the ground state.
        if (levels_[0].energy == 0.0f) levels_[0].ms = 'G';
    }
    if (nGamma() > 0) {
        for (auto& g : gammas_) {
            std::string_view e = g.E;
            // A leading '(' is dropped. strtod reads the leading number, so "(511)" gives 511. An
            // energy not starting with a digit leaves has_energy false and energy 0.
            if (!e.empty() && e[0] == '(') e.remove_prefix(1);
            float v = 0;
            g.has_energy = !e.empty() && is_digit(e[0]) && scan_float(e, v);
            g.energy = g.has_energy ? v : 0.0f;
        }
        // Packed gammas already have final levels from id_map_, so only the unpacked layout needs
        // placing.
        if (!packed_) place_gammas();
        build_gamma_order();
    } else {
        // With no gammas every real level's first_feeding is 0 and the sentinel's is -1.
        levels_.back().first_feeding = -1;
        for (int j = 0; j < nLevel(); ++j) levels_[j].first_feeding = 0;
    }
    // id_map_ and level_lines_ are only needed during the read, so both are released here.
    id_map_.clear();
    id_map_.shrink_to_fit();
    level_lines_ = {};
    normalize();
    // Ensures there is a history record to carry the identification record's PUB and date.
    if (hrecs_.empty()) hrecs_.emplace_back();
    if (!pub_.empty()) hrecs_[0].pub = pub_;
    if (!date_.empty()) hrecs_[0].date = date_;
    // Later report calls then do nothing.
    sink_ = nullptr;
}

void Ensdf::process_primary(const Card& card, long line) {
    const char c7 = card.ucol(7);
    const char c8 = card.ucol(8);
    // Comment-type records, including PN. Keynumbers are collected from all of them, documentation
    // records are dropped, and history records are parsed.
    if (c7 == 'C' || c7 == 'D' || c7 == 'H' || c7 == 'T' || (c7 == 'P' && c8 == 'N')) {
        ScanNSRKeys(card.raw(10, 80));
        if (c7 == 'D') return;
        if (c7 == 'H') {
            HRec h;
            parse_history(h, card.text());
            hrecs_.push_back(std::move(h));
            return;
        }
        // The comment is attached to the last decay, gamma or level read, or to none (-1) for
        // other record types.
        int indx = -1;
        bool band = false;
        switch (c8) {
        case 'A':
        case 'B':
        case 'D':
        case 'E': indx = nDecay() - 1; break;
        case 'G': indx = nGamma() - 1; break;
        case 'L':
            indx = static_cast<int>(levels_.size()) - 1;
            band = true;
            break;
        default: break;
        }
        auto c = std::make_unique<Comm>(comment_from_card(card.text(), indx));
        // An L comment that lists a band gets a trailing newline and becomes a band.
        const bool is_band = band && comment_lists_band(*c);
        if (is_band) c->ctext += '\n';
        Comm* added = AddComm(std::move(c));
        if (is_band) AddBand(added);
        return;
    }
    if (c7 == 'P') return;
    (void)line;
    switch (c8) {
    case 'A':
    case 'B':
    case 'D':
    case 'E': add_decay_record(card); break;
    case 'G': add_gamma_record(card); break;
    case 'H': {
        HRec h;
        parse_history(h, card.text());
        hrecs_.push_back(std::move(h));
        break;
    }
    case 'L': add_level_record(card); break;
    case 'N': {
        auto n = std::make_unique<NRec>();
        n->NR = str(card.field(10, 19));
        n->DNR = str(card.field(20, 21));
        n->NT = str(card.field(22, 29));
        n->DNT = str(card.field(30, 31));
        n->BR = str(card.field(32, 39));
        // A blank BR is taken as 1.0000 before the percentage is computed.
        if (n->BR.empty()) n->BR = "1.0000";
        n->BRpc = br_percentage(n->BR);
        n->DBR = str(card.field(40, 41));
        n->NB = str(card.field(42, 49));
        n->DNB = str(card.field(50, 55));
        n->NP = str(card.field(56, 62));
        n->DNP = str(card.field(63, 64));
        nrec_ = std::move(n);
        break;
    }
    case 'P': {
        PRec p;
        // Column 5 is stored in lower case. A and Z come from the parent's own NUCID, so Z is -1
        // for an unknown symbol.
        p.nucid = str(card.raw(1, 4));
        p.nucid += Card::lower(card.col(5));
        p.E = str(card.field(10, 19));
        p.DE = str(card.field(20, 21));
        p.J = str(card.field(22, 39));
        p.T = str(card.field(40, 49));
        p.DT = str(card.field(50, 55));
        p.QP = str(card.field(65, 74));
        p.DQP = str(card.field(75, 76));
        p.A = mass_number(card.raw(1, 3));
        p.Z = element_z(card.raw(4, 5), p.A);
        AddPRec(std::move(p));
        break;
    }
    case 'Q': {
        auto q = std::make_unique<QRec>();
        q->QM = str(card.field(10, 19));
        q->DQM = str(card.field(20, 21));
        q->SN = str(card.field(22, 29));
        q->DSN = str(card.field(30, 31));
        q->SP = str(card.field(32, 39));
        q->DSP = str(card.field(40, 41));
        q->QA = str(card.field(42, 49));
        q->DQA = str(card.field(50, 55));
        q->QREF = str(card.field(56, 80));
        ScanNSRKeys(card.raw(56, 80));
        qrec_ = std::move(q);
        break;
    }
    case 'R': ScanNSRKeys(card.raw(10, 80)); break;
    case 'X': AddXref(Xref{card.col(9), str(card.field(10, 39))}); break;
    default: break;
    }
}

void Ensdf::process_continuation(const Card& card, long) {
    const char c7 = card.ucol(7);
    const char c8 = card.ucol(8);
    // Comment and history continuations extend the last comment or history record added, whatever
    // it belongs to.
    if (c7 == 'C' || c7 == 'D' || c7 == 'H' || c7 == 'P' || c7 == 'T') {
        ScanNSRKeys(card.raw(10, 80));
        if (c7 == 'D') return;
        if (c7 == 'H') {
            if (!hrecs_.empty()) parse_history(hrecs_.back(), card.text());
            return;
        }
        if (!comms_.empty()) append_continuation(*comms_.back(), card.text());
        return;
    }
    if (card.col(6) == 'S') return;
    // Cross-reference, FL and FLAG items are dropped for these record types.
    auto add_fields = [&](SecondaryFields& sf) {
        for (auto& item : parse_secondary_items(card.raw(10, 80))) {
            if (item.isym == quantity_XREF() || item.isym == quantity_FL() || item.isym == quantity_FLAG()) continue;
            sf.emplace_back(item.isym, item.relation, std::move(item.value));
        }
    };
    switch (c8) {
    case 'A':
    case 'B':
    case 'D':
    case 'E':
        if (!decays_.empty()) add_fields(decays_.back().sf);
        break;
    case 'G':
        if (!gammas_.empty()) gamma_secondary(card);
        break;
    case 'L':
        if (!levels_.empty()) level_secondary(card);
        break;
    case 'N':
        if (nrec_) add_fields(nrec_->sf);
        break;
    case 'P':
        if (!prec_.empty()) add_fields(prec_.back().sf);
        break;
    case 'Q':
        if (qrec_) add_fields(qrec_->sf);
        break;
    case 'R': ScanNSRKeys(card.raw(10, 80)); break;
    case 'H':
        if (!hrecs_.empty()) parse_history(hrecs_.back(), card.text());
        break;
    default: break;
    }
}

void Ensdf::add_level_record(const Card& card) {
    Level l;
    l.E = str(card.field(10, 19));
    l.DE = str(card.field(20, 21));
    l.J = str(card.field(22, 39));
    l.T = str(card.field(40, 49));
    l.DT = str(card.field(50, 55));
    l.L = str(card.field(56, 64));
    l.S = str(card.field(65, 74));
    l.DS = str(card.field(75, 76));
    // The flag, ms and q columns are the packed ones set in read, or the member defaults
    // otherwise.
    l.flag = card.col(flag_col_);
    l.ms = card.col(ms_col_);
    const char q = card.col(q_col_);
    // '?', 'Q' and 'S' all mark the level as uncertain ('Q').
    l.q = (q == '?' || q == 'Q' || q == 'S') ? 'Q' : ' ';
    // Gammas and decays read from here until the next level belong to this level.
    l.first_gamma = nGamma();
    l.first_decay = nDecay();
    l.n_parents = nPRec();
    const int number = static_cast<int>(levels_.size());
    // Maps this level's label to its index, for the final levels of later packed gammas.
    if (packed_) id_map_[static_cast<std::size_t>(packed_level_key(card.col(4), card.col(5)))] = number;

    // Searches the bands from 1 up, skipping the title band. 0 means none.
    auto band_of = [&](char flag) {
        for (int b = 1; b < nBand(); ++b)
            if (comment_defines_band(*bands_[static_cast<std::size_t>(b)], flag)) return b;
        return 0;
    };
    if (l.flag != ' ') l.band = band_of(l.flag);
    // In the unpacked layout, characters after "FLAG=" are tried one by one up to '$' or a blank.
    // The first one that defines a band wins. If none does, the last one tried stays as the flag
    // with band 0.
    if (l.band == 0 && !packed_) {
        const std::string_view t = card.text();
        if (const std::size_t p = t.find("FLAG="); p != std::string_view::npos) {
            for (std::size_t i = p + 5; i < t.size(); ++i) {
                const char ch = t[i];
                if (ch == '$' || ch == ' ') break;
                l.flag = ch;
                if ((l.band = band_of(ch)) != 0) break;
            }
        }
    }
    levels_.push_back(std::move(l));
    // Kept in step with levels_ so resolve_level_energies can report the right line.
    level_lines_.push_back(current_line_);
}

void Ensdf::add_gamma_record(const Card& card) {
    Gamma g;
    g.E = str(card.field(10, 19));
    g.DE = str(card.field(20, 21));
    g.RI = str(card.field(22, 29));
    g.DRI = str(card.field(30, 31));
    g.M = str(card.field(32, 41));
    g.MR = str(card.field(42, 49));
    g.DMR = str(card.field(50, 55));
    g.CC = str(card.field(56, 62));
    g.DCC = str(card.field(63, 64));
    g.TI = str(card.field(65, 74));
    g.DTI = str(card.field(75, 76));
    const char q = card.col(q_col_);
    g.q = (q == '?' || q == 'Q' || q == 'S') ? 'Q' : ' ';
    g.coin = card.col(78);
    // The last level read is the initial one.
    g.initial = levels_.empty() ? 0 : static_cast<int>(levels_.size()) - 1;
    if (packed_) {
        const char c4 = card.col(4), c5 = card.col(5);
        // Blank label columns give level 0. A label that no level set keeps -1 from the assign in
        // read.
        g.final = (c4 == ' ' && c5 == ' ') ? 0 : id_map_[static_cast<std::size_t>(packed_level_key(c4, c5))];
    }
    const char flag = card.col(77);
    // A FLAG item always comes first in sf, empty when column 77 is blank.
    g.sf.emplace_back(quantity_FLAG(), 0, flag == ' ' ? std::string() : std::string(1, flag));
    // Each uncertain gamma gets a "?" flag. Only the first creates the shared generated comment.
    if (g.q == 'Q') {
        if (!q_gamma_comment_)
            q_gamma_comment_ = AddComm(std::make_unique<Comm>(generated_comment('?', 'G', decay_type_, nullptr)));
        g.sf.emplace_back(quantity_FLAG(), 0, "?");
    }
    gammas_.push_back(std::move(g));
}

void Ensdf::add_decay_record(const Card& card) {
    Decay d;
    d.E = str(card.field(10, 19));
    d.DE = str(card.field(20, 21));
    d.IB = str(card.field(22, 29));
    d.DIB = str(card.field(30, 31));
    switch (decay_type_) {
    case 1:
        d.HF = str(card.field(32, 39));
        d.DHF = str(card.field(40, 41));
        break;
    case 2:
        d.LOGFT = str(card.field(42, 49));
        d.DFT = str(card.field(50, 55));
        d.UN = str(card.field(78, 79));
        break;
    case 3:
        d.IE = str(card.field(32, 39));
        d.DIE = str(card.field(40, 41));
        d.LOGFT = str(card.field(42, 49));
        d.DFT = str(card.field(50, 55));
        d.TI = str(card.field(65, 74));
        d.DTI = str(card.field(75, 76));
        d.UN = str(card.field(78, 79));
        break;
    case 4:
        d.particle = card.col(9);
        d.EI = str(card.field(32, 39));
        d.T = str(card.field(40, 49));
        d.DT = str(card.field(50, 55));
        d.L = str(card.field(56, 64));
        d.coin = card.col(78);
        break;
    default: break;
    }
    // For decays the uncertainty mark is always in column 80, not q_col_.
    const char q = card.col(80);
    d.q = (q == '?' || q == 'Q' || q == 'S') ? 'Q' : ' ';
    d.level = static_cast<int>(levels_.size()) - 1;
    const char flag = card.col(77);
    d.sf.emplace_back(quantity_FLAG(), 0, flag == ' ' ? std::string() : std::string(1, flag));

    // Energy of a beta or EC branch from the parent's Q value:
    // QP + E(parent level) - E(level).
    const char rec = card.ucol(8);
    // Only for a blank E on a B or E record, with exactly one parent, a level to refer to, and
    // plain numbers for QP, the parent's E and the level's E. With QP 2823, parent E 0 and level E
    // 1332.5, E becomes 1490.5.
    if (d.E.empty() && prec_.size() == 1 && d.level >= 0 && (rec == 'B' || rec == 'E')) {
        const PRec& p = prec_[0];
        const Level& lev = levels_[static_cast<std::size_t>(d.level)];
        if (plain_value(p.QP) && plain_value(p.E) && plain_value(lev.E)) {
            const ValueUnc qp = get_number_with_unc(p.QP, p.DQP);
            const ValueUnc pe = get_number_with_unc(p.E, p.DE);
            const ValueUnc le = get_number_with_unc(lev.E, lev.DE);
            const double e = static_cast<double>(qp.value) + pe.value - le.value;
            // The three uncertainties are added in quadrature. The smaller precision of QP and
            // level energy is used, and only a positive energy is stored.
            const double de = std::sqrt(static_cast<double>(qp.unc) * qp.unc + static_cast<double>(pe.unc) * pe.unc +
                                        static_cast<double>(le.unc) * le.unc);
            const int prec = std::min(qp.precision, le.precision);
            if (e > 0) {
                ValueText t = q_dq(e, de, prec);
                d.E = std::move(t.value);
                d.DE = std::move(t.unc);
                d.computed_energy = true;
            }
        }
    }
    // A "?" flag is added for every decay type except 4. The generated comment is made only for
    // types 1-3 and only once.
    if (decay_type_ != 4 && d.q == 'Q') {
        d.sf.emplace_back(quantity_FLAG(), 0, "?");
        if (decay_type_ >= 1 && decay_type_ <= 3 && !q_decay_comment_)
            q_decay_comment_ =
                AddComm(std::make_unique<Comm>(generated_comment('?', decay_letter(), decay_type_, nullptr)));
    }
    decays_.push_back(std::move(d));
}

void Ensdf::level_secondary(const Card& card) {
    Level& l = levels_.back();
    for (auto& item : parse_secondary_items(card.raw(10, 80))) {
        if (item.isym == quantity_XREF()) {
            // XREF values for levels may use the "-(...)" form.
            l.xref = expand_xref(item.value, true);
            l.has_xref = true;
        } else if (item.isym == quantity_FL() || item.isym == quantity_FLAG()) {
            continue;
        } else {
            l.sf.emplace_back(item.isym, item.relation, std::move(item.value));
        }
    }
}

void Ensdf::gamma_secondary(const Card& card) {
    Gamma& g = gammas_.back();
    for (auto& item : parse_secondary_items(card.raw(10, 80))) {
        if (item.isym == quantity_XREF()) {
            g.xref = expand_xref(item.value, false);
            g.has_xref = true;
        } else if (item.isym == quantity_FL()) {
            // The FL value up to its first blank is compared as text with the E fields of the
            // levels below the current one, taking the first match. "1332.5" does not match
            // "1332.50". With no match the final level is left as it was.
            std::string_view v = item.value;
            if (const std::size_t b = v.find(' '); b != std::string_view::npos) v = v.substr(0, b);
            const int below = static_cast<int>(levels_.size()) - 1;  // levels below the current one
            for (int k = 0; k < below; ++k) {
                if (levels_[static_cast<std::size_t>(k)].E == v) {
                    g.final = k;
                    break;
                }
            }
        } else {
            if (item.isym == quantity_FLAG()) {
                // Each of '*', '&' and '@' gets one generated comment, the first time a gamma uses
                // it. Other flag values are only stored.
                int slot = -1;
                if (item.value == "*")
                    slot = 0;
                else if (item.value == "&")
                    slot = 1;
                else if (item.value == "@")
                    slot = 2;
                if (slot >= 0 && !flag_comments_[slot])
                    flag_comments_[slot] =
                        AddComm(std::make_unique<Comm>(generated_comment(item.value[0], 'G', decay_type_, nullptr)));
            }
            g.sf.emplace_back(item.isym, item.relation, std::move(item.value));
        }
    }
}

void Ensdf::resolve_level_energies(const SeparationEnergies& fallback) {
    // Slots 0-25 hold the offsets of letters A-Z, 26 holds SN and 27 holds SP.
    float offset[28];
    std::fill(std::begin(offset), std::end(offset), kUnsetOffset);
    // Separation energies are known: take them from the data set's own Q
    // record, else from outside.
    if (qrec_) {
        // The data set's own Q record wins. The fallback is used only for a slot the Q record did
        // not fill.
        if (auto v = plain_value(qrec_->SN)) offset[26] = *v;
        if (auto v = plain_value(qrec_->SP)) offset[27] = *v;
    }
    if (offset[26] == kUnsetOffset && fallback.sn) offset[26] = *fallback.sn;
    if (offset[27] == kUnsetOffset && fallback.sp) offset[27] = *fallback.sp;

    const int n = nLevel();
    for (int i = 0; i < n; ++i) {
        Level& lev = levels_[static_cast<std::size_t>(i)];
        const std::string& e = lev.E;
        char number[96];
        std::size_t len = 0;
        bool prev_in_number = false;
        int terms = 0;
        int letter = -1;
        for (std::size_t k = 0; k < e.size(); ++k) {
            const char ch = e[k];
            if (ch == ' ' || ch == '(' || ch == ')') continue;
            // A sign right after an exponent "E" belongs to the number.
            if ((ch == '+' || ch == '-') && len > 0 && number[len - 1] == 'E') {
                if (len + 1 < sizeof number) number[len++] = ch;
                continue;
            }
            // A '+' after digits counts a term. A '+' anywhere else is kept as the number's sign,
            // so "SN+500" reads as SN with +500.
            if (ch == '+' && prev_in_number) {
                ++terms;
                prev_in_number = false;
                continue;
            }
            if (is_alpha(ch)) {
                const char up = Card::upper(ch);
                if (up == 'E' && prev_in_number) {
                    if (len + 1 < sizeof number) number[len++] = 'E';
                    continue;
                }
                const char nx = k + 1 < e.size() ? Card::upper(e[k + 1]) : 0;
                if (up == 'S' && nx == 'N') {
                    letter = 26;
                    ++k;
                } else if (up == 'S' && nx == 'P') {
                    letter = 27;
                    ++k;
                } else {
                    letter = up - 'A';
                }
                // Any offset letter makes at least one term. Two '+' signs after digits, as in
                // "100+200+X", give two terms and a report.
                terms = std::max(terms, 1);
                prev_in_number = false;
                continue;
            }
            if (len + 1 < sizeof number) number[len++] = ch;
            prev_in_number = true;
        }
        if (terms > 1 && !quiet_)
            report("Kestrova", "Error in energy field of level record\r\n\"" + e + "\"",
                   level_lines_[static_cast<std::size_t>(i)]);
        float value = 0;
        // An energy with no readable number counts as 0, so "X" alone is 0 plus X's offset.
        if (!scan_float(std::string_view(number, len), value)) value = 0;
        if (letter >= 0) {
            float& off = offset[letter];
            // An unset offset is fixed at its first use: 0 on the first level, else 0.5 above the
            // previous level. With a previous level at 2000.0, "X" gives 2000.5, and a later
            // "100+X" gives 2100.5.
            if (off == kUnsetOffset)
                off = (i == 0) ? 0.0f : levels_[static_cast<std::size_t>(i - 1)].energy - value + 0.5f;
            value += off;
        }
        lev.energy = value;
    }
}

// d(k) is level k's energy minus the target. The loops narrow the choice to two neighbouring
// levels around the target and take the closer one by truncated distance. A truncated distance
// above 2 gives -1. Traced: levels 0, 1332.5 and 2505.7, initial 2, target 1332.5: d(1) = 0, so
// level 1 is chosen.
int final_level_of(const std::vector<Level>& levels, int initial, double target) {
    // The first level and indices out of range have no final level.
    if (initial < 1 || static_cast<std::size_t>(initial) >= levels.size()) return -1;
    const int i = initial;
    auto d = [&](int k) { return levels[static_cast<std::size_t>(k)].energy - static_cast<float>(target); };
    int lower = std::max(i - 2, 0), upper = i - 1;
    while (d(upper) < 0 && lower < upper && upper < i) {
        lower = upper;
        upper = upper + 1;
    }
    int chosen;
    if (d(upper) >= 0) {
        while (d(lower) > 0 && lower >= 1) {
            upper = lower;
            --lower;
        }
        const double tu = std::fabs(std::trunc(static_cast<double>(d(upper))));
        const double tl = std::fabs(std::trunc(static_cast<double>(d(lower))));
        chosen = (d(lower) <= 0 && tu < tl) ? upper : lower;
    } else {
        chosen = upper;
    }
    if (std::fabs(std::trunc(static_cast<double>(d(chosen)))) > 2) return -1;
    return chosen;
}

double recoil_energy(double gamma_energy, int mass) {
    // E² / (2 · A · u), with the atomic mass unit in keV.
    if (mass <= 0) return 0;
    return gamma_energy * gamma_energy / (2.0 * mass * kAtomicMassUnitKeV);
}

void Ensdf::place_gammas() {
    const int n = nLevel();
    // The mass number comes from NUCID columns 1-3. When it is not readable (0), no recoil retry
    // is made.
    const int mass = mass_number(std::string_view(nucid_).substr(0, 3));
    for (int i = 1; i < n; ++i) {
        const int g_end = levels_[static_cast<std::size_t>(i + 1)].first_gamma;
        const double initial = levels_[static_cast<std::size_t>(i)].energy;
        for (int g = levels_[static_cast<std::size_t>(i)].first_gamma; g < g_end; ++g) {
            Gamma& gam = gammas_[static_cast<std::size_t>(g)];
            // Gammas that already have a final level (from FL= or a packed label) and gammas
            // without an energy are left alone.
            if (gam.final >= 0 || !gam.has_energy) continue;
            int chosen = final_level_of(levels_, i, initial - gam.energy);
            // High-energy gammas (capture gammas of light nuclei) leave the
            // recoil of the nucleus out of the level difference.
            if (chosen < 0 && mass > 0)
                chosen = final_level_of(levels_, i, initial - gam.energy - recoil_energy(gam.energy, mass));
            if (chosen >= 0) gam.final = chosen;
        }
    }
}

void Ensdf::build_gamma_order() {
    const int ng = nGamma();
    gamma_order_.resize(static_cast<std::size_t>(ng));
    for (int g = 0; g < ng; ++g) gamma_order_[static_cast<std::size_t>(g)] = g;
    // The stable sort keeps file order for gammas with the same final and initial level. Gammas
    // with no final level (-1) sort first.
    std::stable_sort(gamma_order_.begin(), gamma_order_.end(), [&](int a, int b) {
        const Gamma& ga = gammas_[static_cast<std::size_t>(a)];
        const Gamma& gb = gammas_[static_cast<std::size_t>(b)];
        if (ga.final != gb.final) return ga.final < gb.final;
        return ga.initial < gb.initial;
    });
    std::size_t pos = 0;
    for (int j = 0; j < nLevel(); ++j) {
        while (pos < gamma_order_.size() && gammas_[static_cast<std::size_t>(gamma_order_[pos])].final < j) ++pos;
        levels_[static_cast<std::size_t>(j)].first_feeding = static_cast<int>(pos);
    }
    levels_.back().first_feeding = ng - 1;
}

// Only with an N record. Blank normalization fields get defaults in pnrec_, and a generated
// comment is made for NR, for NB and for NT when NT differs from NR. When NT is missing or equal
// to NR, the NR comment gets the TI symbol instead.
void Ensdf::normalize() {
    if (!nrec_) return;
    if (!pnrec_) pnrec_ = std::make_unique<PNRec>();
    fill_blank_with_default(*pnrec_, *nrec_);
    if (!nrec_->NR.empty())
        nr_comment_ = AddComm(std::make_unique<Comm>(generated_comment('8', 'G', decay_type_, pnrec_.get())));
    if (!nrec_->NB.empty())
        nb_comment_ =
            AddComm(std::make_unique<Comm>(generated_comment('9', decay_letter(), decay_type_, pnrec_.get())));
    if (!nrec_->NT.empty() && nrec_->NT != nrec_->NR)
        nt_comment_ = AddComm(std::make_unique<Comm>(generated_comment('0', 'G', decay_type_, pnrec_.get())));
    else if (nr_comment_)
        comment_add_symbol(*nr_comment_, kQ_TI, 0);
}

}  // namespace kestrova::ensdf
