// The author list, its dictionary and the author search.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"

using namespace kestrova::nsr;

namespace {

struct Built {
    std::string list, dic;
};

// Formats the list, then builds its dictionary with Make_Auth_DIC from an in-memory stream; a
// nonzero return fails the calling test and prints the error text. Both strings are kept so a test
// can wrap them in MemorySource and open an AuthorDictionary over them.
Built build(const std::vector<AuthorKeys>& authors) {
    Built b;
    b.list = format_author_list(authors);
    std::istringstream in(b.list);
    std::ostringstream out;
    std::string error;
    EXPECT_EQ(Make_Auth_DIC(in, out, &error), 0) << error;
    b.dic = out.str();
    return b;
}

}  // namespace

// The expected names show the initials moving behind the surname after a comma, with outer blanks
// trimmed. Names with no leading initial, such as "CMS Collaboration" or "Smith J.", stay as they
// are. In the last case '@' becomes a blank and the trailing "#/\" goes.
TEST(NsrAuthors, ExchangeNamesPutTheSurnameFirst) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A.Abzouzi", "Abzouzi, A."},   {" M.S.Antony ", "Antony, M.S."},           {"J.-C.Thomas", "Thomas, J.-C."},
        {"A.de Waard", "de Waard, A."}, {"CMS Collaboration", "CMS Collaboration"}, {"Smith J.", "Smith J."},
        {"X.Y@Z#/\\", "Y Z, X."}};
    for (const auto& c : cases) EXPECT_EQ(author_name_from_exchange(c.in), c.out) << c.in;
}

TEST(NsrAuthors, PrefixFindsTheFirstNameOrTheOneBefore) {
    // The names are not given in list order; the expected finds below follow the order Abzouzi,
    // Antonov, Antony, "Antony, M.S.", Brown, Browne, Zhang, with case ignored.
    std::vector<AuthorKeys> authors = {
        {"Abzouzi, A.", {"1988AB01"}}, {"Antony, M.S.", {"1988AB01", "1990AN02"}},
        {"Antonov, P.", {"1991AN01"}}, {"Antony", {"1970AN01"}},
        {"Brown, B.A.", {"1995BR01"}}, {"Browne, E.", {"2001BR07"}},
        {"Zhang, Y.", {"2010ZH01"}},
    };
    const Built b = build(authors);
    MemorySource dic(b.dic), list(b.list);
    AuthorDictionary d(dic, list);
    ASSERT_TRUE(d.open());
    ASSERT_EQ(d.lines(), 7);
    // An index the dictionary cannot read, such as -1, gives "(none)", so a failed find shows in
    // the message instead of crashing.
    auto name_at = [&](int k) {
        AuthorEntry e;
        return d.entry(k, e) ? e.name : std::string("(none)");
    };
    struct Case {
        const char* prefix;
        const char* name;
    } cases[] = {
        {"a", "Abzouzi, A."},
        {"ANTON", "Antonov, P."},
        {"antony", "Antony"},
        {"Antony,", "Antony, M.S."},
        {"Brown", "Brown, B.A."},
        {"browne", "Browne, E."},
        {"Z", "Zhang, Y."},
        // No name has this prefix: the name just before where it would stand.
        {"Ac", "Abzouzi, A."},
        {"Az", "Antony, M.S."},
        {"Bz", "Browne, E."},
    };
    for (const auto& c : cases) EXPECT_EQ(name_at(d.find(c.prefix)), c.name) << c.prefix;
    // The fallback to the preceding name stays among names with the same first letter: no name
    // starts with Q, so "Q" gives -1 rather than "Browne, E.". A digit or an empty prefix also
    // gives -1.
    EXPECT_EQ(d.find("Q"), -1);
    EXPECT_EQ(d.find("1"), -1);
    EXPECT_EQ(d.find(""), -1);
}

TEST(NsrAuthors, SearchByYearsKeepsListOrder) {
    // '/' after the count marks run-together six-character keys. '@' marks eight-character keys,
    // where a backslash before the newline continues the keys and the next line starts a new name.
    // Years 5 to 10 pick the same keys as 2000 to 2010, and 1994 is left out.
    AuthorEntry e = parse_author_entry("Some, A.#4/94AB0195AB0297AB0398AB04\n");
    EXPECT_FALSE(e.four_digit);
    EXPECT_EQ(e.shown, "Some, A.#4");
    EXPECT_EQ(keys_in_years(e, 95, 97), (std::vector<std::string>{"95AB02", "97AB03"}));
    e = parse_author_entry("Some, A.#3@1994AB012005AB02\\\n2010AB03\nNext, B.#1@1999XX01\n");
    EXPECT_TRUE(e.four_digit);
    EXPECT_EQ(e.keys, (std::vector<std::string>{"1994AB01", "2005AB02", "2010AB03"}));
    EXPECT_EQ(keys_in_years(e, 2000, 2010), (std::vector<std::string>{"2005AB02", "2010AB03"}));
    EXPECT_EQ(keys_in_years(e, 5, 10), (std::vector<std::string>{"2005AB02", "2010AB03"}));
}

TEST(NsrAuthors, LongKeyListsContinueOnTheNextLine) {
    AuthorKeys many{"Prolific, P.", {}};
    // Sixty keys such as "2010PR10" are too many for one line, so the list must wrap them.
    for (int i = 0; i < 60; ++i)
        many.keys.push_back("20" + std::to_string(10 + i % 10) + "PR" + std::to_string(10 + i));
    const Built b = build({many, {"Quiet, Q.", {"1999QU01"}}});
    std::istringstream lines(b.list);
    // Each line stays within 100 characters, yet the dictionary counts two names, so continuation
    // lines are not entries.
    for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 100u);
    MemorySource dic(b.dic), list(b.list);
    AuthorDictionary d(dic, list);
    ASSERT_TRUE(d.open());
    EXPECT_EQ(d.lines(), 2);
    AuthorEntry e;
    ASSERT_TRUE(d.entry(d.find("pro"), e));
    EXPECT_EQ(e.keys, many.keys);
    ASSERT_TRUE(d.entry(d.find("qu"), e));
    EXPECT_EQ(e.name, "Quiet, Q.");
}

TEST(NsrAuthors, TooManyNamesFailTheBuild) {
    std::string list;
    // This writes kMaxAuthorLines + 1 names, one past the limit; the build must fail, name the
    // limit in its error and write nothing.
    for (std::size_t i = 0; i <= kMaxAuthorLines; ++i) list += "A" + std::to_string(i) + "#1@1999AA01\n";
    std::istringstream in(list);
    std::ostringstream out;
    std::string error;
    EXPECT_EQ(Make_Auth_DIC(in, out, &error), 1);
    EXPECT_NE(error.find("70000"), std::string::npos);
    EXPECT_TRUE(out.str().empty());
}

TEST(NsrAuthors, DamagedDictionariesAreRefused) {
    const Built b = build({{"Abzouzi, A.", {"1988AB01"}}});
    MemorySource list(b.list);
    // The dictionary is cut to nothing, to 50 bytes and to one byte short; open must refuse every
    // one.
    for (std::size_t cut : {std::size_t{0}, std::size_t{50}, b.dic.size() - 1}) {
        MemorySource dic(std::string_view(b.dic).substr(0, cut));
        AuthorDictionary d(dic, list);
        EXPECT_FALSE(d.open()) << cut;
    }
}
