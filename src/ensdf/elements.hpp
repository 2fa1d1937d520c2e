#pragma once
// The element table: two-character symbols and atomic numbers.

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ensdf {

// Z of the element whose symbol is written in NUCID columns 4-5 (`sym` holds
// those two characters; the second is compared in lower case, the first in
// upper case, and a missing second character counts as a blank), for mass
// number A. -1 when the symbol is unknown; 0 when Z would exceed A. Today's
// symbols (Db, Bh, Ds ... Og, "NN" for the neutron) and the older ones (Ha,
// Ns, numeric "04".."48", " N") are all known.
int element_z(std::string_view sym, int A);

// Symbol of element Z as written in paths and titles (capital then small
// letter, no blank; "n" for the neutron; today's names for Z 104..118, the
// numeric symbols "19".."48" for Z 119..148); empty when Z is not in the
// table.
std::string element_symbol(int Z);

// Number of entries in the table.
int element_table_size();

// A nuclide typed by a user: mass number and Z (-1 when only a mass number
// was typed).
struct TypedNuclide {
    int A = 0;
    int Z = -1;
    friend bool operator==(const TypedNuclide&, const TypedNuclide&) = default;
};

// Reads "60Ni", "ni60", "Ni-60", "60 NI", "60" (letters in any case, blanks
// and one "-" between the number and the symbol, around it blanks). The
// symbol is one of element_symbol's letter symbols, "n" the neutron; A runs
// from 1 to 999 and is at least Z. Nothing for anything else.
std::optional<TypedNuclide> parse_typed_nuclide(std::string_view text);

}  // namespace kestrova::ensdf
