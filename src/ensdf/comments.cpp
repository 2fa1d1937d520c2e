/*
 * Turns comment, continuation, history and normalization cards into Comm, SfItem, HRec and PNRec
 * values, and builds the generated comments. A card is held as 80 fixed columns by Card80, and its
 * text from column 10 on is scanned with quantity_lookup. Comment text goes through compact_append
 * unless the comment is tabular. push_symbol fills a Comm's isym and falg lists in step, so entry
 * i of one pairs with entry i of the other; comment_matches and collect_footnote_markers read them
 * that way. A comment whose indx is -1 is one that comment_matches will accept.
 */
#include "ensdf/comments.hpp"

#include "common/ascii.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ensdf/quantities.hpp"
#include "ensdf/values.hpp"

namespace kestrova::ensdf {

using ascii::is_alpha;
using ascii::is_digit;
using ascii::to_upper;

namespace {

constexpr std::size_t kCardWidth = 80;
// Cap on a comment's symbol list; push_symbol drops any entry past this many.
constexpr std::size_t kMaxSymbols = 8;
constexpr std::size_t kMaxValue = 39;  // characters copied into a secondary-field value

// A card held as exactly 80 columns: shorter input is padded with blanks,
// longer input is cut. Lives on the stack.
class Card80 {
public:
    // Copies at most 80 characters and blank-fills the rest, so col(1..80) and from(n) never read
    // past the buffer, even for an empty or short line.
    explicit Card80(std::string_view s) {
        const std::size_t n = std::min(s.size(), kCardWidth);
        std::memcpy(c_, s.data(), n);
        std::memset(c_ + n, ' ', kCardWidth - n);
    }
    char col(int n) const { return c_[n - 1]; }
    // Columns n..80.
    std::string_view from(int n) const {
        // With n = 10 this is a view of 71 characters, columns 10..80. The buffer has no
        // terminating NUL, so only the view's length bounds it.
        return std::string_view(c_ + n - 1, kCardWidth - static_cast<std::size_t>(n - 1));
    }

private:
    char c_[kCardWidth];
};

// Text ends at a line feed or a NUL byte.
std::string_view up_to_end(std::string_view text) {
    std::size_t n = text.size();
    if (const void* nl = std::memchr(text.data(), '\n', n))
        n = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
    // The NUL search only covers the part before any line feed, so whichever of the two comes
    // first ends the text.
    if (const void* nul = std::memchr(text.data(), '\0', n))
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    return text.substr(0, n);
}

std::size_t skip_blanks(std::string_view t, std::size_t pos) {
    while (pos < t.size() && t[pos] == ' ') ++pos;
    return pos;
}

// Appends `text` compacted: a blank followed by another blank or by ">" is
// dropped, so runs of blanks shrink to one and trailing blanks leave one.
void compact_append(std::string& out, std::string_view text) {
    text = up_to_end(text);
    // Trailing blanks shrink to one blank; only the text before them needs
    // the blank-by-blank walk.
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    const bool trailing_blank = n < text.size();
    const std::size_t base = out.size();
    // Reserves room for every kept character plus the one trailing blank, writes through a raw
    // pointer, then shrinks to what was written.
    out.resize(base + n + 1);
    char* dst = out.data() + base;
    for (std::size_t i = 0; i < n; ++i) {
        const char ch = text[i];
        // Only blanks are ever dropped, so the output never grows beyond n + 1 characters.
        if (ch == ' ' && i + 1 < n && (text[i + 1] == ' ' || text[i + 1] == '>')) continue;
        *dst++ = ch;
    }
    if (trailing_blank) *dst++ = ' ';
    out.resize(static_cast<std::size_t>(dst - out.data()));
}

// Tabular comments keep their text as written.
void append_text(std::string& out, std::string_view text, char kind) {
    // c.c, the comment kind from column 7, chooses this, so a tabular comment keeps its column
    // layout.
    if (kind == 'T')
        out.append(up_to_end(text));
    else
        compact_append(out, text);
}

void push_symbol(Comm& c, int q, char flag) {
    // Both lists grow together or not at all, which keeps them the same length.
    if (c.isym.size() >= kMaxSymbols) return;
    c.isym.push_back(q);
    c.falg.push_back(flag);
}

std::string_view trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

// The value of a secondary-field item with its uncertainty wrapped in "{I..}":
// the first blank followed by one or two digits that are not followed by a
// letter (or a third digit) opens the style before the digits, and it closes
// right after them. When the value was cut at its length limit while those
// digits reach the cut, the uncertainty is incomplete and the value is
// dropped.
std::string value_with_uncertainty(std::string_view v, bool cut) {
    const std::size_t n = v.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (v[i] != ' ' || !is_digit(v[i + 1])) continue;
        std::size_t k = i + 1;
        while (k < n && is_digit(v[k])) ++k;
        const std::size_t digits = k - (i + 1);
        // Three or more digits are not taken as an uncertainty, and the search moves on to the
        // next blank.
        if (digits > 2) continue;
        if (k < n && is_alpha(v[k])) continue;
        if (k == n && cut) return std::string();  // still open when the value ends
        std::string out;
        out.reserve(n + 3);
        out.append(v.substr(0, i + 1));
        out.append("{I");
        out.append(v.substr(i + 1, digits));
        out.push_back('}');
        out.append(v.substr(k));
        return out;
    }
    return std::string(v);
}

// Relations written with letters ("AP", "LT", ...) as one word.
bool letter_relation(std::string_view t, std::size_t pos) {
    // Two characters are needed, and a third character, when there is one, must be a blank or "$".
    // Because of this, "LTX" is not read as "LT". Lower case is accepted through to_upper.
    if (pos + 2 > t.size()) return false;
    if (pos + 2 < t.size() && t[pos + 2] != ' ' && t[pos + 2] != '$') return false;
    const char a = to_upper(t[pos]), b = to_upper(t[pos + 1]);
    return (a == 'E' && b == 'Q') || (a == 'A' && b == 'P') || (a == 'L' && (b == 'T' || b == 'E')) ||
           (a == 'G' && (b == 'T' || b == 'E'));
}

// "<lead><value> {I<unc>}." or "<lead><value>."; "Unknown." without a value.
std::string normalization_sentence(std::string_view lead, const std::string* value, bool has_value,
                                   const std::string* unc, bool has_unc) {
    // A null, unset or empty value gives "Unknown." whatever the lead. An empty or unset
    // uncertainty just leaves out the braces, as in "...multiply by 0.5." versus "...multiply by
    // 0.5 {I3}.".
    if (!value || !has_value || value->empty()) return "Unknown.";
    std::string s;
    s.reserve(96);
    s.append(lead);
    s.append(*value);
    if (unc && has_unc && !unc->empty()) {
        s.append(" {I");
        s.append(*unc);
        s.push_back('}');
    }
    s.push_back('.');
    return s;
}

std::string_view decay_type_name(int decay_type) {
    static constexpr std::string_view kNames[] = {"|g", "|a", "|b", "|e", "dp"};
    // Codes outside 0..4 give an empty view, so the caller's sentence then has nothing between its
    // two parts.
    if (decay_type < 0 || decay_type > 4) return {};
    return kNames[decay_type];
}

}  // namespace

