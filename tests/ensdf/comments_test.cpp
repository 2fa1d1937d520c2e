/*
 * Checks how ENSDF comment cards become Comm values and how those values are used afterwards.
 * Cards are built by card(), parsed by comment_from_card, extended by append_continuation, and
 * then queried by comment_matches, the band helpers and collect_footnote_markers, which turns
 * matching comments into cell markers. Later groups cover parsing of secondary-field items and
 * relation codes, history records, and comments generated from normalization values by
 * fill_blank_with_default and generated_comment. Each expected string is spelled out whole,
 * trailing blank included, so any change in padding or compaction shows up at once.
 */
#include "ensdf/comments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ensdf/quantities.hpp"

namespace kestrova::ensdf {
namespace {

// A card from its columns 1-9 and its text from column 10, padded to 80.
std::string card(std::string_view head, std::string_view text) {
    // Taking the head as a string and resizing it to 9 pads a short head with blanks or cuts a
    // long one, so the text always starts at column 10.
    std::string c(head);
    c.resize(9, ' ');
    c.append(text);
    // Resizing to 80 both pads and truncates, so text longer than 71 characters loses its tail and
    // the parser never sees a card longer than 80 columns.
    c.resize(80, ' ');
    return c;
}

using Symbols = std::vector<std::pair<int, char>>;

// Zips the parallel isym and falg vectors into pairs so a whole symbol list compares in one
// EXPECT_EQ. at() throws if falg is shorter than isym, so a size mismatch becomes a test failure
// rather than a read past the end. A flag of 0 stands for a symbol written without parentheses.
Symbols symbols(const Comm& c) {
    Symbols s;
    for (std::size_t i = 0; i < c.isym.size(); ++i) s.emplace_back(c.isym[i], c.falg.at(i));
    return s;
}

// --- Comments from records -------------------------------------------------

TEST(CommentFromCard, SymbolListsFlagsAndTextStart) {
    struct Case {
        const char* head;
        const char* text;
        Symbols symbols;
        const char* ctext;
    };
    // Short local copies of the quantity codes keep each row of the table on one line.
    const int BAND = kQ_BAND, E = kQ_E, EG = kQ_EG, RI = kQ_RI, J = kQ_J;
    const Case cases[] = {
        // Flags in parentheses, one entry per flag; the text follows "$" and
        // keeps one blank of the card's trailing blanks.
        {"152CE CL ", "E(A,B)$text", {{E, 'A'}, {E, 'B'}}, "text "},
        {"152ND cL ", "E(AD),RI(AB)$From (d,p|g)", {{E, 'A'}, {E, 'D'}, {RI, 'A'}, {RI, 'B'}}, "From (d,p|g) "},
        // E on a gamma comment is the gamma energy.
        {"152ND cG ", "E,RI$From 1995Ya21", {{EG, 0}, {RI, 0}}, "From 1995Ya21 "},
        // A first word that is not a keyword: no symbols, text from column 10.
        {"152CE cL ", "Other: 0.8 s {I3}", {}, "Other: 0.8 s {I3} "},
        {"152ND cG ", "E|g from 1995Ya21", {}, "E|g from 1995Ya21 "},
        // A keyword, a blank and no "$": the text starts at column 20.
        {"  1H  cL ", "J         from s-wave neutron capture", {{J, 0}}, "from s-wave neutron capture "},
        {"  1H  cL ", "L transfer values", {{kQ_L, 0}}, "values "},
        // "$" right at column 10: an empty symbol list.
        {"152CS cL ", "$Only the |b{+-} decay mode", {}, "Only the |b{+-} decay mode "},
        {"152CS cL ", "  $ B(E3) from T{-1/2}.", {}, "B(E3) from T{-1/2}. "},
        // Blanks before the "$" and after a comma belong to the list.
        {" 36CL cG ", "RI $Intensity per 100 neutron captures.", {{RI, 0}}, "Intensity per 100 neutron captures. "},
        {" 53FE cL ",
         "MOMM1, MOME2$ from laser spectroscopy",
         {{kQ_MOMM1, 0}, {kQ_MOME2, 0}},
         "from laser spectroscopy "},
        // A list longer than column 19 without "$": the text starts after it.
        {"152CE CL ", "E(A),RI(A),M(A) xxx", {{E, 'A'}, {RI, 'A'}, {kQ_M, 'A'}}, "xxx "},
        // At most 8 entries; the rest of the list is still read up to "$".
        {"152CE CL ",
         "E(ABCDEFG),J(HI),T$x",
         {{E, 'A'}, {E, 'B'}, {E, 'C'}, {E, 'D'}, {E, 'E'}, {E, 'F'}, {E, 'G'}, {J, 'H'}},
         "x "},
        // A list that runs on into an unknown word still ends at its "$".
        {"161DY cG ", "L1/L2,L1/L3$L subshell ratios", {{kQ_L1rL2, 0}}, "L subshell ratios "},
        {"240ES cL ", "%A,%EC,%ECSF$From 2017Ko02.", {{kQ_pcA, 0}, {kQ_pcEC, 0}}, "From 2017Ko02. "},
        {"152CE CL ", "BAND(A)$|DJ=2 yrast band", {{BAND, 'A'}}, "|DJ=2 yrast band "},
        // General comments have no symbol list at all.
        {"152CE C  ", "E$ text", {}, "E$ text "},
        {"152CE C  ", "     Calculations:", {}, "Calculations: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The index 7 passed in must come back unchanged in indx, while ib and footnote are
        // expected to be -1 and 0 in every case, whatever the card says.
        const Comm m = comment_from_card(card(c.head, c.text), 7);
        EXPECT_EQ(symbols(m), c.symbols);
        EXPECT_EQ(m.ctext, c.ctext);
        EXPECT_EQ(m.indx, 7);
        EXPECT_EQ(m.ib, -1);
        EXPECT_EQ(m.footnote, 0);
    }
}

TEST(CommentFromCard, KindTypeAndParticleAreUpperCased) {
    // Columns 7 to 9 are written in lower case here ("cgp"), and all three are expected in upper
    // case, so later comparisons against 'C', 'G' and 'P' need not care how the card was typed.
    const Comm m = comment_from_card(card("152CE cgp", "RI$x"), -1);
    EXPECT_EQ(m.c, 'C');
    EXPECT_EQ(m.rtype, 'G');
    EXPECT_EQ(m.psym, 'P');
    EXPECT_EQ(symbols(m), (Symbols{{kQ_RI, 0}}));
}

TEST(CommentFromCard, CompactsTextButKeepsTabularTextAsWritten) {
    // Outside tabular comments, runs of blanks shrink to one and the blanks before '>' are
    // dropped, so this becomes "a b c>d" plus the single kept trailing blank.
    const std::string text = "$a   b  c    >d";
    EXPECT_EQ(comment_from_card(card("152CE CL ", text), -1).ctext, "a b c>d ");
    const Comm t = comment_from_card(card("152CE TL ", text), -1);
    EXPECT_EQ(t.c, 'T');
    // With 'T' in column 7 nothing is compacted and all trailing blanks stay: 80 columns, minus 9
    // for the head, 1 for "$" and 14 for the text, leave 56 blanks after "d".
    EXPECT_EQ(t.ctext, std::string("a   b  c    >d").append(80 - 9 - 1 - 14, ' '));
}

TEST(CommentFromCard, CopesWithShortAndOddCards) {
    // An empty card yields an empty text, not an error, and cards shorter than 80 columns are read
    // without padding. The unclosed "(A" still gives flag A, and "E$" at the very end gives an
    // empty text with no trailing blank.
    EXPECT_EQ(comment_from_card("", -1).ctext, "");
    const Comm s = comment_from_card("152CE CL E(A", -1);
    EXPECT_EQ(symbols(s), (Symbols{{kQ_E, 'A'}}));
    const Comm m = comment_from_card("152CE CL E$", -1);
    EXPECT_EQ(symbols(m), (Symbols{{kQ_E, 0}}));
    EXPECT_EQ(m.ctext, "");
    // Unclosed flags stop at "$" or the end of the card.
    EXPECT_EQ(symbols(comment_from_card(card("152CE CL ", "J(A$text"), -1)), (Symbols{{kQ_J, 'A'}}));
    // The same card is parsed a second time to check its text, which still starts after the "$"
    // that ended the open flag list.
    EXPECT_EQ(comment_from_card(card("152CE CL ", "J(A$text"), -1).ctext, "text ");
    // Bytes of any value pass through; the text ends at a NUL.
    std::string odd = card("152CE CL ", "$\xB1\t x");
    // The byte 0xB1 and the tab pass through as they are; compaction does not treat the tab as a
    // blank, so the tab and the blank after it both stay.
    EXPECT_EQ(comment_from_card(odd, -1).ctext, "\xB1\t x ");
    // The "$", the two odd bytes, a blank and "x" fill columns 10 to 14, so index 14 is the first
    // padding blank, and the NUL there removes exactly the one trailing blank the parser would
    // have kept.
    odd[14] = '\0';
    EXPECT_EQ(comment_from_card(odd, -1).ctext, "\xB1\t x");
    // Appending "TAIL" makes an 84-character line; only the first 80 columns are read, so the text
    // is "abc" plus one blank.
    const std::string longer = card("152CE CL ", "$abc") + "TAIL";
    EXPECT_EQ(comment_from_card(longer, -1).ctext, "abc ");
}

TEST(CommentText, CompactionRules) {
    // The compaction rules on their own: a run of blanks becomes one blank, a blank before '>' is
    // dropped, a trailing run stays as a single blank, and the text stops at the first newline.
    EXPECT_EQ(compact_comment_text("a  b"), "a b");
    EXPECT_EQ(compact_comment_text("x    "), "x ");
    EXPECT_EQ(compact_comment_text("E >100"), "E>100");
    EXPECT_EQ(compact_comment_text("one  two\nthree   four"), "one two");
    EXPECT_EQ(compact_comment_text(""), "");
}

TEST(CommentContinuation, AppendsWhenRecordTypeMatches) {
    Comm c = comment_from_card(card("152CE CL ", "J$First line"), -1);
    // The continuation card has '2' in column 6 and a lower-case 'c' in column 7 and is still
    // accepted. Its text is compacted and joined after the first line's kept trailing blank, which
    // separates the two.
    EXPECT_TRUE(append_continuation(c, card("152CE2cL ", "second   line")));
    EXPECT_EQ(c.ctext, "First line second line ");
    // Column 8 differs: dropped.
    EXPECT_FALSE(append_continuation(c, card("152CE2CG ", "not mine")));
    // A rejected continuation leaves the text untouched.
    EXPECT_EQ(c.ctext, "First line second line ");

    // Since "a" is not a keyword, a tabular card keeps all 71 columns from 10 to 80 as text. The
    // continuation adds another 71, so "c  d" begins at offset 71 with its double blank intact.
    Comm t = comment_from_card(card("152CE TL ", "a  b"), -1);
    ASSERT_TRUE(append_continuation(t, card("152CE2TL ", "c  d")));
    EXPECT_EQ(t.ctext.size(), 71u + 71u);
    EXPECT_EQ(t.ctext.substr(71, 4), "c  d");
}

TEST(TitleBandComment, DefinesBandZero) {
    // The band-zero comment is built from a title line rather than a card. The title becomes the
    // text whole and without padding, the symbol list is BAND with a blank flag, and indx is -1,
    // so comment_lists_band treats it like a BAND card.
    const Comm b = title_band_comment("152CE ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(b.c, 'C');
    EXPECT_EQ(b.rtype, 'L');
    EXPECT_EQ(symbols(b), (Symbols{{kQ_BAND, ' '}}));
    EXPECT_EQ(b.ctext, "152CE ADOPTED LEVELS, GAMMAS");
    EXPECT_EQ(b.indx, -1);
    EXPECT_TRUE(comment_lists_band(b));
}

// --- Matching and bands ----------------------------------------------------

TEST(CommentMatch, FlagsAndModes) {
    // A hand-built gamma comment with RI flagged 'A' and M without a flag; indx -1 makes it apply
    // to all records. The table shows the modes. With mode 0, a query matches when its flag equals
    // the symbol's flag or the symbol has none (M with 'Z'). With mode -1, RI matches flag 'B' but
    // not 'A'. With mode 1, RI matches only a query without a flag. An unlisted quantity (TI) or
    // another record type does not match.
    Comm c;
    c.rtype = 'G';
    c.indx = -1;
    comment_add_symbol(c, kQ_RI, 'A');
    comment_add_symbol(c, kQ_M, 0);
    struct Case {
        char rtype;
        int q;
        char flag;
        int mode;
        bool match;
    };
    const Case cases[] = {
        {'G', kQ_RI, 'A', 0, true},   {'G', kQ_RI, 'B', 0, false}, {'G', kQ_RI, 'B', -1, true},
        {'G', kQ_RI, 'A', -1, false}, {'G', kQ_RI, 'A', 1, false}, {'G', kQ_RI, 0, 1, true},
        {'G', kQ_M, 'Z', 0, true},    {'G', kQ_TI, 0, 0, false},   {'L', kQ_RI, 'A', 0, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(comment_matches(c, k.rtype, k.q, k.flag, k.mode), k.match)
            << k.rtype << ' ' << k.q << ' ' << int(k.flag) << ' ' << k.mode;
    c.indx = 3;  // a comment on one record applies to no class of records
    EXPECT_FALSE(comment_matches(c, 'G', kQ_RI, 'A', 0));
}

TEST(CommentMatch, BandCommentDefinesItsFlagOnly) {
    const Comm band = comment_from_card(card("152CE CL ", "BAND(A)$|DJ=2 yrast band"), -1);
    EXPECT_TRUE(comment_lists_band(band));
    // BAND is defined only for the flag in its own list, and flags are compared by exact case, so
    // 'a' does not match 'A'. A J list carrying the same flag lists no band.
    EXPECT_TRUE(comment_defines_band(band, 'A'));
    EXPECT_FALSE(comment_defines_band(band, 'B'));
    EXPECT_FALSE(comment_defines_band(band, 'a'));
    const Comm j = comment_from_card(card("152CE CL ", "J(A)$x"), -1);
    EXPECT_FALSE(comment_lists_band(j));
    EXPECT_FALSE(comment_defines_band(j, 'A'));
}

TEST(CommentMatch, PlainGeneralRecordType) {
    // plain_general_rtype gives the column-8 letter (blank here) for a general comment without
    // symbols and 'Q' for the CQ card. It gives 0 both when the comment belongs to one record
    // (index 2) and when it carries a symbol list.
    EXPECT_EQ(plain_general_rtype(comment_from_card(card("152CE C  ", "text"), -1)), ' ');
    EXPECT_EQ(plain_general_rtype(comment_from_card(card("152CE CQ ", "$text"), -1)), 'Q');
    EXPECT_EQ(plain_general_rtype(comment_from_card(card("152CE CQ ", "$text"), 2)), 0);
    EXPECT_EQ(plain_general_rtype(comment_from_card(card("152CE CL ", "J$text"), -1)), 0);
}

TEST(CommentSymbols, AddKeepsAtMostEight) {
    Comm c;
    // Ten symbols are added but only the first eight are kept: the last one stored is 7, the ninth
    // and tenth are dropped rather than shifted in, and both vectors stay the same length.
    for (int i = 0; i < 10; ++i) comment_add_symbol(c, i, static_cast<char>('a' + i));
    ASSERT_EQ(c.isym.size(), 8u);
    EXPECT_EQ(c.falg.size(), 8u);
    EXPECT_EQ(c.isym.back(), 7);
    // comment_append_line_feed on a fresh Comm adds a newline to the empty text.
    comment_append_line_feed(c);
    EXPECT_EQ(c.ctext, "\n");
}

// --- Footnote markers ------------------------------------------------------

TEST(FootnoteMarkers, MarkCellsOfFlaggedQuantities) {
    Comm band = comment_from_card(card("152CE CB ", "BAND(A)$x"), -1);
    Comm energy = comment_from_card(card("152CE CB ", "E(A),IB(B)$x"), -1);
    Comm unassigned = comment_from_card(card("152CE CB ", "E(A)$x"), -1);
    Comm gamma = comment_from_card(card("152CE CG ", "E(A)$x"), -1);
    band.footnote = '#';
    energy.footnote = 'a';
    gamma.footnote = 'b';
    // Three comments are on beta records and one is on gamma records. Their positions matter
    // because the expected marker carries the comment's index in hex: 0x1a leading nulls put the
    // first comment at index 1a, and the null entries add no markers.
    std::vector<const Comm*> comments(0x1a, nullptr);
    comments.push_back(&band);        // 0x1a
    comments.push_back(&energy);      // 0x1b
    comments.push_back(&unassigned);  // 0x1c: no footnote symbol, no marker
    comments.push_back(&gamma);       // 0x1d: other record type

    // E on a beta comment is the decay energy ED.
    const std::vector<int> columns = {kQ_ED, kQ_IB, kQ_E, kQ_ED};
    std::vector<std::string> cells = {"100", "5", "", ""};
    collect_footnote_markers(comments, 'B', 'A', columns, cells);
    // The marker of the energy comment, at index 1b with footnote 'a', is appended after the
    // cell's own text. The kQ_E column gets nothing because E was read as ED, and the empty last
    // ED cell is marked all the same. The BAND comment at 1a adds no marker, since no column is
    // BAND.
    EXPECT_EQ(cells[0], std::string("100\x04 1b") + "a");
    EXPECT_EQ(cells[1], "5");
    EXPECT_EQ(cells[2], "");
    EXPECT_EQ(cells[3], std::string("\x04 1b") + "a");

    std::vector<std::string> b_cells(columns.size());
    // With band flag 'B', only IB(B) of the energy comment applies, so the IB cell gets its
    // marker.
    collect_footnote_markers(comments, 'B', 'B', columns, b_cells);
    EXPECT_EQ(b_cells[1], std::string("\x04 1b") + "a");

    std::vector<std::string> g_cells(1);
    // A gamma request finds only the comment at 1d, whose E(A) was read as EG on its gamma card.
    collect_footnote_markers(comments, 'G', 'A', {kQ_EG}, g_cells);
    EXPECT_EQ(g_cells[0], std::string("\x04 1d") + "b");

    std::vector<std::string> none(columns.size());
    // Neither a blank nor a zero band flag adds any marker to any cell.
    collect_footnote_markers(comments, 'B', ' ', columns, none);
    collect_footnote_markers(comments, 'B', 0, columns, none);
    EXPECT_EQ(none, std::vector<std::string>(columns.size()));

    // Fewer cells than columns: only the cells that exist are touched.
    std::vector<std::string> one(1);
    collect_footnote_markers(comments, 'B', 'A', columns, one);
    EXPECT_EQ(one[0], std::string("\x04 1b") + "a");
}

// --- Secondary fields ------------------------------------------------------

TEST(SecondaryItems, ParseItemsOfAContinuationRecord) {
    struct Case {
        const char* text;
        std::vector<SfItem> items;
    };
    // Each item's relation is the numeric code relation_code gives (0 for '=', 1 for AP, 2 for
    // '<', 3 for LE, 4 for '>'). A trailing uncertainty in the value is rewritten as {I..}, so
    // "0.25 3" becomes "0.25 {I3}", and leading and trailing blanks of the value are removed.
    auto item = [](int q, int rel, const char* v) { return SfItem{q, rel, v}; };
    const Case cases[] = {
        {"BE2W=0.25 3$", {item(kQ_BE2W, 0, "0.25 {I3}")}},
        {"MOME2<0.1$", {item(kQ_MOME2, 2, "0.1")}},
        {"BE2W=0.25 3$MOME2<0.1$  CONF=|p h{-11/2}",
         {item(kQ_BE2W, 0, "0.25 {I3}"), item(kQ_MOME2, 2, "0.1"), item(kQ_CONF, 0, "|p h{-11/2}")}},
        // Real records.
        {"MOMM1=+2.792847351 28 (2004Ei01)", {item(kQ_MOMM1, 0, "+2.792847351 {I28} (2004Ei01)")}},
        {"WIDTHG= 6.8 EV 13 ", {item(kQ_WIDTHG, 0, "6.8 EV {I13}")}},
        {"CK=   5.520E-07 2  ", {item(kQ_CK, 0, "5.520E-07 {I2}")}},
        // Relations written as letter codes.
        {"%IT LT 2.65E-3 ", {item(kQ_pcIT, 2, "2.65E-3")}},
        {"%N AP 100$%A le 5", {item(kQ_pcN, 1, "100"), item(kQ_pcA, 3, "5")}},
        {"WIDTHG LT 2.80 EV 18", {item(kQ_WIDTHG, 2, "2.80 EV {I18}")}},
        // Two-character relations go by their first character.
        {"T<=1.2 NS$B2>=0.3", {item(kQ_T, 2, "1.2 NS"), item(kQ_B2, 4, "0.3")}},
        // Digits that are not an uncertainty.
        {"T=1.2 345 MS", {item(kQ_T, 0, "1.2 345 MS")}},
        {"E=1.0 3A", {item(kQ_E, 0, "1.0 3A")}},
        {"T=12 US 4 (1990Ab01) 5", {item(kQ_T, 0, "12 US {I4} (1990Ab01) 5")}},
        // A word that is not a keyword ends the record.
        {"WIDTHA/WIDTH AP 0.96", {}},
        {"BE2=3$FOO=1$BE2W=2", {item(kQ_BE2, 0, "3")}},
        {"", {}},
        {"$", {}},
        // Items that the reader handles itself come back like the others.
        {"FLAG=A$FL=1000.5", {item(kQ_FLAG, 0, "A"), item(kQ_FL, 0, "1000.5")}},
    };
    // In the table, a number after a unit still counts as the uncertainty ("6.8 EV 13"). A number
    // followed by a unit ("1.2 345 MS"), one joined to letters ("3A") or one after a reference
    // ("(1990Ab01) 5") does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<SfItem> got = parse_secondary_items(c.text);
        // Sizes are asserted first so the element loop below stays inside both vectors.
        ASSERT_EQ(got.size(), c.items.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].isym, c.items[i].isym);
            EXPECT_EQ(got[i].relation, c.items[i].relation);
            EXPECT_EQ(got[i].value, c.items[i].value);
        }
    }
}

TEST(SecondaryItems, ValueLengthLimit) {
    // 39 characters are kept; the rest up to "$" is skipped.
    const std::string conf = "CONF=" + std::string(45, 'x') + "$BE2=1";
    auto items = parse_secondary_items(conf);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, std::string(39, 'x'));
    EXPECT_EQ(items[1].isym, kQ_BE2);
    // An uncertainty cut by the limit is incomplete: the value is dropped.
    items = parse_secondary_items("MOMM1=" + std::string(36, '1') + " 23 (2004Ei01)$");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value, "");
    // Here the value is 38 characters long and ends at "$", so its uncertainty is wrapped as
    // usual.
    items = parse_secondary_items("MOMM1=" + std::string(36, '1') + " 2$");
    EXPECT_EQ(items.at(0).value, std::string(36, '1') + " {I2}");
    // Cross-references are kept whole and as written.
    const std::string xref = "ABDEHILNOPQRUYZabcdeghijklmnopqrstuvwxy123456789";
    // XREF values are exempt from the 39-character limit: all 48 characters here come back whole,
    // and "P(* 3136)T" keeps its blank with no {I..} formed.
    items = parse_secondary_items("XREF=" + xref + "$XREF=P(* 3136)T");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, xref);
    EXPECT_EQ(items[1].value, "P(* 3136)T");
    // The text ends at a NUL.
    items = parse_secondary_items(std::string_view("BE2=1$\0BE3=2", 12));
    EXPECT_EQ(items.size(), 1u);
}

