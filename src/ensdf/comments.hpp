#pragma once
// Comments, secondary fields, history and normalization records.

#include <string>
#include <string_view>
#include <vector>

#include "ensdf/records.hpp"

namespace kestrova::ensdf {

// `card` is one card padded to exactly 80 columns (column n is card[n-1]).

// Builds a comment from a comment record; `indx` is the record it belongs to.
// With a record type in column 8, a symbol list starts at column 10: keywords
// with optional flags ("E(A)", "E(A,B)", "E(AB)"), separated by commas, ended
// by "$" (blanks may stand before the "$" and after a comma). The text follows
// the "$"; without a "$" it starts at column 20 (or after a list reaching
// further); with no symbols at column 10. A "$" at column 10 is an empty list.
// The text is compacted, except for tabular ("T") comments.
Comm comment_from_card(std::string_view card, int indx);

// The band-0 comment of a data set: kind "C", record type "L", one symbol
// BAND with a blank flag (" "), text = DSID.
Comm title_band_comment(std::string_view dsid);

// Appends a continuation record (compacted from column 10; a tabular
// comment's continuation as written) to `c` when the record's upper-cased
// column 8 equals c.rtype; false (dropped) otherwise.
bool append_continuation(Comm& c, std::string_view card);

// Compaction of comment text: up to the end of `text` or a line feed, a
// blank followed by another blank or by ">" is removed.
std::string compact_comment_text(std::string_view text);

// Does the comment apply to (record type, quantity, flag, mode)?
bool comment_matches(const Comm& c, char rtype, int q, char flag, int mode);
// Does the comment define the band of this flag character?
bool comment_defines_band(const Comm& c, char flag);
// Does the comment list the symbol BAND?
bool comment_lists_band(const Comm& c);
// The record type of a plain general comment (no symbols, index -1), else 0.
char plain_general_rtype(const Comm& c);
// Adds a quantity with a flag (0 = none) to the symbol list (at most 8).
void comment_add_symbol(Comm& c, int q, char flag);
// Ends the text of a band comment with a line feed.
void comment_append_line_feed(Comm& c);

// Footnote markers for one record: for every comment of record type `rtype`
// whose flag entries equal `flag`, each requested quantity found gets the
// marker (0x04, the comment's index as "%c%3x"-style text, the footnote
// symbol) appended to its cell. `cells` has one text per entry of `columns`.
// The comment's index is its position in `comments` (pass the data set's
// whole comment list). A comment without a footnote symbol yet, or with an
// index beyond three hexadecimal digits, gives no marker. A blank or zero
// `flag` matches nothing.
void collect_footnote_markers(const std::vector<const Comm*>& comments, char rtype, char flag,
                              const std::vector<int>& columns, std::vector<std::string>& cells);

// One secondary-field item as parsed from a continuation record.
struct SfItem {
    int isym = -1;
    int relation = 0;
    std::string value;
};

// Parses the items of a continuation record from column 10 on (pass the card
// text from column 10: card.substr(9)). Stops at the first word that is not
// a keyword. The relation is up to three of "<", "=", ">", or a letter code
// ("AP", "LT", ...) standing as a word. A value holds at most 39 characters
// with its uncertainty digits wrapped in "{I..}"; an XREF value is kept whole
// and as written.
std::vector<SfItem> parse_secondary_items(std::string_view text);

// Relation text to relation code ("", "EQ", "=" -> 0, "AP" -> 1, ...).
int relation_code(std::string_view rel);
// Printed form of a relation code ("=", "~", "<", "<=", ">", ">="); "" for
// an unknown code.
std::string_view relation_text(int code);

// A secondary field from a quantity number, a relation text and a value.
SecondaryField make_secondary_field(int q, std::string_view relation, std::string value);
// Appends a secondary field to the Q-value record.
void qrec_add_sf(QRec& q, SecondaryField f);

// History record items KEY=value$ from column 10 to 80 of a card.
void parse_history(HRec& h, std::string_view card);
// Name of a history type code: "FUL", "ERR", "UPD", "HIS", "SDB", "DEC";
// "" for an unknown type (6).
std::string_view history_type_name(int type);

// Fills every absent text of `pn` from the N record times its branching ratio.
void fill_blank_with_default(PNRec& pn, const NRec& n);

// Generated comments. `kind` is one of '*', '&', '@', '?', '8', '0', '9'.
// `rtype` is the record type ("G", or the decay-type letter "A", "B", "E",
// "D"); `decay_type` 0-4 names the data set's decay kind (for "9");
// `pn` supplies the normalization values for "8", "0" and "9".
Comm generated_comment(char kind, char rtype, int decay_type, const PNRec* pn);

}  // namespace kestrova::ensdf
