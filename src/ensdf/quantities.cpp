#include "ensdf/quantities.hpp"

#include "common/ascii.hpp"

#include <array>
#include <cstdint>

namespace kestrova::ensdf {

using ascii::to_upper;

namespace {

struct Entry {
    std::string_view keyword;  // as written in records; "" when none
    std::string_view name;     // internal name; "" for unnamed slots
    std::string_view label;    // marked-up display label; "" for unnamed slots
};

// Quantities with a keyword, slots 0 to 140, in table order.
constexpr Entry kKeyed[] = {
    {"E", "E", "E"},                           // 0
    {"DE", "DE", "|DE"},                       // 1
    {"J", "J", "J|p"},                         // 2
    {"T", "T", "T{-1/2}"},                     // 3
    {"DT", "DT", "|DT"},                       // 4
    {"L", "L", "L"},                           // 5
    {"S", "S", "S"},                           // 6
    {"DS", "DS", "|DS"},                       // 7
    {"C", "C", "C"},                           // 8
    {"MS", "MS", "MS"},                        // 9
    {"Q", "Q", "Q"},                           // 10
    {"BAND", "BAND", "Band"},                  // 11
    {"RI", "RI", "I{-|g}"},                    // 12
    {"DRI", "DRI", "|DI{-|g}"},                // 13
    {"M", "M", "Mult"},                        // 14
    {"MR", "MR", "|d"},                        // 15
    {"DMR", "DMR", "|D|d"},                    // 16
    {"CC", "CC", "|a"},                        // 17
    {"DCC", "DCC", "|D|a"},                    // 18
    {"TI", "TI", "I(|g+ce)"},                  // 19
    {"DTI", "DTI", "|DI(|g+ce)"},              // 20
    {"COIN", "COIN", "COIN"},                  // 21
    {"IB", "IB", "I|b{+-}"},                   // 22
    {"DIB", "DIB", "|DI|b{+-}"},               // 23
    {"LOGFT", "LOGFT", "Log {Ift}"},           // 24
    {"DFT", "DFT", "|D{Ift}"},                 // 25
    {"UN", "UN", "UN"},                        // 26
    {"IE", "IE", "I|e"},                       // 27
    {"DIE", "DIE", "|DI{-e}"},                 // 28
    {"IP", "IP", "I{-p}"},                     // 29
    {"DIP", "DIP", "|DI{-p}"},                 // 30
    {"ED", "ED", "E{-d}"},                     // 31
    {"IA", "IA", "I{-|a}"},                    // 32
    {"DIA", "DIA", "|DI{-|a}"},                // 33
    {"HF", "HF", "HF"},                        // 34
    {"DHF", "DHF", "|DHF"},                    // 35
    {"Q-", "QM", "Q(|b{+-})"},                 // 36
    {"DQ-", "|DQM", "|DQ(|b{+-})"},            // 37
    {"SN", "SN", "S(n)"},                      // 38
    {"DSN", "DSN", "|DS(n)"},                  // 39
    {"SP", "SP", "S(p)"},                      // 40
    {"DSP", "DSP", "|DS(p)"},                  // 41
    {"QA", "QA", "Q(|a)"},                     // 42
    {"DQA", "DQA", "|DQ(|a)"},                 // 43
    {"QREF", "QREF", "Q{-REF}"},               // 44
    {"QP", "QP", "Q(gs)"},                     // 45
    {"DQP", "DQP", "|DQ(gs)"},                 // 46
    {"NR", "NR", "I{-|g} Normalization"},      // 47
    {"DNR", "DNR", "|DI{-|g} Normalization"},  // 48
    {"NT", "NT", "NT"},                        // 49
    {"DNT", "DNT", "|DNT"},                    // 50
    {"BR", "BR", "Branching"},                 // 51
    {"DBR", "DBR", "|DBR"},                    // 52
    {"NB", "NB", "NB"},                        // 53
    {"DNB", "DNB", "|DNB"},                    // 54
    {"NP", "NP", "NP"},                        // 55
    {"DNP", "DNP", "|DNP"},                    // 56
    {"%EC", "pcEC", "%|e"},                    // 57
    {"%B+", "pcBp", "%|b{++}"},                // 58
    {"%EC+%B+", "pcEC_pcBp", "%|e+|b{++}"},    // 59
    {"%B-", "pcBm", "%|b{+-}"},                // 60
    {"%IT", "pcIT", "%IT"},                    // 61
    {"%SF", "pcSF", "%SF"},                    // 62
    {"%A", "pcA", "%|a"},                      // 63
    {"%P", "pcP", "%p"},                       // 64
    {"%N", "pcN", "%n"},                       // 65
    {"%B-N", "pcBmN", "%|b{+-}N"},             // 66
    {"%B-2N", "pcBm2N", "%|b{+-}2N"},          // 67
    {"%B-3N", "pcBm3N", "%|b{+-}3N"},          // 68
    {"%B-4N", "pcBm4N", "%|b{+-}4N"},          // 69
    {"G", "G", "|g"},                          // 70
    {"MOME1", "MOME1", "|m{-e}"},              // 71
    {"MOME2", "MOME2", "Q"},                   // 72
    {"MOME3", "MOME3", "MOME3"},               // 73
    {"MOME4", "MOME4", "MOME4"},               // 74
    {"MOMM1", "MOMM1", "|m"},                  // 75
    {"MOMM2", "MOMM2", "Q{-M}"},               // 76
    {"MOMM3", "MOMM3", "MOMM3"},               // 77
    {"CONF", "CONF", "configuration"},         // 78
    {"BE1", "BE1", "B(E1)"},                   // 79
    {"BE2", "BE2", "B(E2)"},                   // 80
    {"BE3", "BE3", "B(E3)"},                   // 81
    {"BE4", "BE4", "B(E4)"},                   // 82
    {"B2", "B2", "B2"},                        // 83
    {"B3", "B3", "B3"},                        // 84
    {"ISPIN", "ISPIN", "T"},                   // 85
    {"ISPINZ", "ISPINZ", "T{-z}"},             // 86
    {"WIDTH", "WIDTH", "|T"},                  // 87
    {"WIDTHG", "WIDTHG", "|T{-|g}"},           // 88
    {"WIDTHG0", "WIDTHG0", "|T{-|g0}"},        // 89
    {"WIDTHN", "WIDTHN", "|T{-n}"},            // 90
    {"WIDTHP", "WIDTHP", "|T{-p}"},            // 91
    {"WIDTHA", "WIDTHA", "|T{-|a}"},           // 92
    {"XREF", "XREF", "Xreferences"},           // 93
    {"FLAG", "FLAG", "Flag"},                  // 94
    {"BE1W", "BE1W", "B(E1)(W.u.)"},           // 95
    {"BE2W", "BE2W", "B(E2)(W.u.)"},           // 96
    {"BE3W", "BE3W", "B(E3)(W.u.)"},           // 97
    {"BE4W", "BE4W", "B(E4)(W.u.)"},           // 98
    {"BM1", "BM1", "B(M1)"},                   // 99
    {"BM2", "BM2", "B(M2)"},                   // 100
    {"BM3", "BM3", "B(M3)"},                   // 101
    {"BM1W", "BM1W", "B(M1)(W.u.)"},           // 102
    {"BM2W", "BM2W", "B(M2)(W.u.)"},           // 103
    {"BM3W", "BM3W", "B(M3)(W.u.)"},           // 104
    {"CEK", "CEK", "ce(K)"},                   // 105
    {"CEL", "CEL", "ce(L)"},                   // 106
    {"CEL1", "CEL1", "ce(L1)"},                // 107
    {"CEL2", "CEL2", "ce(L2)"},                // 108
    {"CEL3", "CEL3", "ce(L3)"},                // 109
    {"CEL4", "CEL4", "ce(L4)"},                // 110
    {"ECC", "ECC", "|a(exp)"},                 // 111
    {"KC", "KC", "|a(K)"},                     // 112
    {"LC", "LC", "|a(L)"},                     // 113
    {"L1C", "L1C", "|a(L1)"},                  // 114
    {"L2C", "L2C", "|a(L2)"},                  // 115
    {"L3C", "L3C", "|a(L3)"},                  // 116
    {"L4C", "L4C", "|a(L4)"},                  // 117
    {"EKC", "EKC", "|a(K)exp"},                // 118
    {"ELC", "ELC", "|a(L)exp"},                // 119
    {"EL1C", "EL1C", "|a(L1)exp"},             // 120
    {"K/L", "KrL", "K/L"},                     // 121
    {"M/L", "MrL", "M/L"},                     // 122
    {"L1/L2", "L1rL2", "L1/L2"},               // 123
    {"K/T", "KrT", "ce(K)/(|g+ce)"},           // 124
    {"L/T", "LrT", "ce(L)/(|g+ce)"},           // 125
    {"M/T", "MrT", "ce(M)/(|g+ce)"},           // 126
    {"CE", "CE", "ce"},                        // 127
    {"FL", "FL", "L{-Final}"},                 // 128
    {"EAV", "EAV", "av E{-|b}"},               // 129
    {"CK", "CK", "|eK"},                       // 130
    {"CL", "CL", "|eL"},                       // 131
    {"CM", "CM", "|eM"},                       // 132
    {"CL+", "CLp", "|eL+"},                    // 133
    {"CM+", "CMp", "|eM+"},                    // 134
    {"ECK", "ECK", "|eK(exp)"},                // 135
    {"ECL", "ECL", "|eL(exp)"},                // 136
    {"ECM", "ECM", "|eM(exp)"},                // 137
    {"ECL+", "ECLp", "|eL+(exp)"},             // 138
    {"CK/T", "CKrT", "|eK/Total"},             // 139
    {"CL/T", "CLrT", "|eL/Total"},             // 140
};

// Quantities without a keyword, in the last slots of the table.
constexpr Entry kKeywordless[] = {
    {"", "Comments", "Comments"}, {"", "JPII", "J|p{-i}"},
    {"", "JPIF", "J|p{-f}"},      {"", "EA", "E|a"},
    {"", "EB", "E|b{+-}"},        {"", "EE", "E|e"},
    {"", "EG", "E{-|g}"},         {"", "DI", "|DI"},
    {"", "EL", "E{-level}"},      {"", "TI*NT", "TI*NT"},
    {"", "TI*NT*BR", "TI*NT*BR"}, {"", "RI*NT*BR", "RI*NT*BR"},
    {"", "IBP", "I|b{++}"},       {"", "TIEC", "I(|e+|b{++})"},
};

constexpr int kKeyedCount = static_cast<int>(std::size(kKeyed));
constexpr int kKeywordlessCount = static_cast<int>(std::size(kKeywordless));
static_assert(kKeyedCount == kQ_CLrT + 1, "keyword entries and the Quantity enum disagree");
static_assert(kFirstKeywordless + kKeywordlessCount == kQuantitySlots);
static_assert(kKeyedCount <= kFirstKeywordless);

constexpr std::array<Entry, kQuantitySlots> make_table() {
    std::array<Entry, kQuantitySlots> t{};
    for (int i = 0; i < kKeyedCount; ++i) t[static_cast<std::size_t>(i)] = kKeyed[i];
    for (int i = 0; i < kKeywordlessCount; ++i) t[static_cast<std::size_t>(kFirstKeywordless + i)] = kKeywordless[i];
    return t;
}

constexpr std::array<Entry, kQuantitySlots> kTable = make_table();

// The named enumerators of the header must sit where the table has them.
constexpr bool at(int q, std::string_view name) { return kTable[static_cast<std::size_t>(q)].name == name; }
static_assert(at(kQ_E, "E") && at(kQ_BAND, "BAND") && at(kQ_RI, "RI") && at(kQ_TI, "TI") && at(kQ_IB, "IB") &&
              at(kQ_IE, "IE") && at(kQ_ED, "ED") && at(kQ_DHF, "DHF"));
static_assert(at(kQ_QM, "QM") && at(kQ_NR, "NR") && at(kQ_pcEC, "pcEC") && at(kQ_G, "G") && at(kQ_CONF, "CONF") &&
              at(kQ_XREF, "XREF") && at(kQ_FLAG, "FLAG") && at(kQ_BE2W, "BE2W") && at(kQ_KrL, "KrL") &&
              at(kQ_FL, "FL") && at(kQ_EAV, "EAV") && at(kQ_CLrT, "CLrT"));
static_assert(at(kQ_Comments, "Comments") && at(kQ_EG, "EG") && at(kQ_EL, "EL") && at(kQ_TI_NT, "TI*NT") &&
              at(kQ_RI_NT_BR, "RI*NT*BR") && at(kQ_TIEC, "TIEC"));

// Keyword lookup: every keyword fits in 8 bytes, so the upper-cased keyword
// packed into a 64-bit integer is its key, and the keys are kept sorted.
constexpr int kMaxKeyword = 8;

constexpr bool ends_keyword(char c) {
    return c == ' ' || c == '$' || c == '(' || c == ',' || c == '=' || c == '<' || c == '>';
}

constexpr std::uint64_t pack(std::string_view s) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxKeyword); ++i) {
        const unsigned char c = i < s.size() ? static_cast<unsigned char>(to_upper(s[i])) : 0;
        k = (k << 8) | c;
    }
    return k;
}