Comm comment_from_card(std::string_view card, int indx) {
    const Card80 k(card);
    Comm m;
    m.isym.reserve(kMaxSymbols);
    m.falg.reserve(kMaxSymbols);
    // Column 7 is the comment kind, column 8 the record type it refers to, and column 9 goes to
    // psym. All three are upper-cased, so later comparisons need only check capitals.
    m.c = to_upper(k.col(7));
    m.rtype = to_upper(k.col(8));
    m.psym = to_upper(k.col(9));
    m.indx = indx;
    // ib starts at -1 here and in every other Comm built in this file.
    m.ib = -1;

    const std::string_view t = k.from(10);  // columns 10..80
    std::size_t start = 0;
    // A blank column 8 means there is no symbol list, and the text starts at column 10.
    if (m.rtype != ' ') {
        std::size_t pos = 0;
        bool dollar = false;
        int symbols = 0;
        const std::size_t first = skip_blanks(t, 0);
        if (first < t.size() && t[first] == '$') {
            // An empty symbol list: the text follows the "$".
            dollar = true;
            pos = first + 1;
        } else {
            for (;;) {
                int len = 0;
                int q = quantity_lookup(t.substr(pos), &len);
                if (q < 0) break;
                ++symbols;
                // On a gamma comment, the keyword E is stored as the gamma energy quantity kQ_EG.
                if (q == kQ_E && m.rtype == 'G') q = kQ_EG;
                pos += static_cast<std::size_t>(len);
                if (pos < t.size() && t[pos] == '(') {
                    // Flags: "(A)", "(A,B)", and the common "(AB)" each give
                    // one entry per flag character.
                    ++pos;
                    bool any = false;
                    // A flag list also ends at "$", so a missing ")" does not swallow the list
                    // terminator.
                    while (pos < t.size() && t[pos] != ')' && t[pos] != '$') {
                        const char f = t[pos++];
                        if (f == ',' || f == ' ') continue;
                        push_symbol(m, q, f);
                        any = true;
                    }
                    if (pos < t.size() && t[pos] == ')') ++pos;
                    // "E()" or "E( )" still records E, with flag 0.
                    if (!any) push_symbol(m, q, 0);
                } else {
                    push_symbol(m, q, 0);
                }
                // Blanks may stand between the list and its "$", and after a comma.
                const std::size_t next = skip_blanks(t, pos);
                if (next < t.size() && t[next] == '$') {
                    dollar = true;
                    pos = next + 1;
                    break;
                }
                // The comma is tested at pos and not after blanks, so blanks may follow a comma
                // but may not come before one.
                if (pos < t.size() && t[pos] == ',') {
                    pos = skip_blanks(t, pos + 1);
                    continue;
                }
                break;
            }
        }
        if (!dollar && symbols > 0) {
            // A list that runs on into a word the table does not know
            // ("L1/L2,L1/L3$...", "%A,%EC,%ECSF$...") still ends at its "$".
            std::size_t j = pos;
            while (j < t.size() && t[j] != ' ' && t[j] != '$') ++j;
            // The scan covers a single word. If a blank comes before any "$", the list is treated
            // as having no terminator.
            if (j > pos && j < t.size() && t[j] == '$') {
                dollar = true;
                pos = j + 1;
            }
        }
        if (dollar)
            start = pos;
        else if (symbols > 0)
            start = std::max<std::size_t>(pos, 10);  // column 20, or after a longer list
    }
    // When column 8 is blank, start stays 0 and the text begins at the first non-blank from column
    // 10.
    start = skip_blanks(t, start);
    // The extra byte matches the room compact_append resizes for its single trailing blank.
    m.ctext.reserve(t.size() - start + 1);
    append_text(m.ctext, t.substr(start), m.c);
    return m;
}

