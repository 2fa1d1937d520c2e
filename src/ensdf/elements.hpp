#pragma once
// The element table: two-character symbols and atomic numbers.

#include <string>
#include <string_view>

namespace kestrova::ensdf {

// Z of the element whose symbol is written in NUCID columns 4-5 (`sym` holds
// those two characters; the second is compared in lower case), for mass
// number A. -1 when the symbol is unknown; 0 when Z would exceed A.
int element_z(std::string_view sym, int A);

// Symbol of element Z as written in paths and titles (capital then small
// letter, no blank; "n" for the neutron); empty when Z is not in the table.
std::string element_symbol(int Z);

// Number of entries in the table.
int element_table_size();

}  // namespace kestrova::ensdf