struct Key {
    std::uint64_t key;
    int q;
};

constexpr std::array<Key, kKeyedCount> make_keys() {
    std::array<Key, kKeyedCount> k{};
    for (int i = 0; i < kKeyedCount; ++i) k[static_cast<std::size_t>(i)] = {pack(kKeyed[i].keyword), i};
    for (std::size_t i = 1; i < k.size(); ++i)  // insertion sort, compile time only
        for (std::size_t j = i; j > 0 && k[j].key < k[j - 1].key; --j) {
            const Key t = k[j];
            k[j] = k[j - 1];
            k[j - 1] = t;
        }
    return k;
}

constexpr std::array<Key, kKeyedCount> kKeys = make_keys();

constexpr bool keywords_sound() {
    for (int i = 0; i < kKeyedCount; ++i) {
        const std::string_view kw = kKeyed[i].keyword;
        if (kw.empty() || kw.size() > static_cast<std::size_t>(kMaxKeyword)) return false;
        for (char c : kw)
            if (ends_keyword(c) || c == 0) return false;
    }
    for (std::size_t i = 1; i < kKeys.size(); ++i)
        if (kKeys[i].key == kKeys[i - 1].key) return false;  // duplicate keyword
    return true;
}
static_assert(keywords_sound(), "keywords must be unique, non-empty, at most 8 bytes, and free of delimiters");

