// The store layout (range directories, the paths of the five databases, the
// server's names), the catalog and the nuclide list built from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "common/diagnostics.hpp"
#include "ensdf/store.hpp"

using namespace kestrova;
using namespace kestrova::ensdf;

// Ranges are 20 wide up to 240, then one range 241..272 that also takes heavier masses such as
// 294; a mass of zero or below gives 0..0.
TEST(StoreLayout, RangeDirectories) {
    const struct {
        int A, low, high;
    } cases[] = {
        {1, 1, 20},      {20, 1, 20},     {21, 21, 40},    {60, 41, 60},    {61, 61, 80},
        {220, 201, 220}, {221, 221, 240}, {240, 221, 240}, {241, 241, 272}, {250, 241, 272},
        {272, 241, 272}, {294, 241, 272}, {0, 0, 0},       {-5, 0, 0},
    };
    for (const auto& c : cases) {
        const MassRange r = mass_range(c.A);
        EXPECT_EQ(std::make_pair(r.low, r.high), std::make_pair(c.low, c.high)) << "A=" << c.A;
    }
}

// Kind picks the database: the relative path keeps the element's case, the server path is lower
// case, kinds 3 and 4 have no server path, and kind 2 has no range directory; masses are padded to
// three digits.
TEST(StoreLayout, PathsOfTheFiveDatabases) {
    const struct {
        int kind, A, Z;
        const char* relative;
        const char* remote;
    } cases[] = {
        {0, 60, 27, "ensdf2/a041_060/060Co.enx", "ensdf2/a041_060/060co.enx"},
        {1, 60, 27, "pensdf2/p041_060/p060Co.enx", "pensdf2/p041_060/p060co.enx"},
        {2, 60, 27, "sensdf2/s060Co.enx", "sensdf2/s060co.enx"},
        {3, 60, 27, "ehsdf2/h041_060/h060Co.enx", ""},
        {4, 60, 27, "eddf2/d041_060/d060Co.enx", ""},
        {2, 5, 1, "sensdf2/s005H.enx", "sensdf2/s005h.enx"},
        {0, 141, 58, "ensdf2/a141_160/141Ce.enx", "ensdf2/a141_160/141ce.enx"},
        {0, 1, 0, "ensdf2/a001_020/001n.enx", "ensdf2/a001_020/001n.enx"},
        {0, 20, 10, "ensdf2/a001_020/020Ne.enx", "ensdf2/a001_020/020ne.enx"},
        {0, 261, 104, "ensdf2/a241_272/261Rf.enx", "ensdf2/a241_272/261rf.enx"},
        {0, 270, 110, "ensdf2/a241_272/270Ds.enx", "ensdf2/a241_272/270ds.enx"},
        {0, 294, 118, "ensdf2/a241_272/294Og.enx", "ensdf2/a241_272/294og.enx"},
        {1, 250, 98, "pensdf2/p241_272/p250Cf.enx", "pensdf2/p241_272/p250cf.enx"},
        // No path: unknown kind, no mass number, unknown element.
        {5, 60, 27, "", ""},
        {-1, 60, 27, "", ""},
        {0, 0, 27, "", ""},
        {0, 60, 200, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(relative_path(c.kind, c.A, c.Z), c.relative);
        EXPECT_EQ(remote_path(c.kind, c.A, c.Z), c.remote);
        // The store path joins root and relative path with '/', and is empty when the relative
        // path is.
        EXPECT_EQ(store_path("/data/store", c.kind, c.A, c.Z),
                  *c.relative ? std::string("/data/store/") + c.relative : "");
    }
    EXPECT_EQ(database_directory(4), "eddf2");
    EXPECT_EQ(database_directory(5), "");
}

TEST(StoreLayout, UndefinedRootIsAskedForOnce) {
    Store store;
    CollectingSink sink;
    EXPECT_EQ(store.path(0, 60, 27), "");
    // Without a root and without a define callback, the call fails and posts one message.
    EXPECT_FALSE(store.require_root(sink));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "Database undefined");
    EXPECT_EQ(sink.items[0].text,
              "Local ENSDF database must be defined\n Use \"configuration\" menu and select \"database source\" \n"
              " menu item then select \"local data base\" to define the \n database path");

    // The window program's database dialog runs and sets a root.
    int asked = 0;
    // The callback stands for the dialog that defines the database; it sets the root.
    store.define = [&](Store& s) {
        ++asked;
        s.set_root("/data/store");
    };
    EXPECT_TRUE(store.require_root(sink));
    EXPECT_EQ(asked, 1);
    // Once a root is set the callback is not run again.
    EXPECT_TRUE(store.require_root(sink));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store.path(0, 60, 27), "/data/store/ensdf2/a041_060/060Co.enx");
}