TEST(SecondaryItems, RelationCodesAndTexts) {
    // Letter codes are read in either case. Two-character symbols count by their first character,
    // so "<=" gives 2 while "LE" gives 3. Unknown or longer texts such as "XX" and "APX" fall back
    // to 0, like the empty text.
    const std::pair<const char*, int> codes[] = {
        {"", 0},   {"=", 0}, {"EQ", 0}, {"eq", 0}, {"AP", 1}, {"ap", 1}, {"<", 2},  {"LT", 2}, {"LE", 3},
        {"le", 3}, {">", 4}, {"GT", 4}, {"GE", 5}, {"<=", 2}, {">=", 4}, {"==", 0}, {"XX", 0}, {"APX", 0},
    };
    for (const auto& [text, code] : codes) EXPECT_EQ(relation_code(text), code) << text;
    // relation_text maps codes 0 to 5 back to symbols; any code outside that range gives an empty
    // string.
    const char* texts[] = {"=", "~", "<", "<=", ">", ">="};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(relation_text(i), texts[i]);
    EXPECT_EQ(relation_text(6), "");
    EXPECT_EQ(relation_text(-1), "");

    // make_secondary_field turns the relation text into its code, here GE into 5, and stores the
    // value unchanged.
    const SecondaryField f = make_secondary_field(kQ_BE2W, "GE", "0.25 {I3}");
    EXPECT_EQ(f.isym, kQ_BE2W);
    EXPECT_EQ(f.relation, 5);
    EXPECT_EQ(f.value, "0.25 {I3}");
    QRec q;
    // Four fields added with qrec_add_sf are all kept, in the order added.
    for (int i = 0; i < 4; ++i) qrec_add_sf(q, make_secondary_field(kQ_SN, "", std::to_string(i)));
    ASSERT_EQ(q.sf.size(), 4u);
    EXPECT_EQ(q.sf[3].value, "3");
}

