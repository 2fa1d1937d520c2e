// The data-set reader: records, layouts, energies, placement, keynumbers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/quantities.hpp"
#include "test_support.hpp"

using namespace kestrova;
using namespace kestrova::ensdf;
using kestrova::test::card;
using kestrova::test::lines;

namespace {

// Keeps the sink beside the reader result so that the pointer stored in the options stays valid.
// Because the pair lives on the heap behind a unique_ptr, the sink's address does not change when
// the pair is returned.
struct Parsed {
    CollectingSink sink;
    std::unique_ptr<Ensdf> e;
};

// Reads the text as one data set and sends every message into the returned Parsed's own sink. The
// caller chooses quiet mode, and letter picks the data set of a packed file, as the packed test
// below does with 'B'.
std::unique_ptr<Parsed> parse(const std::string& text, bool quiet = false, char letter = ' ') {
    auto p = std::make_unique<Parsed>();
    EnsdfOptions o;
    o.quiet = quiet;
    // The sink must be the member of the heap object; a local sink would dangle once parse
    // returns.
    o.sink = &p->sink;
    p->e = read_ensdf(text, letter, o);
    return p;
}

// Builds an identification card: nucid at column 1, DSID at column 10, DSREF at column 40. Each
// pair given to card is a column number and the text placed there.
std::string id(const std::string& dsid, const std::string& dsref = "") {
    return card({{1, " 60NI"}, {10, dsid}, {40, dsref}});
}
// Builds a level card with 'L' in column 8, energy at 10, spin-parity at 22 and a one-character
// flag at 77.
std::string level(const std::string& e, const std::string& j = "", char flag = ' ') {
    return card({{1, " 60NI"}, {8, "L"}, {10, e}, {22, j}, {77, std::string(1, flag)}});
}
std::string gamma(const std::string& e) { return card({{1, " 60NI"}, {8, "G"}, {10, e}}); }

// Copies only the first nLevel energies, because levels() also holds a trailing sentinel entry.
std::vector<float> energies(const Ensdf& e) {
    std::vector<float> out;
    for (int i = 0; i < e.nLevel(); ++i) out.push_back(e.levels()[static_cast<std::size_t>(i)].energy);
    return out;
}

}  // namespace

// Maps each DSID to the number decay_type_of must return. For example, "ADOPTED LEVELS, GAMMAS"
// gives 0, while a bare "DECAY" with no parent or mode falls to 4.
TEST(EnsdfReader, DecayTypeFromDsid) {
    const struct {
        const char* dsid;
        int type;
    } cases[] = {
        {"60CO B- DECAY (5.271 Y)", 2},
        {"22NA B+ DECAY", 3},
        {"60CU EC DECAY", 3},
        {"241AM A DECAY", 1},
        {"60CO IT DECAY", 4},
        {"61V B-N DECAY", 4},
        {"252CF SF DECAY", 4},
        {"ADOPTED LEVELS, GAMMAS", 0},
        {"28P B+P DECAY", 3},
        {"29NE B-2N DECAY", 4},
        {"35CA ECP DECAY (25.7 MS)", 3},
        {"76GE 2B- DECAY", 4},
        {"DECAY", 4},
    };
    // Streaming the DSID names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(decay_type_of(c.dsid), c.type) << c.dsid;
}

TEST(EnsdfReader, DecayLayoutFollowsDecayType) {
    // One decay card with text in many columns, read below under two data-set types to show that
    // the column layout depends on the decay type.
    const std::string rec = card({{1, " 60NI"},
                                  {8, "B"},
                                  {9, "N"},
                                  {10, "100"},
                                  {22, "45"},
                                  {30, "3"},
                                  {32, "EIX"},
                                  {40, "1.2 MS"},
                                  {56, "2"},
                                  {78, "C"}});
    // Under "IT DECAY" (type 4), columns 32, 40 and 56 become EI, T and L. Column 9 becomes the
    // particle, column 78 becomes the coincidence mark, and LOGFT stays empty.
    auto it = parse(lines({id("60CO IT DECAY"), level("0.0"), rec}));
    ASSERT_EQ(it->e->nDecay(), 1);
    const Decay& d = it->e->decays()[0];
    EXPECT_EQ(d.EI, "EIX");
    EXPECT_EQ(d.T, "1.2 MS");
    EXPECT_EQ(d.L, "2");
    EXPECT_EQ(d.particle, 'N');
    EXPECT_EQ(d.coin, 'C');
    EXPECT_EQ(d.LOGFT, "");

    // Under an adopted data set (type 0), columns 10, 22 and 30 become E, IB and DIB, and EI is
    // left empty. The record attaches to level 0, the only level before it.
    auto adopted = parse(lines({id("ADOPTED LEVELS"), level("0.0"), rec}));
    const Decay& a = adopted->e->decays()[0];
    EXPECT_EQ(a.E, "100");
    EXPECT_EQ(a.IB, "45");
    EXPECT_EQ(a.DIB, "3");
    EXPECT_EQ(a.EI, "");
    EXPECT_EQ(a.LOGFT, "");
    EXPECT_EQ(a.level, 0);
}

