#pragma once
// The element table: two-character symbols and atomic numbers.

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

}  // namespace kestrova::ensdf