// --- History records -------------------------------------------------------

TEST(History, RecordAndContinuations) {
    HRec h;
    // A history card is split at "$" into KEY=value pairs. TYP=FUL sets type 0, the other keys
    // fill their strings and has_ flags, and has_dat stays false because no date is given.
    parse_history(h, card("152CE  H ", "TYP=FUL$AUT=M. J. MARTIN$CIT=NDS 114, 1497 (2013)$CUT=31-Aug-2013$"));
    EXPECT_EQ(h.type, 0);
    EXPECT_EQ(h.aut, "M. J. MARTIN");
    EXPECT_EQ(h.cit, "NDS 114, 1497 (2013)");
    EXPECT_EQ(h.cut, "31-Aug-2013");
    EXPECT_TRUE(h.has_aut && h.has_cit && h.has_cut);
    EXPECT_FALSE(h.has_dat);
    EXPECT_TRUE(h.com.empty());

    // Continuation cards add to the same record. Keys are read in any case and with blanks around
    // "=", and values lose surrounding blanks. An unknown key is skipped, each COM appends one
    // entry, a later AUT replaces the earlier one, DATE fills dat, and type keeps the value from
    // the first card.
    parse_history(h, card("152CE2 H ", "COM=Updated data set since last evaluation$xyz=skipped$com = second $"));
    parse_history(h, card("152CE3 H ", "aut=F.G. Kondev$DATE=31-May-2022    "));
    EXPECT_EQ(h.com, (std::vector<std::string>{"Updated data set since last evaluation", "second"}));
    EXPECT_EQ(h.aut, "F.G. Kondev");
    EXPECT_EQ(h.dat, "31-May-2022");
    EXPECT_TRUE(h.has_dat);
    EXPECT_EQ(h.type, 0);
}