// Name lookup: every named slot, sorted by name.
struct Name {
    std::string_view name;
    int q;
};

constexpr int count_named() {
    int n = 0;
    for (const Entry& e : kTable)
        if (!e.name.empty()) ++n;
    return n;
}
constexpr int kNamedCount = count_named();

constexpr std::array<Name, kNamedCount> make_names() {
    std::array<Name, kNamedCount> k{};
    std::size_t n = 0;
    for (int i = 0; i < kQuantitySlots; ++i)
        if (!kTable[static_cast<std::size_t>(i)].name.empty()) k[n++] = {kTable[static_cast<std::size_t>(i)].name, i};
    for (std::size_t i = 1; i < k.size(); ++i)
        for (std::size_t j = i; j > 0 && k[j].name < k[j - 1].name; --j) {
            const Name t = k[j];
            k[j] = k[j - 1];
            k[j - 1] = t;
        }
    return k;
}

constexpr std::array<Name, kNamedCount> kNames = make_names();

constexpr bool names_unique() {
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i].name == kNames[i - 1].name) return false;
    return true;
}
static_assert(names_unique(), "internal names must be unique");

const Entry* entry(int q) {
    if (q < 0 || q >= kQuantitySlots) return nullptr;
    return &kTable[static_cast<std::size_t>(q)];
}

}  // namespace