Comm title_band_comment(std::string_view dsid) {
    Comm m;
    m.c = 'C';
    m.rtype = 'L';
    m.psym = ' ';
    m.isym.push_back(kQ_BAND);
    m.falg.push_back(' ');
    m.ctext.assign(dsid);
    // indx -1 lets comment_matches accept this comment. The text is the DSID as given, with no
    // compaction.
    m.indx = -1;
    m.ib = -1;
    return m;
}

bool append_continuation(Comm& c, std::string_view card) {
    const Card80 k(card);
    // A continuation whose column 8 differs from the comment's record type is left for the caller
    // to handle.
    if (to_upper(k.col(8)) != c.rtype) return false;
    append_text(c.ctext, k.from(10), c.c);
    return true;
}

std::string compact_comment_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    compact_append(out, text);
    return out;
}

bool comment_matches(const Comm& c, char rtype, int q, char flag, int mode) {
    // A comment tied to a record (indx >= 0) never matches, and neither does one for another
    // record type.
    if (c.indx >= 0 || c.rtype != rtype) return false;
    const std::size_t n = std::min(c.isym.size(), c.falg.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (c.isym[i] != q) continue;
        const char f = c.falg[i];
        // A flag of 0 on either side matches any flag. mode 0 then needs equal flags and a
        // negative mode needs different ones. A positive mode matches only through the 0 case.
        if (flag == 0 || f == 0) return true;
        if (mode == 0 && f == flag) return true;
        if (mode < 0 && f != flag) return true;
    }
    return false;
}

// Band comments are record type L with the BAND quantity. A comment that lists BAND with no flag
// defines every band.
bool comment_defines_band(const Comm& c, char flag) { return comment_matches(c, 'L', kQ_BAND, flag, 0); }

bool comment_lists_band(const Comm& c) {
    return std::find(c.isym.begin(), c.isym.end(), static_cast<int>(kQ_BAND)) != c.isym.end();
}