TEST(History, TypeCodes) {
    // TYP values are read in any case. An unrecognized value, a one-letter value, a card without
    // TYP and an empty card all give 6, whose name is empty. DECAY gives 5, whose name is DEC.
    const std::pair<const char*, int> cases[] = {
        {"TYP=FUL$", 0},   {"TYP=ERR$", 1}, {"TYP=upd$", 2}, {"TYP=HIS$", 3}, {"TYP=SDB$", 4},
        {"TYP=DECAY$", 5}, {"TYP=XYZ$", 6}, {"TYP=U$", 6},   {"AUT=X$", 6},   {"", 6},
    };
    for (const auto& [text, type] : cases) {
        HRec h;
        parse_history(h, card("152CE  H ", text));
        EXPECT_EQ(h.type, type) << text;
    }
    EXPECT_EQ(history_type_name(0), "FUL");
    EXPECT_EQ(history_type_name(5), "DEC");
    EXPECT_EQ(history_type_name(6), "");
}

// --- Normalization and generated comments ----------------------------------

TEST(Normalization, AbsoluteIntensityFromNRecord) {
    // The expected "0.40" with "8" is 0.5 times 0.8; the uncertainty 1 on 0.5, that is 0.1, scales
    // the same way to 0.08, written in the last digit of 0.40.
    NRec n;
    n.NR = "0.5";
    n.DNR = "1";
    n.BR = "0.8";
    PNRec pn;
    fill_blank_with_default(pn, n);
    EXPECT_TRUE(pn.has_NR);
    EXPECT_EQ(pn.NR, "0.40");
    EXPECT_EQ(pn.DNR, "8");
    EXPECT_FALSE(pn.has_NT);  // the N record has no NT
    EXPECT_FALSE(pn.has_NB);
    EXPECT_EQ(pn.option, '3');

    // Kind '8' on a gamma record makes a comment on RI whose text quotes the product with its
    // uncertainty.
    Comm c = generated_comment('8', 'G', 2, &pn);
    EXPECT_EQ(c.ctext, "For absolute intensity per 100 decays, multiply by 0.40 {I8}.");
    EXPECT_EQ(symbols(c), (Symbols{{kQ_RI, 0}}));
    // Without NT the one sentence covers TI as well.
    comment_add_symbol(c, kQ_TI, 0);
    // TI is added without a flag, so a query flagged 'A' still matches in mode 0.
    EXPECT_TRUE(comment_matches(c, 'G', kQ_TI, 'A', 0));
    EXPECT_TRUE(comment_matches(c, 'G', kQ_RI, 0, 0));
}

