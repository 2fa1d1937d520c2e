// The reference index built by kestrova-cli nsr-index from the real data:
// every keynumber any data set cites resolves; the exchange-format sample
// gives its entry and its authors.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "nsr/author_list.hpp"
#include "nsr/nsr_library.hpp"
#include "test_support.hpp"

using namespace kestrova;
namespace fs = std::filesystem;

namespace {

using kestrova::test::kSanitized;

fs::path temp_dir(const std::string& name) {
    const fs::path d = fs::temp_directory_path() / ("kestrova-nsr-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    return d;
}

}  // namespace

TEST(NsrRealData, EveryCitedKeynumberResolves) {
    const fs::path dist = test::shared_data() / "ensdf" / "nndc-2023-11";
    if (!fs::is_directory(dist)) GTEST_SKIP() << dist << " is not beside the repository";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dist))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // Under the sanitizers a sample of the chains (the index is built from
    // the same sample, as a data set cites the references of its own chain).
    if (kSanitized) {
        std::vector<fs::path> sample;
        for (std::size_t i = 0; i < files.size(); i += 37) sample.push_back(files[i]);
        files = sample;
    }
    const fs::path out = temp_dir("dist");
    std::string args = "nsr-index --out " + out.string();
    if (kSanitized)
        for (const auto& f : files) args += " --ensdf " + f.string();
    else
        args += " --ensdf " + dist.string();
    const auto run = test::run_cli(args);
    ASSERT_EQ(run.status, 0) << run.out;

    nsr::NsrLibrary lib(out.string());
    std::size_t keys = 0, datasets = 0, with_reference = 0;
    std::vector<std::string> missing;
    std::string text, error;
    for (const auto& f : files) {
        ASSERT_TRUE(ensdf::read_file(f.string(), text, error)) << error;
        const auto index = ensdf::scan_datasets(text);
        for (std::size_t d = 0; d < index.size(); ++d) {
            const auto e = ensdf::parse_dataset(text, index, d, true, nullptr);
            if (!e) continue;
            ++datasets;
            for (std::string key : e->nsr_keys()) {
                if (!key.empty() && key.back() == '*') key.pop_back();
                ++keys;
                const auto r = lib.lookup(key);
                if (r.status != nsr::NsrLibrary::Status::Found) {
                    missing.push_back(f.filename().string() + ": " + key);
                    continue;
                }
                if (!nsr::record_of(r.lines).reference.empty()) ++with_reference;
            }
        }
    }
    EXPECT_GT(datasets, kSanitized ? 200u : 18000u);
    EXPECT_GT(keys, kSanitized ? 1000u : 100000u);
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << keys << ", first " << missing.front();
    // The REFERENCES data sets of the distribution list works up to 2016
    // only, and some chains' lists are older still: the citations of the
    // rest resolve to entries that carry the keynumber alone.
    EXPECT_GT(with_reference * 10, keys * (kSanitized ? 3 : 7)) << with_reference << " of " << keys;
    fs::remove_all(out);
}

TEST(NsrRealData, ExchangeSampleGivesEntryAndAuthors) {
    const fs::path sample = test::shared_data() / "nsr" / "nsr_exchange_sample_1988AB01.txt";
    const fs::path refs = test::shared_data() / "nsr" / "A34_references.old";
    if (!fs::exists(sample) || !fs::exists(refs)) GTEST_SKIP() << sample << " is not beside the repository";
    const fs::path out = temp_dir("exchange");
    auto run = test::run_cli("nsr-index --out " + out.string() + " --ensdf " + refs.string() + " --exchange " +
                             sample.string());
    ASSERT_EQ(run.status, 0) << run.out;

    run = test::run_cli("refs 1988AB01 88AB01 1934FR01 1999ZZ99 --json --nsr-dir " + out.string());
    EXPECT_EQ(run.status, 1) << run.out;  // one key is missing
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j.size(), 4u);
    EXPECT_EQ(j[0]["keynumber"], "1988Ab01");
    EXPECT_EQ(j[0]["reference"], "Phys.Rev. C37, 401 (1988)");
    EXPECT_EQ(j[0]["authors"], "A.Abzouzi, M.S.Antony");
    EXPECT_EQ(j[0]["title"],
              "Calculation of Energy Levels of {+232}Th,{+232}{+-}{+238}U for K(|p) = 0{++} Ground State Bands");
    EXPECT_EQ(j[0]["keywords"],
              "NUCLEAR STRUCTURE {+232}Th,{+232},{+234},{+236},{+238}U; calculated levels,band features. "
              "Semi-empirical formalism.");
    EXPECT_EQ(j[1], j[0]);  // the six-character key
    EXPECT_EQ(j[2]["reference"], "Nature 133, 721 (1934)");
    EXPECT_EQ(j[2]["authors"], "");
    EXPECT_EQ(j[3], (nlohmann::json{{"keynumber", "1999Zz99"}, {"missing", true}}));

    // The author search: by prefix, then by years.
    nsr::FileSource dic, list;
    ASSERT_TRUE(dic.open((out / "authors.dic").string()));
    ASSERT_TRUE(list.open((out / "authors.lis").string()));
    nsr::AuthorDictionary d(dic, list);
    ASSERT_TRUE(d.open());
    nsr::AuthorEntry e;
    ASSERT_TRUE(d.entry(d.find("anto"), e));
    EXPECT_EQ(e.name, "Antony, M.S.");
    EXPECT_EQ(nsr::keys_in_years(e, 1985, 1990), std::vector<std::string>{"1988AB01"});
    EXPECT_TRUE(nsr::keys_in_years(e, 1989, 2000).empty());
    fs::remove_all(out);
}