// ---------------------------------------------------------------------------
// Catalog

namespace {

// A catalog with 60Mn, 60Co and 60Ni (60Fe absent: a blank pair), the
// neutron and 1H, and 270Ds in database 0, 3H in database 2.
std::string sample_catalog() {
    // Add takes the database, the mass number and Z.
    CatalogWriter w;
    EXPECT_TRUE(w.Add(0, 60, 25));  // Mn
    EXPECT_TRUE(w.Add(0, 60, 27));
    EXPECT_TRUE(w.Add(0, 60, 28));
    EXPECT_TRUE(w.Add(0, 1, 0));
    EXPECT_TRUE(w.Add(0, 1, 1));
    EXPECT_TRUE(w.Add(0, 270, 110));
    EXPECT_TRUE(w.Add(2, 3, 1));
    return w.bytes();
}

// The sink, the catalog and the load result travel together on the heap.
struct Loaded {
    CollectingSink sink;
    Catalog catalog;
    bool ok = false;
};

// Load reports to the struct's own sink, under the file name "catalog.log".
std::unique_ptr<Loaded> load(std::string bytes) {
    auto l = std::make_unique<Loaded>();
    l->ok = l->catalog.Load(std::move(bytes), "catalog.log", l->sink);
    return l;
}

std::vector<std::string> texts(const std::vector<NuclideListItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.text);
    return out;
}

}  // namespace

TEST(Catalog, WrittenRecordsHaveTheFixedLayout) {
    const std::string bytes = sample_catalog();
    // Each database has 300 records of 60 bytes: 272 in its block and 28 in the extension, 3 * 300
    // * 60 bytes in all.
    ASSERT_EQ(bytes.size(), 3u * 300u * 60u);  // the three blocks of 272 and the extension
    // Every record ends with a line feed at its byte 59.
    for (std::size_t i = 0; i < 3 * 300; ++i) ASSERT_EQ(bytes[i * 60 + 59], '\n') << "record " << i;
    // A record holds the mass, the first Z and then two-character symbols from that Z on, a blank
    // pair where a nuclide is absent (Fe here).
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(catalog_position(0, 60)), 60),
              " 60  25 Mn  CoNi" + std::string(43, ' ') + "\n");
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(catalog_position(0, 1)), 14), "  1   0 n H   ");
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(catalog_position(1, 60)), 60),
              " 60   0 " + std::string(51, ' ') + "\n");
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(catalog_position(2, 3)), 12), "  3   1 H   ");
    // A database's block starts after the 272 records of the one before it (272 * 60 = 16320), and
    // a mass sits at (A - 1) * 60 within it.
    EXPECT_EQ(catalog_position(1, 1), 16320);
    EXPECT_EQ(catalog_position(2, 272), 2 * 16320 + 271 * 60);
}

TEST(Catalog, NuclideListOfARecord) {
    auto l = load(sample_catalog());
    ASSERT_TRUE(l->ok);
    CatalogRecord rec;
    ASSERT_EQ(l->catalog.Find(0, 60, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(rec.A, 60);
    EXPECT_EQ(rec.Z0, 25);
    // The blank pair becomes an "unavailable" line for Z=26.
    EXPECT_EQ(texts(nuclide_list(rec)),
              (std::vector<std::string>{"60Mn (Z=25)", "(A=60,Z=26) unavailable", "60Co (Z=27)", "60Ni (Z=28)"}));
    // keep_in_list moves a Z into the record's range: 20 becomes the first Z 25, 40 the last Z 28.
    EXPECT_EQ(keep_in_list(rec, 20), 25);
    EXPECT_EQ(keep_in_list(rec, 27), 27);
    EXPECT_EQ(keep_in_list(rec, 40), 28);

    ASSERT_EQ(l->catalog.Find(0, 1, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"1n  (Z=0)", "1H  (Z=1)"}));
    ASSERT_EQ(l->catalog.Find(0, 270, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"270Ds (Z=110)"}));
    ASSERT_EQ(l->catalog.Find(2, 3, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"3H  (Z=1)"}));

    // A mass number without nuclides, and a database without any.
    ASSERT_EQ(l->catalog.Find(0, 61, rec, l->sink), CatalogLookup::Found);
    EXPECT_TRUE(nuclide_list(rec).empty());
    // A record without nuclides gives 0.
    EXPECT_EQ(keep_in_list(rec, 30), 0);
    ASSERT_EQ(l->catalog.Find(1, 60, rec, l->sink), CatalogLookup::Found);
    EXPECT_TRUE(nuclide_list(rec).empty());

    // Kind 3, mass 0 or 301 and kind -1 are out of range and post nothing.
    for (const auto& [kind, A] : {std::pair{3, 60}, {0, 0}, {0, 301}, {-1, 1}})
        EXPECT_EQ(l->catalog.Find(kind, A, rec, l->sink), CatalogLookup::OutOfRange) << kind << " " << A;
    EXPECT_TRUE(l->sink.items.empty());
}