TEST(Normalization, ProductWithoutUncertainty) {
    NRec n;
    n.NR = "0.5";
    n.BR = "0.8";
    n.NT = "2";
    n.NP = "100";
    n.DNP = "5";
    PNRec pn;
    fill_blank_with_default(pn, n);
    EXPECT_TRUE(pn.has_NR);
    // With no DNR the product has no uncertainty: DNR stays empty and the generated sentence ends
    // with the bare number.
    EXPECT_TRUE(pn.DNR.empty());
    const Comm c = generated_comment('8', 'G', 2, &pn);
    EXPECT_EQ(c.ctext, "For absolute intensity per 100 decays, multiply by " + pn.NR + ".");
    // Kind '0' quotes NT instead, and NP and DNP are copied over unchanged.
    EXPECT_EQ(generated_comment('0', 'G', 2, &pn).ctext,
              "For absolute intensity per 100 decays, multiply by " + pn.NT + ".");
    EXPECT_EQ(pn.NP, "100");
    EXPECT_EQ(pn.DNP, "5");
    EXPECT_TRUE(pn.has_NP && pn.has_DNP);
}

TEST(Normalization, PresentProductionValuesStay) {
    NRec n;
    n.NR = "0.5";
    n.DNR = "1";
    n.NB = "0.25";
    n.BR = "0.8";
    PNRec pn;
    pn.NR = "7";
    pn.has_NR = true;
    fill_blank_with_default(pn, n);
    // A value already present in the production record is kept, and its uncertainty is not taken
    // from the N record either, so the sentence quotes 7 alone. NB, blank before the call, is
    // filled from the N record.
    EXPECT_EQ(pn.NR, "7");
    EXPECT_FALSE(pn.has_DNR);
    EXPECT_TRUE(pn.has_NB);
    EXPECT_EQ(generated_comment('8', 'G', 2, &pn).ctext, "For absolute intensity per 100 decays, multiply by 7.");
    // Kind '9' on a beta record quotes NB, with the record type named in the sentence.
    EXPECT_EQ(generated_comment('9', 'B', 2, &pn).ctext, "For intensity per |b 100 decays, multiply by " + pn.NB + ".");
}