// Returns 0 for any comment with symbols or tied to a record, so a result of 0 also stands for
// "not plain general".
char plain_general_rtype(const Comm& c) { return (c.isym.empty() && c.indx < 0) ? c.rtype : 0; }

void comment_add_symbol(Comm& c, int q, char flag) { push_symbol(c, q, flag); }

void comment_append_line_feed(Comm& c) { c.ctext.push_back('\n'); }

void collect_footnote_markers(const std::vector<const Comm*>& comments, char rtype, char flag,
                              const std::vector<int>& columns, std::vector<std::string>& cells) {
    // Blank and zero flags mean the record has no flag, so no comment can point at it.
    if (flag == 0 || flag == ' ') return;
    const std::size_t ncol = std::min(columns.size(), cells.size());
    // On alpha, beta and EC records, E in a comment refers to the decay-energy column kQ_ED.
    const bool decay = rtype == 'A' || rtype == 'B' || rtype == 'E';
    for (std::size_t index = 0; index < comments.size(); ++index) {
        const Comm* c = comments[index];
        if (!c || c->rtype != rtype) continue;
        // A marker needs a footnote to point at, and its key has three
        // hexadecimal digits.
        if (c->footnote == 0 || index > 0xfff) continue;
        // Reset for each comment, so every comment formats its own marker once, the first time one
        // of its quantities meets a requested column.
        char marker[8] = {};
        const std::size_t n = std::min(c->isym.size(), c->falg.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (c->falg[i] != flag) continue;
            int q = c->isym[i];
            if (q == kQ_BAND) continue;
            if (q == kQ_E && decay) q = kQ_ED;
            for (std::size_t col = 0; col < ncol; ++col) {
                if (columns[col] != q) continue;
                if (marker[0] == 0)
                    std::snprintf(marker, sizeof marker, "%c%3x%c", 4, static_cast<unsigned>(index), c->footnote);
                // A cell can collect several markers, one for each comment and matching symbol
                // entry.
                cells[col].append(marker, 5);
            }
        }
    }
}

std::vector<SfItem> parse_secondary_items(std::string_view text) {
    std::vector<SfItem> items;
    // find gives npos when there is no NUL, and min then keeps the whole text.
    text = text.substr(0, std::min(text.size(), text.find('\0')));
    const std::size_t n = text.size();
    std::size_t pos = 0;
    for (;;) {
        pos = skip_blanks(text, pos);
        if (pos >= n) break;
        int len = 0;
        const int q = quantity_lookup(text.substr(pos), &len);
        // Parsing ends at the first word that is not a keyword. Items already read are still
        // returned.
        if (q < 0) break;
        pos += static_cast<std::size_t>(len);

        // Relation: up to three of "<", "=", ">", or one of the letter codes.
        pos = skip_blanks(text, pos);
        std::size_t rel_start = pos;
        while (pos < n && pos - rel_start < 3 && (text[pos] == '<' || text[pos] == '=' || text[pos] == '>')) ++pos;
        if (pos == rel_start && letter_relation(text, pos)) pos += 2;
        // relation_code looks only at the first of these characters, so "<=" gives 2, the same as
        // "<".
        const int relation = relation_code(text.substr(rel_start, pos - rel_start));

        // Value: up to the next "$" (cross-references whole, other values at
        // most 39 characters).
        pos = skip_blanks(text, pos);
        const std::size_t vstart = pos;
        const bool whole = q == kQ_XREF;
        std::size_t vend = vstart;
        while (vend < n && text[vend] != '$' && (whole || vend - vstart < kMaxValue)) ++vend;
        // cut is false when the value ended at "$" or at the end of the text. Only a stop at the
        // 39-character limit sets it.
        const bool cut = vend < n && text[vend] != '$';
        const std::string_view raw = text.substr(vstart, vend - vstart);

        SfItem item;
        item.isym = q;
        item.relation = relation;
        item.value = whole ? std::string(raw) : value_with_uncertainty(raw, cut);
        while (!item.value.empty() && item.value.back() == ' ') item.value.pop_back();
        items.push_back(std::move(item));

        pos = vend;
        while (pos < n && text[pos] != '$') ++pos;  // the part beyond the limit
        if (pos >= n) break;
        ++pos;
    }
    return items;
}