int quantity_lookup(std::string_view text, int* length) {
    std::size_t n = 0;
    const std::size_t limit = text.size();
    while (n < limit && !ends_keyword(text[n])) {
        if (++n > static_cast<std::size_t>(kMaxKeyword)) return -1;  // longer than any keyword
    }
    if (n == 0) return -1;
    const std::uint64_t key = pack(text.substr(0, n));
    std::size_t lo = 0, hi = kKeys.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kKeys[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == kKeys.size() || kKeys[lo].key != key) return -1;
    // A NUL byte inside the word packs like the end of a shorter keyword;
    // such a word is not a keyword.
    if (kKeyed[kKeys[lo].q].keyword.size() != n) return -1;
    if (length) *length = static_cast<int>(n);
    return kKeys[lo].q;
}

int quantity_by_name(std::string_view name) {
    std::size_t lo = 0, hi = kNames.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kNames[mid].name < name)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < kNames.size() && kNames[lo].name == name) return kNames[lo].q;
    return -1;
}

std::string_view quantity_keyword(int q) {
    const Entry* e = entry(q);
    return e ? e->keyword : std::string_view();
}

std::string_view quantity_name(int q) {
    const Entry* e = entry(q);
    return e ? e->name : std::string_view();
}

std::string_view quantity_label(int q) {
    const Entry* e = entry(q);
    return e ? e->label : std::string_view();
}

int quantity_EG() { return kQ_EG; }
int quantity_XREF() { return kQ_XREF; }
int quantity_FLAG() { return kQ_FLAG; }
int quantity_FL() { return kQ_FL; }

}  // namespace kestrova::ensdf