// Only a level whose energy reads 0.0 gets ms 'G'. A data set whose lowest level is at 10.0 keeps
// a blank ms.
TEST(EnsdfReader, GroundLevelGetsMsG) {
    auto p = parse(lines({id("ADOPTED LEVELS"), level("0.0", "0+"), level("1332.5", "2+")}));
    ASSERT_EQ(p->e->nLevel(), 2);
    EXPECT_EQ(p->e->levels()[0].ms, 'G');
    EXPECT_EQ(p->e->levels()[1].ms, ' ');
    auto q = parse(lines({id("ADOPTED LEVELS"), level("10.0")}));
    EXPECT_EQ(q->e->levels()[0].ms, ' ');
}

TEST(EnsdfReader, LevelEnergiesWithLetterOffsets) {
    // Each case lists level energies, the floats expected after reading, and whether a message is
    // expected. After a numeric level, an offset energy sits 0.5 above the previous level: "X"
    // after 100 becomes 100.5, and "X+50" then becomes 150.5. Parentheses are stripped, so "(300)"
    // gives 300.
    const struct {
        std::vector<std::string> e;
        std::vector<float> expected;
        bool message;
    } cases[] = {
        {{"0", "100", "X", "X+50"}, {0, 100, 100.5f, 150.5f}, false},
        {{"0", "100", "50+X"}, {0, 100, 100.5f}, false},
        {{"X", "X+20", "Y+5", "(300)"}, {0, 20, 20.5f, 300}, false},
        {{"0", "1200+50+X"}, {0, 120050 - 120050 + 0.5f}, true},
        {{"0", "1.2E3"}, {0, 1200}, false},
        {{"0", "ABC"}, {0, 0.5f}, false},
        {{"0", "1.2E+3", "SP+8.70E+3"}, {0, 1200, 8700.0f + 1200 - 8700 + 0.5f}, false},  // exponent signs
    };
    for (const auto& c : cases) {
        // Each case is its own data set, so offset state from an earlier case cannot carry over.
        std::string text = id("60NI(P,G)") + "\n";
        for (const auto& e : c.e) text += level(e) + "\n";
        auto p = parse(text);
        const auto got = energies(*p->e);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.e[i];
        // Only the malformed "1200+50+X" case expects a message; it still yields 0.5 above level
        // 0. "ABC" also becomes 0.5 but raises no message.
        EXPECT_EQ(!p->sink.items.empty(), c.message) << c.e.back();
        if (c.message) {
            EXPECT_EQ(p->sink.items[0].caption, "Kestrova");
            EXPECT_EQ(p->sink.items[0].text, "Error in energy field of level record\r\n\"1200+50+X\"");
            EXPECT_EQ(p->sink.items[0].line, 3);
            // Reading the same text again in quiet mode must leave the sink empty.
            auto quiet = parse(text, true);
            EXPECT_TRUE(quiet->sink.items.empty());
        }
    }
}

TEST(EnsdfReader, SeparationEnergyOffsetsStartFromTheQRecord) {
    // In this Q card, column 22 holds SN = 5943.1 and column 32 holds SP = 7300. So "SN+0.0223"
    // must land at 5943.1223 and "SP+10" at 7310.
    const std::string q = card({{1, " 60NI"}, {8, "Q"}, {10, "-1800"}, {22, "5943.1"}, {32, "7300"}});
    auto own = parse(lines({id("60NI(N,G) E=RES"), q, level("0"), level("SN+0.0223"), level("SP+10")}));
    EXPECT_NEAR(own->e->levels()[1].energy, 5943.1223, 0.01);
    EXPECT_NEAR(own->e->levels()[2].energy, 7310, 0.01);

    // Without a Q record the old rule holds: the offset is placed 0.5 above
    // the previous level.
    auto none = parse(lines({id("60NI(N,G) E=RES"), level("0"), level("100"), level("SN+0.0223")}));
    EXPECT_NEAR(none->e->levels()[2].energy, 100.5, 0.01);

    // Known from outside (the adopted data set of the file).
    EnsdfOptions o;
    // A separation energy supplied through the options stands in for the missing Q card: "SN+1"
    // gives 5000 + 1 = 5001.
    o.separation.sn = 5000.0f;
    const auto ext = read_ensdf(lines({id("60NI(N,G) E=RES"), level("0"), level("SN+1")}), ' ', o);
    EXPECT_NEAR(ext->levels()[1].energy, 5001, 0.01);
}

