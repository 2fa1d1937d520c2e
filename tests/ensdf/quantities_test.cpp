/*
 * Checks the table of quantity slots and the three ways of finding a slot. Slots 0 through kQ_CLrT
 * each have a keyword, a name and a label. The slots after them up to kFirstKeywordless have none
 * of the three. The slots from kFirstKeywordless on have a name and a label but no keyword.
 * quantity_lookup reads a whole keyword at the start of record text in either letter case, while
 * quantity_by_name matches a name exactly. A slot out of range gives empty strings, and a failed
 * lookup gives -1.
 */
#include "ensdf/quantities.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace kestrova::ensdf {
namespace {

TEST(QuantityTable, SlotsAreKeyedThenUnnamedThenKeywordless) {
    for (int q = 0; q < kQuantitySlots; ++q) {
        SCOPED_TRACE(q);
        // With kQ_CLrT at 140 and kFirstKeywordless at 184, slots 0 to 140 have all three strings,
        // slots 141 to 183 have none, and slots 184 onward have a name and a label only.
        if (q <= kQ_CLrT) {
            EXPECT_FALSE(quantity_keyword(q).empty());
            EXPECT_FALSE(quantity_name(q).empty());
            EXPECT_FALSE(quantity_label(q).empty());
        } else if (q < kFirstKeywordless) {
            EXPECT_TRUE(quantity_keyword(q).empty());
            EXPECT_TRUE(quantity_name(q).empty());
            EXPECT_TRUE(quantity_label(q).empty());
        } else {
            EXPECT_TRUE(quantity_keyword(q).empty());
            EXPECT_FALSE(quantity_name(q).empty());
            EXPECT_FALSE(quantity_label(q).empty());
        }
    }
    EXPECT_EQ(kQ_CLrT, 140);
    EXPECT_EQ(kFirstKeywordless, 184);
    // Indexes out of range, on either side, give empty strings.
    for (int q : {-1, kQuantitySlots, 1000}) {
        EXPECT_EQ(quantity_keyword(q), "");
        EXPECT_EQ(quantity_name(q), "");
        EXPECT_EQ(quantity_label(q), "");
    }
}

TEST(QuantityTable, EntriesWhereKeywordNameAndLabelDiffer) {
    struct Case {
        int q;
        const char* keyword;
        const char* name;
        const char* label;
    };
    // The keyword is the spelling in record text. The name spells out signs and slashes, so
    // "%EC+%B+" becomes "pcEC_pcBp". The label is display markup.
    const Case cases[] = {
        {kQ_E, "E", "E", "E"},
        {kQ_T, "T", "T", "T{-1/2}"},
        {kQ_BAND, "BAND", "BAND", "Band"},
        {kQ_LOGFT, "LOGFT", "LOGFT", "Log {Ift}"},
        {kQ_QM, "Q-", "QM", "Q(|b{+-})"},
        {kQ_DQM, "DQ-", "|DQM", "|DQ(|b{+-})"},
        {kQ_NR, "NR", "NR", "I{-|g} Normalization"},
        {kQ_pcEC_pcBp, "%EC+%B+", "pcEC_pcBp", "%|e+|b{++}"},
        {kQ_pcBm4N, "%B-4N", "pcBm4N", "%|b{+-}4N"},
        {kQ_MOME2, "MOME2", "MOME2", "Q"},
        {kQ_XREF, "XREF", "XREF", "Xreferences"},
        {kQ_L1rL2, "L1/L2", "L1rL2", "L1/L2"},
        {kQ_KrT, "K/T", "KrT", "ce(K)/(|g+ce)"},
        {kQ_ECLp, "ECL+", "ECLp", "|eL+(exp)"},
        {kQ_CLrT, "CL/T", "CLrT", "|eL/Total"},
        {kQ_Comments, "", "Comments", "Comments"},
        {kQ_EG, "", "EG", "E{-|g}"},
        {kQ_TI_NT_BR, "", "TI*NT*BR", "TI*NT*BR"},
        {kQ_TIEC, "", "TIEC", "I(|e+|b{++})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quantity_keyword(c.q), c.keyword);
        EXPECT_EQ(quantity_name(c.q), c.name);
        EXPECT_EQ(quantity_label(c.q), c.label);
        // Each name leads back to its own slot.
        EXPECT_EQ(quantity_by_name(c.name), c.q);
    }
    EXPECT_EQ(quantity_EG(), kQ_EG);
    EXPECT_EQ(quantity_XREF(), kQ_XREF);
    EXPECT_EQ(quantity_FLAG(), kQ_FLAG);
    EXPECT_EQ(quantity_FL(), kQ_FL);
}

TEST(QuantityLookup, EveryKeywordFindsItsSlotInAnyCase) {
    for (int q = 0; q <= kQ_CLrT; ++q) {
        const std::string kw(quantity_keyword(q));
        std::string lower = kw;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Setting len to -1 first shows that the lookup really writes the keyword's length.
        int len = -1;
        EXPECT_EQ(quantity_lookup(kw, &len), q) << kw;
        EXPECT_EQ(len, static_cast<int>(kw.size()));
        // The lower-case form still matches, and the "$" after it ends the keyword.
        EXPECT_EQ(quantity_lookup(lower + "$rest"), q) << lower;
    }
}

TEST(QuantityLookup, KeywordMustStandWhole) {
    struct Case {
        const char* text;
        int q;
        int length;
    };
    // A keyword counts when it is followed by "(", ",", a space, "=", "<", ">", "$" or the end of
    // the text. The reported length is the keyword's own, such as 4 for "%B-N". A letter or "|"
    // glued on, or a leading space, makes another word.
    const Case cases[] = {
        {"E(A,B)$text", kQ_E, 1},
        {"E,RI$", kQ_E, 1},
        {"J         from s-wave", kQ_J, 1},
        {"BE2W=0.25 3$", kQ_BE2W, 4},
        {"MOME2<0.1$", kQ_MOME2, 5},
        {"%IT>10", kQ_pcIT, 3},
        {"%B-N=3", kQ_pcBmN, 4},
        {"%B-=100", kQ_pcBm, 3},
        {"CL+=0.1", kQ_CLp, 3},
        {"CL/T", kQ_CLrT, 4},
        {"dq-$", kQ_DQM, 3},
        // Not keywords: longer words, glued characters, names without a
        // keyword, an empty word.
        {"E|g(|q)$", -1, 0},
        {"EX", -1, 0},
        {"BANDS(A)", -1, 0},
        {"WIDTHG00=1", -1, 0},
        {"DCO=1.06", -1, 0},
        {"Comments", -1, 0},
        {"EG$", -1, 0},
        {"TI*NT", -1, 0},
        {" E$", -1, 0},
        {"$E", -1, 0},
        {"", -1, 0},
    };
    for (const Case& c : cases) {
        int len = 0;
        EXPECT_EQ(quantity_lookup(c.text, &len), c.q) << c.text;
        if (c.q >= 0) {
            EXPECT_EQ(len, c.length) << c.text;
        }
    }
    // A NUL byte or a non-ASCII byte glued to a keyword makes another word.
    EXPECT_EQ(quantity_lookup(std::string_view("E\0$", 3)), -1);
    EXPECT_EQ(quantity_lookup("E\xB1"), -1);
    EXPECT_EQ(quantity_lookup("\xE9"), -1);
}

TEST(QuantityByName, IsExactAndCaseSensitive) {
    EXPECT_EQ(quantity_by_name("pcEC"), kQ_pcEC);
    EXPECT_EQ(quantity_by_name("JPIF"), kQ_JPIF);
    EXPECT_EQ(quantity_by_name("TI*NT"), kQ_TI_NT);
    EXPECT_EQ(quantity_by_name("pcec"), -1);
    // "%EC" is the keyword for that slot, and quantity_by_name matches names only.
    EXPECT_EQ(quantity_by_name("%EC"), -1);  // a keyword, not a name
    EXPECT_EQ(quantity_by_name(""), -1);
}

}  // namespace
}  // namespace kestrova::ensdf
