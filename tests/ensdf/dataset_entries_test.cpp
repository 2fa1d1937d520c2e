// The data-set dialog's entries: nuclide, title and record counts read from
// the text, as the parse counts them, whatever the line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ensdf/dataset_entries.hpp"
#include "ensdf/ensdf.hpp"
#include "test_support.hpp"

namespace kestrova::ensdf {
namespace {

using kestrova::test::card;
using kestrova::test::lines;

// Turns LF line ends into CRLF by inserting '\r' before each '\n', so the same text can be scanned
// in both forms.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The text holds three data sets: a mass-chain COMMENTS set, which scan_datasets leaves out of its
// index, the adopted 60Ni set and a 60Co decay set. In the 60Ni set, the lower-case comment on L
// and the G card with '2' in column 6 are not counted, leaving 2 levels and 1 gamma.
TEST(DataSetEntries, NuclideTitleAndCountsWhateverTheLineEnds) {
    const std::string text =
        lines({card({{1, " 60"}, {10, "COMMENTS"}}), card({{1, " 60"}, {7, "C"}, {10, "chain text"}}), "",
               card({{1, " 60NI"}, {10, "ADOPTED LEVELS, GAMMAS"}}), card({{1, " 60NI"}, {8, "L"}, {10, "0.0"}}),
               card({{1, " 60NI"}, {8, "L"}, {10, "1332.5"}}), card({{1, " 60NI"}, {8, "G"}, {10, "1332.5"}}),
               card({{1, " 60NI2"}, {8, "G"}, {10, "FL=0"}}), card({{1, " 60NI"}, {7, "c"}, {8, "L"}, {10, "not"}}), "",
               card({{1, " 60CO"}, {10, "60FE B- DECAY"}}), card({{1, " 60CO"}, {8, "L"}, {10, "58.6"}})});
    // The text is checked as written, with CRLF line ends, and with its final newline cut off.
    for (const std::string& t : {text, crlf(text), text.substr(0, text.size() - 1)}) {
        const std::vector<DS> index = scan_datasets(t);
        ASSERT_EQ(index.size(), 2u);
        const auto e = dataset_entries(t, index);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(dataset_entry_text(e[0]), "60Ni: ADOPTED LEVELS, GAMMAS (2 levels, 1 gamma)");
        EXPECT_EQ(dataset_entry_text(e[1]), "60Co: 60FE B- DECAY (1 level, 0 gammas)");
        EXPECT_TRUE(several_nuclides(index));
        EXPECT_EQ(first_adopted(index), 0);
    }
    // With both counts zero the entry text has no counts in parentheses, and an empty index has no
    // adopted set, reported as -1.
    EXPECT_EQ(dataset_entry_text({"A=60", "COMMENTS", 0, 0}), "A=60: COMMENTS");
    EXPECT_EQ(first_adopted({}), -1);
}

// Every data set of a real mass chain: the counts equal the parse's.
TEST(DataSetEntries, CountsOfARealMassChainMatchTheParse) {
    const auto path = kestrova::test::shared_data() / "ensdf" / "nndc-2023-11" / "ensdf.152";
    std::string text, error;
    // The test skips rather than fails when the shared mass-chain file cannot be read.
    if (!read_file(path.string(), text, error))
        GTEST_SKIP() << "no " << path << " (../shared/data beside the checkout)";
    const std::vector<DS> index = scan_datasets(text);
    const auto entries = dataset_entries(text, index);
    ASSERT_EQ(entries.size(), index.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
        // Each data set is parsed in full so that its level and gamma totals can be compared with
        // the counts from the quick scan.
        auto e = parse_dataset(text, index, i, true, nullptr);
        ASSERT_TRUE(e) << i;
        EXPECT_EQ(entries[i].levels, e->nLevel()) << index[i].dsid;
        EXPECT_EQ(entries[i].gammas, e->nGamma()) << index[i].dsid;
    }
}

}  // namespace
}  // namespace kestrova::ensdf