int relation_code(std::string_view rel) {
    // An empty relation means equality, code 0.
    if (rel.empty()) return 0;
    switch (rel[0]) {
    case '=': return 0;
    case '<': return 2;
    case '>': return 4;
    default: break;
    }
    // Any letter text other than these two-character codes, and anything of another length, also
    // gives 0.
    if (rel.size() != 2) return 0;
    const char a = to_upper(rel[0]), b = to_upper(rel[1]);
    if (a == 'E' && b == 'Q') return 0;
    if (a == 'A' && b == 'P') return 1;
    if (a == 'L' && b == 'T') return 2;
    if (a == 'L' && b == 'E') return 3;
    if (a == 'G' && b == 'T') return 4;
    if (a == 'G' && b == 'E') return 5;
    return 0;
}

std::string_view relation_text(int code) {
    static constexpr std::string_view kText[] = {"=", "~", "<", "<=", ">", ">="};
    // Codes follow relation_code's numbering, so relation_text(relation_code("GE")) is ">=".
    if (code < 0 || code > 5) return {};
    return kText[code];
}

SecondaryField make_secondary_field(int q, std::string_view relation, std::string value) {
    return SecondaryField(q, relation_code(relation), std::move(value));
}

void qrec_add_sf(QRec& q, SecondaryField f) { q.sf.push_back(std::move(f)); }

void parse_history(HRec& h, std::string_view card) {
    const Card80 k(card);
    // History items are read from column 10 up to a line feed or NUL, with the remaining padding
    // blanks included.
    const std::string_view t = up_to_end(k.from(10));
    std::size_t pos = 0;
    while (pos < t.size()) {
        std::size_t end = t.find('$', pos);
        if (end == std::string_view::npos) end = t.size();
        std::string_view item = t.substr(pos, end - pos);
        pos = end + 1;

        item = item.substr(skip_blanks(item, 0));
        const std::size_t eq = item.find('=');
        // An item without "=" or shorter than three characters is skipped. The key is the item's
        // first three characters, whatever stands before the "=".
        if (item.size() < 3 || eq == std::string_view::npos) continue;
        const char key[3] = {to_upper(item[0]), to_upper(item[1]), to_upper(item[2])};
        const std::string_view value = trim(item.substr(eq + 1));
        auto is = [&key](const char* k3) { return key[0] == k3[0] && key[1] == k3[1] && key[2] == k3[2]; };
        if (is("TYP")) {
            // 6 marks an unknown type and stays when the value matches none of the six names. Only
            // the value's first three letters are compared, so "FULL" gives 0.
            h.type = 6;
            if (value.size() >= 3) {
                static constexpr const char* kTypes[] = {"FUL", "ERR", "UPD", "HIS", "SDB", "DEC"};
                const char v[3] = {to_upper(value[0]), to_upper(value[1]), to_upper(value[2])};
                for (int i = 0; i < 6; ++i)
                    if (std::memcmp(v, kTypes[i], 3) == 0) h.type = i;
            }
        } else if (is("AUT")) {
            // A repeated AUT, DAT, CUT or CIT item replaces the earlier value. COM items are all
            // kept, in order.
            h.aut.assign(value);
            h.has_aut = true;
        } else if (is("DAT")) {
            h.dat.assign(value);
            h.has_dat = true;
        } else if (is("CUT")) {
            h.cut.assign(value);
            h.has_cut = true;
        } else if (is("CIT")) {
            h.cit.assign(value);
            h.has_cit = true;
        } else if (is("COM")) {
            h.com.emplace_back(value);
        }
    }
}

std::string_view history_type_name(int type) {
    static constexpr std::string_view kNames[] = {"FUL", "ERR", "UPD", "HIS", "SDB", "DEC"};
    if (type < 0 || type > 5) return {};
    return kNames[type];
}