TEST(EnsdfReader, SeparationEnergiesFromTheAdoptedDataSetOfTheFile) {
    // Two data sets separated by a blank line. Reading the second through the index takes SN =
    // 7820.0 from the first (adopted) set's Q card, so "SN+2.5" gives 7822.5.
    const std::string text =
        lines({id("ADOPTED LEVELS"), card({{1, " 60NI"}, {8, "Q"}, {22, "7820.0"}, {32, "9532"}}), level("0"), ""}) +
        lines({id("59NI(N,G) E=RES"), level("0"), level("SN+2.5"), ""});
    const auto index = scan_datasets(text);
    ASSERT_EQ(index.size(), 2u);
    auto e = parse_dataset(text, index, 1, true, nullptr);
    ASSERT_EQ(e->nLevel(), 2);
    EXPECT_NEAR(e->levels()[1].energy, 7822.5, 0.01);
}

TEST(EnsdfReader, GammaPlacement) {
    // Every case emits one gamma from the last of four levels and gives the expected final level
    // index, or -1 when the gamma is unplaced. For "104", 1100 - 104 = 996 lies 4.5 from 1000.5,
    // which is too far to place. "1100.0" lands on level 0, and "(100.0)" is read without its
    // parentheses.
    const struct {
        std::vector<std::string> levels;
        std::string gamma;
        int final;
    } cases[] = {
        {{"0", "1000.0", "1001.6", "1100.0"}, "98.6", 2},  // nearer by truncated difference
        {{"0", "1000.5", "1001.0", "1100.0"}, "99.0", 1},  // a tie chooses the lower level
        {{"0", "1000.5", "1001.0", "1100.0"}, "104", -1},  // nearest level 4.5 keV away
        {{"0", "1000.5", "1001.0", "1100.0"}, "1100.0", 0}, {{"0", "1000.5", "1001.0", "1100.0"}, "(100.0)", 1},
        {{"0", "1000.5", "1001.0", "1100.0"}, "X", -1},  // no number: not placed
        {{"0", "1000.5", "1001.0", "1100.0"}, "", -1},
    };
    for (const auto& c : cases) {
        std::string text = id("60NI(P,G)") + "\n";
        for (const auto& e : c.levels) text += level(e) + "\n";
        text += gamma(c.gamma) + "\n";
        auto p = parse(text);
        ASSERT_EQ(p->e->nGamma(), 1);
        // The gamma card follows the fourth level card, so its initial level is index 3.
        EXPECT_EQ(p->e->gammas()[0].initial, 3);
        EXPECT_EQ(p->e->gammas()[0].final, c.final) << c.gamma;
    }
}

TEST(EnsdfReader, GammasBeforeTheFirstLevelOrFromLevelZeroStayUnplaced) {
    // The first gamma comes before any level and is attached to level 0 but left unplaced. The
    // gamma of 0 keV from level 0 also stays unplaced. Only the 100 keV gamma from level 100
    // reaches level 0.
    auto p = parse(lines({id("60NI(P,G)"), gamma("100"), level("0"), gamma("0"), level("100"), gamma("100")}));
    ASSERT_EQ(p->e->nGamma(), 3);
    EXPECT_EQ(p->e->gammas()[0].initial, 0);
    EXPECT_EQ(p->e->gammas()[0].final, -1);
    EXPECT_EQ(p->e->gammas()[1].final, -1);
    EXPECT_EQ(p->e->gammas()[2].final, 0);
}

TEST(EnsdfReader, FinalLevelItemPlacesByText) {
    // Continuation cards (column 6 '2') whose FL= item names the final level by its energy text. A
    // trailing '$' closes the item.
    const std::string fl = card({{1, " 60NI"}, {6, "2"}, {8, "G"}, {10, "FL=1000.5"}});
    const std::string fl_x = card({{1, " 60NI"}, {6, "2"}, {8, "G"}, {10, "FL=1001.0$"}});
    // FL= overrides the energy rule: 1100 - 250 = 850 is near no level, yet the gamma goes to
    // level 1. The gamma with energy "X" still goes to level 2.
    auto p = parse(lines({id("60NI(P,G)"), level("0"), level("1000.5"), level("1001.0"), level("1100.0"), gamma("250"),
                          fl, gamma("X"), fl_x}));
    ASSERT_EQ(p->e->nGamma(), 2);
    EXPECT_EQ(p->e->gammas()[0].final, 1);
    EXPECT_EQ(p->e->gammas()[1].final, 2);
}

TEST(EnsdfReader, GammaOrderAndFirstFeeding) {
    auto p = parse(lines({id("60NI(P,G)"), level("0"), level("100"), gamma("100"), level("300"), gamma("200"),
                          gamma("300"), gamma("77"), level("400"), gamma("300")}));
    const Ensdf& e = *p->e;
    ASSERT_EQ(e.nGamma(), 5);
    // Finals: g0 -> 0, g1 -> 1, g2 -> 0, g3 unplaced, g4 -> 1.
    EXPECT_EQ(e.gamma_order(), (std::vector<int>{3, 0, 2, 1, 4}));
    std::vector<int> ff;
    for (const auto& l : e.levels()) ff.push_back(l.first_feeding);
    // first_feeding is the position in gamma_order of the first gamma ending on the level. Level 0
    // starts at position 1 and level 1 at position 3. Levels 2 and 3 receive nothing and hold
    // nGamma, which is 5.
    EXPECT_EQ(ff, (std::vector<int>{1, 3, 5, 5, 4}));  // the sentinel holds nGamma - 1
    // The sentinel's first_gamma equals nGamma, so the gammas of level i span [first_gamma of i,
    // first_gamma of i+1).
    EXPECT_EQ(e.levels()[4].first_gamma, 5);
}

