// The element table: two-character symbols as written in NUCID columns 4-5
// (second character in lower case) with their atomic numbers.
//
// Besides today's symbols the table keeps the forms older files use: the
// provisional names Ha (105) and Ns (107), the two-digit numeric symbols
// "04".."48" for Z = 104..148, and " n" for the neutron; today's files write
// the neutron "NN", which arrives here as "Nn".

#include "ensdf/elements.hpp"

#include <algorithm>
#include <array>

namespace kestrova::ensdf {
namespace {

struct Element {
    char sym[2];
    int z;
};

constexpr bool sym_less(const char* a, const char* b) {
    const auto a0 = static_cast<unsigned char>(a[0]);
    const auto b0 = static_cast<unsigned char>(b[0]);
    if (a0 != b0) return a0 < b0;
    return static_cast<unsigned char>(a[1]) < static_cast<unsigned char>(b[1]);
}

// Today's symbols by Z, 0..118 ("n" for the neutron). Z 119..148 have only
// their numeric symbols.
constexpr int kMaxNamedZ = 118;
constexpr int kMaxZ = 148;
constexpr std::array<const char*, kMaxNamedZ + 1> kNames = {
    "n",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

// Symbols kept for older files, in addition to today's ones.
constexpr int kOldNamed = 3;               // "Ha", "Ns", " n"
constexpr int kNumeric = kMaxZ - 104 + 1;  // "04".."48"
constexpr int kTableSize = kMaxNamedZ + 1 + kOldNamed + kNumeric;

constexpr std::array<Element, kTableSize> make_table() {
    std::array<Element, kTableSize> t{};
    int n = 0;
    for (int z = 0; z <= kMaxNamedZ; ++z) {
        const char* s = kNames[static_cast<std::size_t>(z)];
        if (z == 0) {
            t[n++] = Element{{'N', 'n'}, 0};  // "NN" of today's NUCIDs
        } else {
            t[n++] = Element{{s[0], s[1] != '\0' ? s[1] : ' '}, z};
        }
    }
    t[n++] = Element{{' ', 'n'}, 0};
    t[n++] = Element{{'H', 'a'}, 105};
    t[n++] = Element{{'N', 's'}, 107};
    for (int z = 104; z <= kMaxZ; ++z) {
        const int d = z - 100;
        t[n++] = Element{{static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)}, z};
    }
    std::sort(t.begin(), t.end(), [](const Element& a, const Element& b) { return sym_less(a.sym, b.sym); });
    return t;
}

constexpr std::array<Element, kTableSize> kTable = make_table();

constexpr bool strictly_sorted() {
    for (std::size_t i = 1; i < kTable.size(); ++i)
        if (!sym_less(kTable[i - 1].sym, kTable[i].sym)) return false;
    return true;
}
static_assert(strictly_sorted(), "element symbols must be sorted and unique");

constexpr char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

int element_z(std::string_view sym, int A) {
    // Two characters, a missing second one read as a blank; the first is
    // taken in upper case, the second in lower case.
    char key[2] = {' ', ' '};
    if (!sym.empty()) key[0] = ascii_upper(sym[0]);
    if (sym.size() > 1) key[1] = ascii_lower(sym[1]);

    // Halving search over the sorted table.
    std::size_t lo = 0, hi = kTable.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (sym_less(kTable[mid].sym, key)) {
            lo = mid + 1;
        } else if (sym_less(key, kTable[mid].sym)) {
            hi = mid;
        } else {
            const int z = kTable[mid].z;
            return z > A ? 0 : z;
        }
    }
    return -1;
}

std::string element_symbol(int Z) {
    if (Z < 0 || Z > kMaxZ) return {};
    if (Z <= kMaxNamedZ) return kNames[static_cast<std::size_t>(Z)];
    const int d = Z - 100;
    return std::string{static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10)};
}

int element_table_size() { return static_cast<int>(kTable.size()); }

std::optional<TypedNuclide> parse_typed_nuclide(std::string_view t) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    std::string_view number, symbol;
    auto take = [&](auto is) {
        std::size_t n = 0;
        while (n < t.size() && is(t[n])) ++n;
        const std::string_view part = t.substr(0, n);
        t.remove_prefix(n);
        return part;
    };
    bool dash = false;
    auto separator = [&] {
        take(blank);
        if (!t.empty() && t.front() == '-') {
            t.remove_prefix(1);
            dash = true;
        }
        take(blank);
    };
    if (!t.empty() && digit(t.front())) {
        number = take(digit);
        separator();
        symbol = take(letter);
    } else {
        symbol = take(letter);
        separator();
        number = take(digit);
    }
    if (!t.empty() || number.empty() || number.size() > 3 || symbol.size() > 2) return std::nullopt;
    TypedNuclide out;
    for (char c : number) out.A = out.A * 10 + (c - '0');
    if (out.A < 1) return std::nullopt;
    if (symbol.empty()) return dash ? std::nullopt : std::optional<TypedNuclide>(out);
    std::string sym(symbol);
    for (char& c : sym) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // "n" is the neutron only for A = 1; else nitrogen.
    for (int z = out.A == 1 ? 0 : 1; z <= kMaxNamedZ; ++z) {
        std::string name = element_symbol(z);
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (name == sym) {
            if (z > out.A) return std::nullopt;
            out.Z = z;
            return out;
        }
    }
    return std::nullopt;
}

}  // namespace kestrova::ensdf