// Nuclides above A=272 (the distribution has 61 of them, up to A=295) are
// kept in the extension behind the three blocks: the blocks stay where
// readers of the three blocks alone look, and a catalog without the
// extension is read as before.
TEST(Catalog, NuclidesAboveA272LiveInTheExtension) {
    CatalogWriter w;
    EXPECT_TRUE(w.Add(0, 60, 27));
    EXPECT_TRUE(w.Add(0, 294, 118));
    EXPECT_TRUE(w.Add(0, 294, 117));
    EXPECT_TRUE(w.Add(1, 273, 110));
    EXPECT_TRUE(w.Add(0, 300, 120));
    // 300 is the highest mass a record exists for.
    EXPECT_FALSE(w.Add(0, 301, 120));
    const std::string bytes = w.bytes();
    // Three blocks of 48960 bytes plus 28 extension records for each of three databases.
    ASSERT_EQ(bytes.size(), 48960u + 3u * 28u * 60u);
    EXPECT_EQ(catalog_position(0, 273), 48960);
    // An extension record sits at 48960 + kind * 1680 + (A - 273) * 60, e.g. (2, 300) is 48960 +
    // 3360 + 1620.
    EXPECT_EQ(catalog_position(1, 273), 48960 + 1680);
    EXPECT_EQ(catalog_position(2, 300), 48960 + 2 * 1680 + 27 * 60);
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(catalog_position(0, 294)), 60),
              "294 117 TsOg" + std::string(47, ' ') + "\n");

    // The whole file: the records above 272 are found.
    auto l = load(bytes);
    ASSERT_TRUE(l->ok);
    EXPECT_EQ(l->catalog.last_mass(), 300);
    CatalogRecord rec;
    ASSERT_EQ(l->catalog.Find(0, 294, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"294Ts (Z=117)", "294Og (Z=118)"}));
    ASSERT_EQ(l->catalog.Find(1, 273, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"273Ds (Z=110)"}));
    ASSERT_EQ(l->catalog.Find(2, 294, rec, l->sink), CatalogLookup::Found);
    // The extension has a record for A=294 in database 2, but it lists no nuclide.
    EXPECT_TRUE(nuclide_list(rec).empty());
    EXPECT_EQ(l->catalog.Find(0, 301, rec, l->sink), CatalogLookup::OutOfRange);
    EXPECT_TRUE(l->sink.items.empty());

    // The three blocks alone, as a reader of them sees the file and as a
    // catalog written before the extension is: records up to 272, nothing
    // above, and no message.
    auto blocks = load(bytes.substr(0, 48960));
    ASSERT_TRUE(blocks->ok);
    // Without the extension the last mass is 272 and heavier masses are out of range, with no
    // message.
    EXPECT_EQ(blocks->catalog.last_mass(), 272);
    ASSERT_EQ(blocks->catalog.Find(0, 60, rec, blocks->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"60Co (Z=27)"}));
    EXPECT_EQ(blocks->catalog.Find(0, 294, rec, blocks->sink), CatalogLookup::OutOfRange);
    EXPECT_TRUE(blocks->sink.items.empty());
}