TEST(EnsdfReader, CrossReferencesAreOrderedAndExpanded) {
    auto xrec = [](char letter, const std::string& dsid) {
        return card({{1, " 60NI"}, {8, "X"}, {9, std::string(1, letter)}, {10, dsid}});
    };
    const std::string plus = card({{1, " 60NI"}, {6, "2"}, {8, "L"}, {10, "XREF=+"}});
    const std::string minus = card({{1, " 60NI"}, {6, "2"}, {8, "L"}, {10, "XREF=-(B)"}});
    const std::string gplus = card({{1, " 60NI"}, {6, "2"}, {8, "G"}, {10, "XREF=+"}});
    const std::string gminus = card({{1, " 60NI"}, {6, "2"}, {8, "G"}, {10, "XREF=-(B)"}});
    auto p = parse(
        lines({id("ADOPTED LEVELS"), xrec('C', "C DATA"), xrec('1', "ONE"), xrec('A', "A DATA"), xrec('B', "B DATA"),
               level("0"), plus, level("100"), minus, gamma("100"), gplus, gamma("100"), gminus}));
    const Ensdf& e = *p->e;
    std::string letters;
    for (const auto& x : e.xrefs()) letters += x.letter;
    EXPECT_EQ(letters, "ABC1");  // a digit counts 42 above its code
    EXPECT_EQ(e.levels()[0].xref, "ABC1");
    EXPECT_EQ(e.levels()[1].xref, "AC1");
    EXPECT_EQ(e.gammas()[0].xref, "ABC1");
    EXPECT_EQ(e.gammas()[1].xref, "-(B)");
}

TEST(EnsdfReader, NormalizationAndParentRecords) {
    const std::string n1 = card({{1, " 60NI"}, {8, "N"}, {10, "2.0"}});
    // The second N card replaces the first, as the NR check shows. Its column 32 value of 0.8
    // combines with NR: 0.5 × 0.8 = 0.40, the multiplier in the generated comment.
    const std::string n2 = card({{1, " 60NI"}, {8, "N"}, {10, "0.5"}, {20, "1"}, {32, "0.8"}});
    const std::string p =
        card({{1, " 60CO"}, {8, "P"}, {10, "0.0"}, {22, "5+"}, {40, "5.27 Y"}, {65, "2823.07"}, {75, "21"}});
    // The parent card is repeated five times, but only four are kept, and a single message is
    // issued.
    auto r = parse(lines({id("60CO B- DECAY"), n1, n2, p, p, p, p, p, level("0")}));
    const Ensdf& e = *r->e;
    ASSERT_NE(e.nrec(), nullptr);
    EXPECT_EQ(e.nrec()->NR, "0.5");
    EXPECT_EQ(e.nPRec(), 4);
    ASSERT_EQ(r->sink.items.size(), 1u);
    EXPECT_EQ(r->sink.items[0].caption, "Ensdf::AddPRec()");
    EXPECT_EQ(r->sink.items[0].text, "ERROR: nPRec>1 or pptr=0");
    // The nucid text is normalised to " 60Co", and A = 60 and Z = 27 are derived from it.
    EXPECT_EQ(e.parents()[0].nucid, " 60Co");
    EXPECT_EQ(e.parents()[0].A, 60);
    EXPECT_EQ(e.parents()[0].Z, 27);
    ASSERT_NE(e.nr_comment(), nullptr);
    EXPECT_EQ(e.nr_comment()->ctext, "For absolute intensity per 100 decays, multiply by 0.40 {I8}.");
    // Without NT the one sentence covers both intensities.
    EXPECT_EQ(e.nr_comment()->isym, (std::vector<int>{kQ_RI, kQ_TI}));
}

TEST(EnsdfReader, ContinuationWithOneInColumnSixIsNotAPrimaryRecord) {
    // The continuation card has '1' in column 6 and '$' in column 10, so it must not replace the Q
    // card's SN and QM.
    const std::string q = card({{1, "150LA"}, {8, "Q"}, {10, "-5630"}, {22, "5170"}, {32, "11430"}});
    const std::string q1 = card({{1, "150LA"}, {6, "1"}, {8, "Q"}, {10, "$S2N=9820 SY$"}});
    auto p =
        parse(lines({card({{1, "150LA"}, {10, "ADOPTED LEVELS"}}), q, q1, card({{1, "150LA"}, {8, "L"}, {10, "0"}})}));
    ASSERT_NE(p->e->qrec(), nullptr);
    EXPECT_EQ(p->e->qrec()->SN, "5170");
    EXPECT_EQ(p->e->qrec()->QM, "-5630");
}