TEST(GeneratedComments, KindsSymbolsAndTexts) {
    PNRec pn;
    pn.NR = "0.40";
    pn.DNR = "8";
    pn.NT = "1.2";
    pn.NB = "0.5";
    pn.DNB = "3";
    pn.has_NR = pn.has_DNR = pn.has_NT = pn.has_NB = pn.has_DNB = true;
    struct Case {
        char kind;
        char rtype;
        int decay_type;
        char want_rtype;
        Symbols symbols;
        const char* text;
    };
    // '*', '&' and '@' attach to EG, and the last two to RI as well, each with the kind as its
    // flag. '?' gives a placement sentence on gammas and a branching sentence, on ED, for B and A
    // records. '8' and '0' quote the RI and TI values; '0' has no uncertainty because none is set.
    // '9' lists four intensity quantities and names the record type in its text.
    const Case cases[] = {
        {'*', 'G', 0, 'G', {{kQ_EG, '*'}}, "Multiply placed."},
        {'&', 'G', 0, 'G', {{kQ_EG, '&'}, {kQ_RI, '&'}}, "Multiply placed, intensity undivided."},
        {'@', 'G', 0, 'G', {{kQ_EG, '@'}, {kQ_RI, '@'}}, "Multiply placed, intensity suitable divided."},
        {'?', 'G', 2, 'G', {{kQ_EG, '?'}}, "Placement of transition in this level scheme is uncertain."},
        {'?', 'B', 2, 'B', {{kQ_ED, '?'}}, "Existence of this branching is questionable"},
        {'?', 'A', 1, 'A', {{kQ_ED, '?'}}, "Existence of this branching is questionable"},
        {'8', 'G', 2, 'G', {{kQ_RI, 0}}, "For absolute intensity per 100 decays, multiply by 0.40 {I8}."},
        {'0', 'G', 2, 'G', {{kQ_TI, 0}}, "For absolute intensity per 100 decays, multiply by 1.2."},
        {'9',
         'E',
         3,
         'E',
         {{kQ_RI, 0}, {kQ_TI, 0}, {kQ_IB, 0}, {kQ_IE, 0}},
         "For intensity per |e 100 decays, multiply by 0.5 {I3}."},
        {'9',
         'A',
         1,
         'A',
         {{kQ_RI, 0}, {kQ_TI, 0}, {kQ_IB, 0}, {kQ_IE, 0}},
         "For intensity per |a 100 decays, multiply by 0.5 {I3}."},
        {'9',
         'D',
         4,
         'D',
         {{kQ_RI, 0}, {kQ_TI, 0}, {kQ_IB, 0}, {kQ_IE, 0}},
         "For intensity per dp 100 decays, multiply by 0.5 {I3}."},
        {'9',
         'G',
         0,
         'G',
         {{kQ_RI, 0}, {kQ_TI, 0}, {kQ_IB, 0}, {kQ_IE, 0}},
         "For intensity per |g 100 decays, multiply by 0.5 {I3}."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(1, k.kind) + k.rtype);
        // Each generated comment in the table has c 'C', psym ' ' and indx -1, and keeps the
        // requested record type.
        const Comm c = generated_comment(k.kind, k.rtype, k.decay_type, &pn);
        EXPECT_EQ(c.c, 'C');
        EXPECT_EQ(c.rtype, k.want_rtype);
        EXPECT_EQ(c.psym, ' ');
        EXPECT_EQ(c.indx, -1);
        EXPECT_EQ(symbols(c), k.symbols);
        EXPECT_EQ(c.ctext, k.text);
    }
}