TEST(Catalog, RecordsWrittenByOtherHands) {
    // Other spacing of the two numbers, a one-letter last element without
    // its blank, a record ending in CR LF inside its 60 bytes.
    std::string bytes = sample_catalog();
    auto put = [&](int kind, int A, std::string text) {
        text.resize(60, ' ');
        bytes.replace(static_cast<std::size_t>(catalog_position(kind, A)), 60, text);
    };
    // The numbers at other spacing are still read as 1 and 0, and the last element "H" is read
    // without a trailing blank.
    put(0, 1, "1 0     n H");
    // CR LF before the record's end does not add an element.
    put(0, 2, "  2   1 H \r\n");
    auto l = load(bytes);
    ASSERT_TRUE(l->ok);
    CatalogRecord rec;
    ASSERT_EQ(l->catalog.Find(0, 1, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"1n  (Z=0)", "1H  (Z=1)"}));
    ASSERT_EQ(l->catalog.Find(0, 2, rec, l->sink), CatalogLookup::Found);
    EXPECT_EQ(texts(nuclide_list(rec)), (std::vector<std::string>{"2H  (Z=1)"}));
}

TEST(Catalog, BrokenCatalogsAreRefusedWithAMessage) {
    const std::string good = sample_catalog();
    std::string crlf;  // records of 61 bytes: another layout
    // 61-byte records shift each record, so the one read at byte 60 holds no mass number.
    for (std::size_t i = 0; i < good.size(); i += 60) crlf += good.substr(i, 59) + "\r\n";
    std::string mismatched = good;  // the record of A=100 says 101
    // The A=100 record of database 0 begins at 99 * 60 = 5940.
    mismatched.replace(static_cast<std::size_t>(catalog_position(0, 100)), 8, " 101   0");
    std::string extension = good;  // the record of A=290 of database 2 says 291
    // The A=290 record of database 2 sits 17 records into its extension part.
    extension.replace(static_cast<std::size_t>(catalog_position(2, 290)), 8, " 291   0");
    std::string blank = good;
    // A=5 of database 1 begins at 16320 + 4 * 60 = 16560.
    blank.replace(static_cast<std::size_t>(catalog_position(1, 5)), 59, std::string(59, ' '));

    const struct {
        const char* name;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"empty", "", "holds 0 bytes, less than one record of 60"},
        {"shorter than a record", "   1   0 n H  \n", "less than one record"},
        {"cut inside a record", good.substr(0, 16320 + 30), "ends inside the record of A=1 of database 1"},
        {"other layout", crlf, "the record of A=2 of database 0 (byte 60) holds no mass number"},
        {"cut inside the extension", good.substr(0, 48960 + 1680 + 30),
         "ends inside the record of A=273 of database 1"},
        {"mismatched in the extension", extension,
         "the record of A=290 of database 2 (byte " + std::to_string(48960 + 2 * 1680 + 17 * 60) + ") holds A=291"},
        {"mismatched mass number", mismatched, "the record of A=100 of database 0 (byte 5940) holds A=101"},
        {"record without numbers", blank, "the record of A=5 of database 1 (byte 16560) holds no mass number"},
    };
    // Each broken catalog is refused with one error naming the cause and saying the catalog is not
    // used.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = load(c.bytes);
        EXPECT_FALSE(l->ok);
        EXPECT_TRUE(l->catalog.refused());
        ASSERT_EQ(l->sink.items.size(), 1u);
        EXPECT_EQ(l->sink.items[0].severity, Severity::Error);
        EXPECT_NE(l->sink.items[0].text.find(c.says), std::string::npos) << l->sink.items[0].text;
        EXPECT_NE(l->sink.items[0].text.find("The catalog is not used."), std::string::npos);
        // Lookups give no list, and no further message.
        CatalogRecord rec;
        // After refusal, lookups return Refused with an empty element list and post nothing more.
        EXPECT_EQ(l->catalog.Find(0, 1, rec, l->sink), CatalogLookup::Refused);
        EXPECT_EQ(l->catalog.Find(0, 100, rec, l->sink), CatalogLookup::Refused);
        EXPECT_TRUE(rec.elements.empty());
        EXPECT_EQ(l->sink.items.size(), 1u);
    }
}