TEST(EnsdfReader, DecayEnergyFromTheParentQValue) {
    // Builds a parent card whose column 65 holds the Q value and column 10 holds the parent level
    // energy.
    auto parent = [](const std::string& e, const std::string& qp) {
        return card({{1, " 24NA"}, {8, "P"}, {10, e}, {22, "1+"}, {40, "20.18 MS"}, {65, qp}, {75, "8"}});
    };
    auto lev = [](const std::string& e) { return card({{1, " 24MG"}, {8, "L"}, {10, e}, {20, "3"}}); };
    const std::string beta = card({{1, " 24MG"}, {8, "B"}, {22, "50"}});
    const std::string alpha = card({{1, " 24MG"}, {8, "A"}, {22, "50"}});
    // Each case gives the parent energy, the level energy, the branch card and the decay energy
    // the reader should fill in. For example, 5515.5 + 472.2 - 1368.7 = 4619.0, and with a
    // ground-state parent 5515.5 - 1368.7 = 4146.8. A 6000 level gives a negative result, so E
    // stays empty.
    const struct {
        std::string parent_e, level_e, record;
        std::string E;
    } cases[] = {
        {"472.2", "1368.7", beta, "4619.0"},                                  // QP + E(parent) - E(level)
        {"0.0", "1368.7", beta, "4146.8"},   {"472.2", "X+10", beta, ""},     // an offset: no energy
        {"472.2+X", "1368.7", beta, ""},     {"472.2", "1368.7", alpha, ""},  // only beta and EC branches
        {"0.0", "6000", beta, ""},                                            // not positive
    };
    for (const auto& c : cases) {
        auto p = parse(lines({card({{1, " 24MG"}, {10, "24NA B- DECAY (20.18 MS)"}}), parent(c.parent_e, "5515.5"),
                              lev(c.level_e), c.record}));
        ASSERT_EQ(p->e->nDecay(), 1);
        EXPECT_EQ(p->e->decays()[0].E, c.E) << c.parent_e << " " << c.level_e;
        // computed_energy is set exactly when the reader supplied an energy.
        EXPECT_EQ(p->e->decays()[0].computed_energy, !c.E.empty());
    }
}

TEST(EnsdfReader, QuestionableRecordsGetFlagsAndOneComment) {
    // A '?' in column 80 marks the gamma or the branch as questionable.
    const std::string qg = card({{1, " 60NI"}, {8, "G"}, {10, "100"}, {80, "?"}});
    const std::string qb = card({{1, " 60NI"}, {8, "B"}, {22, "5"}, {80, "?"}});
    // Two questionable gammas and two questionable branches must produce only one generated
    // comment of each kind.
    auto p = parse(lines({id("60CO B- DECAY"), level("0"), level("100"), qg, qg, qb, qb}));
    const Ensdf& e = *p->e;
    ASSERT_NE(e.questionable_gamma_comment(), nullptr);
    ASSERT_NE(e.questionable_decay_comment(), nullptr);
    int generated = 0;
    for (const auto& c : e.comments())
        if (c->ctext == "Placement of transition in this level scheme is uncertain." ||
            c->ctext == "Existence of this branching is questionable")
            ++generated;
    EXPECT_EQ(generated, 2);
    EXPECT_EQ(e.questionable_decay_comment()->rtype, 'B');
    // The gamma's first flag entry comes from blank column 77 and has an empty value. The '?' is
    // the second entry.
    ASSERT_EQ(e.gammas()[0].sf.size(), 2u);
    EXPECT_EQ(e.gammas()[0].sf[0].isym, quantity_FLAG());
    EXPECT_EQ(e.gammas()[0].sf[0].value, "");
    EXPECT_EQ(e.gammas()[0].sf[1].value, "?");
    EXPECT_EQ(e.decays()[0].sf[1].value, "?");
}

TEST(EnsdfReader, FlagItemsCreateFlagCommentsOnce) {
    const std::string f1 = card({{1, " 60NI"}, {6, "2"}, {8, "G"}, {10, "FLAG=*"}});
    const std::string f2 = card({{1, " 60NI"}, {6, "2"}, {8, "G"}, {10, "FLAG=&$"}});
    // The '*' item appears twice but must create its comment once. The '&' item ends with '$' and
    // still counts.
    auto p = parse(lines({id("60NI(P,G)"), level("0"), level("100"), gamma("100"), f1, gamma("100"), f1, f2}));
    const Ensdf& e = *p->e;
    ASSERT_NE(e.flag_comment('*'), nullptr);
    ASSERT_NE(e.flag_comment('&'), nullptr);
    EXPECT_EQ(e.flag_comment('@'), nullptr);
    EXPECT_EQ(e.flag_comment('*')->ctext, "Multiply placed.");
    // Bands are grouped in the comment list, which is why the count includes band 0.
    EXPECT_EQ(e.nComm(), 3);                 // band 0 and the two flag comments
    EXPECT_EQ(e.gammas()[1].sf.size(), 3u);  // column 77 FLAG, then the two items
}