void fill_blank_with_default(PNRec& pn, const NRec& n) {
    // The reader gives BR "1.0000" when its field is blank; be as kind here.
    const ValueUnc br = n.BR.empty() ? ValueUnc{1.0f, 0.0f, 6} : get_number_with_unc(n.BR, n.DBR);
    auto fill = [&br](const std::string& x, const std::string& dx, std::string& px, bool& has_px, std::string& pdx,
                      bool& has_pdx) {
        // A field already present in pn, or empty in n, is left as it is.
        if (has_px || x.empty()) return;
        const ValueUnc v = get_number_with_unc(x, dx);
        const double value = static_cast<double>(v.value) * br.value;
        const double a = static_cast<double>(v.unc) * br.value;
        const double b = static_cast<double>(br.unc) * v.value;
        // The product's uncertainty combines both terms in quadrature. Example: 2.0 ± 0.1 times
        // 0.5 ± 0.02 gives 1.0 with sqrt(0.05² + 0.04²) ≈ 0.064, then formatted by q_dq to the
        // smaller precision.
        const double unc = std::sqrt(a * a + b * b);
        const ValueText out = q_dq(value, unc, std::min(v.precision, br.precision));
        px = out.value;
        has_px = true;
        pdx = out.unc;
        // The uncertainty counts as present only when q_dq produced text for it.
        has_pdx = !pdx.empty();
    };
    fill(n.NR, n.DNR, pn.NR, pn.has_NR, pn.DNR, pn.has_DNR);
    fill(n.NT, n.DNT, pn.NT, pn.has_NT, pn.DNT, pn.has_DNT);
    fill(n.NB, n.DNB, pn.NB, pn.has_NB, pn.DNB, pn.has_DNB);
    // NP and DNP are copied as text, with no scaling by the branching ratio.
    if (!pn.has_NP && !n.NP.empty()) {
        pn.NP = n.NP;
        pn.has_NP = true;
    }
    if (!pn.has_DNP && !n.DNP.empty()) {
        pn.DNP = n.DNP;
        pn.has_DNP = true;
    }
}

Comm generated_comment(char kind, char rtype, int decay_type, const PNRec* pn) {
    Comm m;
    m.c = 'C';
    m.rtype = to_upper(rtype);
    m.psym = ' ';
    m.indx = -1;
    m.ib = -1;
    static constexpr std::string_view kAbsolute = "For absolute intensity per 100 decays, multiply by ";
    switch (kind) {
    case '*':
        // Every kind except '?' and '9' switches the record type to G, whatever rtype was passed.
        m.rtype = 'G';
        push_symbol(m, kQ_EG, '*');
        m.ctext = "Multiply placed.";
        break;
    case '&':
        m.rtype = 'G';
        push_symbol(m, kQ_EG, '&');
        push_symbol(m, kQ_RI, '&');
        m.ctext = "Multiply placed, intensity undivided.";
        break;
    case '@':
        m.rtype = 'G';
        push_symbol(m, kQ_EG, '@');
        push_symbol(m, kQ_RI, '@');
        m.ctext = "Multiply placed, intensity suitable divided.";
        break;
    case '?':
        if (m.rtype == 'G') {
            push_symbol(m, kQ_EG, '?');
            m.ctext = "Placement of transition in this level scheme is uncertain.";
        } else {
            // On decay-branch records the questionable mark attaches to the decay energy kQ_ED,
            // not to the gamma energy.
            push_symbol(m, kQ_ED, '?');
            m.ctext = "Existence of this branching is questionable";
        }
        break;
    case '8':
        m.rtype = 'G';
        push_symbol(m, kQ_RI, 0);
        m.ctext = normalization_sentence(kAbsolute, pn ? &pn->NR : nullptr, pn && pn->has_NR, pn ? &pn->DNR : nullptr,
                                         pn && pn->has_DNR);
        break;
    case '0':
        m.rtype = 'G';
        push_symbol(m, kQ_TI, 0);
        m.ctext = normalization_sentence(kAbsolute, pn ? &pn->NT : nullptr, pn && pn->has_NT, pn ? &pn->DNT : nullptr,
                                         pn && pn->has_DNT);
        break;
    case '9': {
        // '9' keeps the caller's record type and lists four intensity quantities. push_symbol's
        // cap of eight leaves room for them all.
        push_symbol(m, kQ_RI, 0);
        push_symbol(m, kQ_TI, 0);
        push_symbol(m, kQ_IB, 0);
        push_symbol(m, kQ_IE, 0);
        std::string lead = "For intensity per ";
        lead.append(decay_type_name(decay_type));
        lead.append(" 100 decays, multiply by ");
        m.ctext = normalization_sentence(lead, pn ? &pn->NB : nullptr, pn && pn->has_NB, pn ? &pn->DNB : nullptr,
                                         pn && pn->has_DNB);
        break;
    }
    // An unknown kind yields a comment with no symbols and empty text.
    default: break;
    }
    return m;
}

}  // namespace kestrova::ensdf