TEST(Catalog, ShortCatalogServesTheRecordsItHas) {
    // Database 0 only: its records are used; those of databases 1 and 2 are
    // missing, each lookup saying so.
    auto l = load(sample_catalog().substr(0, 16320));
    ASSERT_TRUE(l->ok);
    CatalogRecord rec;
    EXPECT_EQ(l->catalog.Find(0, 60, rec, l->sink), CatalogLookup::Found);
    EXPECT_TRUE(l->sink.items.empty());
    // A lookup past the file's end is Missing and posts one message naming the file, mass and
    // database.
    EXPECT_EQ(l->catalog.Find(2, 3, rec, l->sink), CatalogLookup::Missing);
    ASSERT_EQ(l->sink.items.size(), 1u);
    EXPECT_EQ(l->sink.items[0].text, "The catalog \"catalog.log\" has no record of A=3 for database 2.");
}

TEST(Catalog, MissingFileIsReported) {
    Catalog c;
    CollectingSink sink;
    // Opening a missing file fails with a message naming the path; lookups are then refused.
    EXPECT_FALSE(c.Open("/nonexistent/catalog.log", sink));
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_NE(sink.items[0].text.find("/nonexistent/catalog.log"), std::string::npos);
    CatalogRecord rec;
    EXPECT_EQ(c.Find(0, 1, rec, sink), CatalogLookup::Refused);
}

TEST(Catalog, WriterRefusesWhatARecordCannotHold) {
    CatalogWriter w;
    EXPECT_TRUE(w.Add(0, 100, 30));
    // A record holds up to 25 elements from its first Z: 30..54 fit and 55 would be the 26th.
    EXPECT_TRUE(w.Add(0, 100, 54));   // 25 elements from Z=30
    EXPECT_FALSE(w.Add(0, 100, 55));  // 26
    // Z below the record's first Z is refused, as are mass 301, kind 3 and Z 300.
    EXPECT_FALSE(w.Add(0, 100, 29));
    EXPECT_FALSE(w.Add(0, 301, 100));
    EXPECT_FALSE(w.Add(3, 60, 27));
    EXPECT_FALSE(w.Add(0, 60, 300));
    auto l = load(w.bytes());
    ASSERT_TRUE(l->ok);
    CatalogRecord rec;
    ASSERT_EQ(l->catalog.Find(0, 100, rec, l->sink), CatalogLookup::Found);
    ASSERT_EQ(rec.count(), 25);
    EXPECT_EQ(nuclide_list(rec).back().text, "100Xe (Z=54)");
}

TEST(Catalog, ChoosingANuclide) {
    CollectingSink sink;
    Store store("/data/store");
    // Arguments are A, Z, kind, server and store; a negative mass asks for one and chooses
    // nothing.
    NuclideChoice c = choose_nuclide(-1, 27, 0, false, store, sink);
    EXPECT_EQ(c.action, NuclideChoice::Action::None);
    ASSERT_EQ(sink.items.size(), 1u);
    EXPECT_EQ(sink.items[0].caption, "TNucList:CmOK");
    EXPECT_EQ(sink.items[0].text, "Enter the massnumber of the nucleus of interest in the inputbox.");

    // With the server chosen the path is the lower-case server path; without it, the path under
    // the store root.
    c = choose_nuclide(60, 27, 1, true, store, sink);
    EXPECT_EQ(c.action, NuclideChoice::Action::Remote);
    EXPECT_EQ(c.path, "pensdf2/p041_060/p060co.enx");
    c = choose_nuclide(60, 27, 2, false, store, sink);
    EXPECT_EQ(c.action, NuclideChoice::Action::Local);
    EXPECT_EQ(c.path, "/data/store/sensdf2/s060Co.enx");

    Store undefined;
    // An undefined store runs require_root, whose message is the last one posted.
    c = choose_nuclide(60, 27, 0, false, undefined, sink);
    EXPECT_EQ(c.action, NuclideChoice::Action::None);
    EXPECT_EQ(sink.items.back().caption, "Database undefined");

    // An element that does not exist, or a mass number no file has: said why.
    for (const auto& [A, Z] : std::vector<std::pair<int, int>>{{60, 200}, {60, -3}, {1000, 27}}) {
        // An unknown element or a mass no file has gives one message and no choice, for the server
        // and the local store alike.
        for (const bool server : {false, true}) {
            sink.items.clear();
            c = choose_nuclide(A, Z, 0, server, store, sink);
            EXPECT_EQ(c.action, NuclideChoice::Action::None) << A << " " << Z;
            ASSERT_EQ(sink.items.size(), 1u) << A << " " << Z;
            EXPECT_EQ(sink.items[0].text,
                      "There is no nuclide with A=" + std::to_string(A) + " and Z=" + std::to_string(Z) + ".");
        }
    }
}