TEST(EnsdfReader, CommentsAttachAndBandsAssign) {
    // A lowercase 'c' in column 7 is also read as a comment.
    const std::string band_a = card({{1, " 60NI"}, {7, "C"}, {8, "L"}, {10, "BAND(A)$Ground-state band"}});
    const std::string band_b = card({{1, " 60NI"}, {7, "c"}, {8, "L"}, {10, "BAND(B)$Side band"}});
    const std::string general = card({{1, " 60NI"}, {7, "C"}, {10, "General remark"}});
    const std::string lcom = card({{1, " 60NI"}, {7, "C"}, {8, "L"}, {10, "About this level"}});
    const std::string doc = card({{1, " 60NI"}, {7, "D"}, {8, "L"}, {10, "documentation 1999AB01"}});
    // Level flags 'A' and 'B' pick bands 1 and 2. 'Z' names no band, so that level falls back to
    // band 0.
    auto p = parse(lines({id("ADOPTED LEVELS"), general, band_a, band_b, level("0", "0+", 'A'), lcom, doc,
                          level("100", "2+", 'B'), level("200", "", 'Z')}));
    const Ensdf& e = *p->e;
    ASSERT_EQ(e.nBand(), 3);
    // Band 0 carries the DSID as its text.
    EXPECT_EQ(e.bands()[0]->ctext, "ADOPTED LEVELS");
    EXPECT_EQ(e.bands()[1]->ctext, "Ground-state band \n");
    EXPECT_EQ(e.bands()[2]->ib, 2);
    EXPECT_EQ(e.levels()[0].band, 1);
    EXPECT_EQ(e.levels()[1].band, 2);
    EXPECT_EQ(e.levels()[2].band, 0);
    ASSERT_EQ(e.nComm(), 5);  // band 0, general, two bands, the level comment; no documentation
    // A general comment before any level has indx -1. The comment after level 0 has indx 0.
    EXPECT_EQ(e.comments()[1]->indx, -1);
    EXPECT_EQ(e.comments()[4]->indx, 0);
    EXPECT_EQ(e.nsr_keys(), std::vector<std::string>{"1999Ab01"});  // documentation is scanned, then dropped
}

TEST(EnsdfReader, HistoryRecordsTakeTheIdentificationDefaults) {
    // Columns 65 and 75 of the identification card supply defaults for the history entry.
    const std::string idrec = card({{1, " 60NI"}, {10, "ADOPTED LEVELS"}, {65, "NDS 114"}, {75, "201307"}});
    const std::string h = card({{1, " 60NI"}, {8, "H"}, {10, "TYP=FUL$AUT=E. BROWNE$CIT=NDS 114$"}});
    // TYP=FUL gives type 0, and the publication is taken from CIT. Without an H card, a default
    // entry of type 6 is still added.
    auto with = parse(lines({idrec, h, level("0")}));
    ASSERT_EQ(with->e->nHRec(), 1);
    EXPECT_EQ(with->e->history()[0].type, 0);
    EXPECT_EQ(with->e->history()[0].pub, "NDS 114");
    EXPECT_EQ(with->e->history()[0].date, "13/07/20");
    auto without = parse(lines({idrec, level("0")}));
    ASSERT_EQ(without->e->nHRec(), 1);
    EXPECT_EQ(without->e->history()[0].type, 6);
}

TEST(EnsdfReader, PackedLayoutUsesLevelIdentifiers) {
    auto pcard = [](const std::string& q_ms_flag, const std::string& ident, char rtype, const std::string& e) {
        // Packed cards carry the questionable mark, ms and flag in columns 1-3, and a
        // two-character level identifier in columns 4-5.
        return card({{1, q_ms_flag}, {4, ident}, {8, std::string(1, rtype)}, {10, e}});
    };
    const std::string text =
        lines({card({{1, " 60NI"}, {9, "A"}, {10, "ADOPTED LEVELS"}}),
               card({{1, " 60NI"}, {9, "B"}, {10, "60CO B- DECAY"}}), pcard("  A", " 1", 'L', "0.0"),
               pcard(" MB", "1a", 'L', "1332.5"), pcard("?", " 1", 'G', "1332.5"), pcard("", "", 'G', "50"), ""});
    const auto index = scan_datasets(text);
    ASSERT_EQ(index.size(), 2u);
    // Both packed data sets share one offset; they are told apart only by their letter.
    EXPECT_EQ(index[0].offset, index[1].offset);
    EXPECT_EQ(index[1].letter, 'B');
    // Letter 'B' selects the decay data set.
    auto p = parse(text, false, 'B');
    const Ensdf& e = *p->e;
    EXPECT_TRUE(e.packed());
    EXPECT_EQ(e.dsid(), "60CO B- DECAY");
    EXPECT_EQ(e.decay_type(), 2);
    ASSERT_EQ(e.nLevel(), 2);
    EXPECT_EQ(e.levels()[0].flag, 'A');
    // " MB" gives ms 'M' and flag 'B'. On the gamma, the '?' in column 1 becomes q 'Q'.
    EXPECT_EQ(e.levels()[1].ms, 'M');
    EXPECT_EQ(e.levels()[1].flag, 'B');
    ASSERT_EQ(e.nGamma(), 2);
    EXPECT_EQ(e.gammas()[0].final, 0);
    EXPECT_EQ(e.gammas()[0].q, 'Q');
    // Identifier " 1" and a blank identifier both give key 0 (see the key table below), so both
    // gammas end on level 0.
    EXPECT_EQ(e.gammas()[1].final, 0);  // blank identifier: level 0
}