TEST(GeneratedComments, AbsentValuesAreUnknown) {
    PNRec empty;
    for (char kind : {'8', '0', '9'}) {
        // A null pointer gives the same result as an empty record: each of the three kinds says
        // "Unknown.".
        EXPECT_EQ(generated_comment(kind, 'B', 2, &empty).ctext, "Unknown.") << kind;
        EXPECT_EQ(generated_comment(kind, 'B', 2, nullptr).ctext, "Unknown.") << kind;
    }
    PNRec blank;
    blank.has_NR = true;  // present but empty reads as absent
    EXPECT_EQ(generated_comment('8', 'G', 2, &blank).ctext, "Unknown.");
}

// --- Real records ----------------------------------------------------------

TEST(CommentFromCard, RealRecords) {
    // Lines quoted from the ENSDF distribution (mass chain 152).
    const Comm band =
        comment_from_card("152CE CL BAND(B)$|DJ=2 negative parity band                                     ", -1);
    EXPECT_EQ(symbols(band), (Symbols{{kQ_BAND, 'B'}}));
    EXPECT_EQ(band.ctext, "|DJ=2 negative parity band ");
    const Comm m =
        comment_from_card("152PR cG M(A)$I(K| x ray)/I|g(115|g)=1.4~{I3} (1990Ta07) restricts mult to M1 or", -1);
    EXPECT_EQ(symbols(m), (Symbols{{kQ_M, 'A'}}));
    // This card's text runs to column 80 with no trailing blanks, so the text ends at "or" without
    // the single kept blank the padded cards show.
    EXPECT_EQ(m.ctext, "I(K| x ray)/I|g(115|g)=1.4~{I3} (1990Ta07) restricts mult to M1 or");
    const Comm pc =
        comment_from_card("152LA cL %B-$Only |b{+-} decay mode is expected.                                ", -1);
    // "%B-" is read as one keyword, kQ_pcBm, with the sign as part of it.
    EXPECT_EQ(symbols(pc), (Symbols{{kQ_pcBm, 0}}));
}

}  // namespace
}  // namespace kestrova::ensdf