TEST(EnsdfReader, PackedLevelKeys) {
    // Each case maps a two-character packed identifier to the key packed_level_key must return;
    // the cases cover blank, digit, upper-case and lower-case pairs.
    const struct {
        char c1, c2;
        int key;
    } cases[] = {
        {' ', ' ', 0},  {'A', ' ', 0},   {' ', '1', 0},   {' ', '5', 4},   {'1', '2', 11},   {'9', '9', 98},
        {' ', 'A', 99}, {' ', 'a', 125}, {'0', 'A', 151}, {'A', 'A', 671}, {'z', 'z', 3374},
    };
    for (const auto& c : cases) EXPECT_EQ(packed_level_key(c.c1, c.c2), c.key) << c.c1 << c.c2;
}

TEST(EnsdfReader, FirstLineThatIsNoIdentificationRecord) {
    // The first card is a level card rather than an identification card.
    auto p = parse(lines({level("0"), level("100")}));
    ASSERT_EQ(p->sink.items.size(), 1u);
    EXPECT_EQ(p->sink.items[0].caption, "Kestrova error in Ensdf:Ensdf()");
    // The message must begin with this prefix; the rest of the text is not checked.
    EXPECT_EQ(p->sink.items[0].text.rfind("Ensdf: File position incorrect\r\n\"", 0), 0u);
    EXPECT_EQ(p->sink.items[0].line, 1);
    EXPECT_FALSE(p->e->read_status().ok());
}

TEST(EnsdfReader, EndsAtTheFirstBlankLine) {
    const std::string eighty(80, ' ');
    // An empty line, 80 spaces and three spaces all end the data set, so the later "OTHER" set's
    // level is not read.
    for (const std::string& end : {std::string(), eighty, std::string("   ")}) {
        auto p =
            parse(id("60NI(P,G)") + "\n" + level("0") + "\n" + end + "\n" + id("OTHER") + "\n" + level("5") + "\n");
        EXPECT_EQ(p->e->nLevel(), 1);
        EXPECT_TRUE(p->e->read_status().ok());
    }
    // An identification record directly followed by the end of the data set
    // does not swallow the next data set.
    auto p = parse(id("60NI(P,G)") + "\n\n" + id("OTHER") + "\n" + level("5") + "\n");
    EXPECT_EQ(p->e->nLevel(), 0);
    // Even a data set with no levels keeps the sentinel entry.
    EXPECT_EQ(p->e->levels().size(), 1u);  // the sentinel
}

TEST(EnsdfReader, UnusualBytesAndLineEnds) {
    const std::string l = level("100", "2+");
    // Each case gives odd input and the number of levels it must yield. A bare CR ends a line like
    // LF does. Short cards are read at their columns. In the "overlong" case only level "0" is
    // present, and it is still read despite the trailing bytes. In the "tabs" case, the tab shifts
    // the 'L' out of column 8, so only the second level counts.
    const struct {
        std::string name, text;
        int levels;
    } cases[] = {
        {"empty", "", 0},
        {"crlf", id("60NI(P,G)") + "\r\n" + level("0") + "\r\n" + l + "\r\n", 2},
        {"bare cr", id("60NI(P,G)") + "\r" + level("0") + "\r" + l + "\r", 2},
        {"no final newline", id("60NI(P,G)") + "\n" + level("0") + "\n" + l, 2},
        {"short lines", " 60NI    60NI(P,G)\n 60NI  L 0\n 60NI  L 100\n", 2},
        {"overlong", id("60NI(P,G)") + std::string(500, 'x') + "\n" + level("0") + std::string(300, '\xe2') + "\n", 1},
        {"tabs", id("60NI(P,G)") + "\n 60NI\tL 0\n" + l + "\n", 1},
        {"nul bytes", id("60NI(P,G)") + "\n" + std::string(" 60NI  L 1\0\0\0", 14) + "\n", 1},
    };
    for (const auto& c : cases) {
        auto p = parse(c.text);
        EXPECT_EQ(p->e->nLevel(), c.levels) << c.name;
    }
}

TEST(NsrKeys, FoundInTextsOfBothForms) {
    // Keys are listed newest year first. Letters are normalised: the first is upper case, the
    // second lower case, and any extra letters upper case. Parentheses, brackets, commas and
    // periods delimit a key, while a key joined to other characters is rejected. Spellings that
    // differ only in case are merged.
    const struct {
        std::string text;
        std::vector<std::string> keys;
    } cases[] = {
        {"From 1998AB12 and 2012Wa38.", {"2012Wa38", "1998Ab12"}},
        {"1971De34 at the start", {"1971De34"}},
        {"at the very end 2005GA01", {"2005Ga01"}},
        {"old form (89AB12)", {"89Ab12"}},
        {"2001AA01(x) 2002BB02) 2003CC03, 2004DD04. 2005EE05[ 2006FF06] 2007GG07",
         {"2007Gg07", "2006Ff06", "2005Ee05", "2004Dd04", "2003Cc03", "2002Bb02", "2001Aa01"}},
        {"(2001AA01)[2002BB02],2003CC03.", {"2003Cc03", "2002Bb02", "2001Aa01"}},
        {"not keys: 2001AA0x, 2001A101, x2001AA01, 2001AA01x, 20A01", {}},
        {"letters: 2006MUZX and 1998voaa", {"2006MuZX", "1998VoAA"}},
        {"same key twice 1998AB12 1998Ab12", {"1998Ab12"}},
    };
    for (const auto& c : cases) {
        auto p = parse(lines({id("ADOPTED LEVELS"), card({{1, " 60NI"}, {7, "C"}, {10, c.text}})}));
        EXPECT_EQ(p->e->nsr_keys(), c.keys) << c.text;
    }
}

TEST(NsrKeys, KeyCutByTheEndOfTheCard) {
    // A key starting at column 75 would need columns 75-82 and is cut at column 80, so it is
    // rejected. Starting at column 73 it ends exactly at column 80.
    auto p = parse(lines({id("ADOPTED LEVELS"), card({{1, " 60NI"}, {7, "C"}, {75, "2005GA01"}})}));
    EXPECT_TRUE(p->e->nsr_keys().empty());
    auto q = parse(lines({id("ADOPTED LEVELS"), card({{1, " 60NI"}, {7, "C"}, {73, "2005GA01"}})}));
    EXPECT_EQ(q->e->nsr_keys(), std::vector<std::string>{"2005Ga01"});
}

TEST(NsrKeys, DsrefListsAreStarredAndComeFirst) {
    // Keys from the DSID card's DSREF field get a '*' and come before keys from comments, in the
    // order written. Commas and spaces both separate them. The truncated "1964ST2" is not a valid
    // key and is dropped.
    const struct {
        std::string dsref;
        std::vector<std::string> keys;
    } cases[] = {
        {"89AB12,90CD34", {"89Ab12*", "90Cd34*", "1999Zz01"}},
        {"2005GA01,2003SM12", {"2005Ga01*", "2003Sm12*", "1999Zz01"}},
        {"2005GA01, 89AB12 2012WA38", {"2005Ga01*", "89Ab12*", "2012Wa38*", "1999Zz01"}},
        {"1951BO45,1958HU18,1964ST2", {"1951Bo45*", "1958Hu18*", "1999Zz01"}},  // the cut key is dropped
    };
    for (const auto& c : cases) {
        auto p = parse(lines({id("ADOPTED LEVELS", c.dsref), card({{1, " 60NI"}, {7, "C"}, {10, "see 1999ZZ01"}})}));
        EXPECT_EQ(p->e->nsr_keys(), c.keys) << c.dsref;
        for (const auto& k : p->e->nsr_keys()) {
            const std::string body = k.back() == '*' ? k.substr(0, k.size() - 1) : k;
            // Every listed key, with its star removed, must pass the public key check.
            EXPECT_TRUE(Ensdf::is_nsr_key(body)) << k;
        }
    }
}

TEST(NsrKeys, OrderNewestYearFirstThenText) {
    // Keys are also gathered from the reference card and from column 56 of the Q card. 98AB12 and
    // 1998AB12 appear only once, as "98Ab12". Two-digit years sort as 19yy, so 05ZZ01 counts as
    // 1905 and sorts last.
    auto p = parse(lines({id("ADOPTED LEVELS", "2001XY01"),
                          card({{1, " 60NI"}, {7, "C"}, {10, "98AB12 2005CD01 1998AA01 05ZZ01 2005AB01 1998AB12"}}),
                          card({{1, " 60NI"}, {8, "R"}, {10, "2010QQ01 Phys. Rev. C"}}),
                          card({{1, " 60NI"}, {8, "Q"}, {56, "2021WA16"}})}));
    // Two-digit years count as 19yy; 1998AB12 is the same key as 98AB12.
    EXPECT_EQ(p->e->nsr_keys(), (std::vector<std::string>{"2001Xy01*", "2021Wa16", "2010Qq01", "2005Ab01", "2005Cd01",
                                                          "1998Aa01", "98Ab12", "05Zz01"}));
}
