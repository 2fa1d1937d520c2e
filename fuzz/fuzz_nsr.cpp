// Feeds arbitrary bytes to the readers of reference data: reference file
// entries, keynumber dictionaries, the author list and its dictionary,
// exchange records, ENSDF REFERENCES data sets and reference server replies.
// Checks that a dictionary built from keys finds each of them again.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"
#include "nsr/key_dictionary.hpp"
#include "nsr/keynumber.hpp"
#include "nsr/nsr_index.hpp"
#include "nsr/nsr_library.hpp"
#include "nsr/reference_file.hpp"

using namespace kestrova::nsr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Entries at the start and at every line start of the first few kB.
    MemorySource src(text);
    std::vector<RefLine> lines;
    (void)read_entry_at(src, 0, lines);
    for (std::size_t i = 0; i < text.size() && i < 4096; ++i)
        if (text[i] == '\n') (void)read_entry_at(src, i + 1, lines);
    (void)display_texts(lines);
    (void)record_of(lines);

    // The bytes as a keynumber dictionary.
    KeyDictionary dic(src);
    std::uint32_t offset = 0;
    for (const char* key : {"AB01", "ZZ99", "A$01", "MUZX", "ab0"}) (void)dic.lookup(key, offset);

    // Keys found in the text: a dictionary built from them finds them all.
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    scan_cited_keys(text.substr(0, 8192), [&](std::string_view k) {
        if (const auto key = parse_keynumber(k))
            entries.emplace_back(key->tail, static_cast<std::uint32_t>(entries.size() * 7));
    });
    (void)split_keyref(text.substr(0, 512));
    const std::string built = build_key_dictionary(entries);
    MemorySource built_src(built);
    KeyDictionary check(built_src);
    for (const auto& [tail, off] : entries) {
        std::uint32_t got = 0;
        if (check.lookup(tail, got) != KeyDictionary::Result::Found) __builtin_trap();
    }

    // The author list: build its dictionary, look names up, read entries.
    {
        std::istringstream in{std::string(text)};
        std::ostringstream out;
        if (Make_Auth_DIC(in, out) == 0) {
            const std::string d = out.str();
            MemorySource dsrc(d), lsrc(text);
            AuthorDictionary ad(dsrc, lsrc);
            if (ad.open()) {
                for (std::string_view p : {"A", "ab", "Zz", "M.", "Q"}) {
                    AuthorEntry e;
                    if (ad.entry(ad.find(p), e)) (void)keys_in_years(e, 80, 99);
                }
                for (int k = 0; k < 4; ++k) {
                    AuthorEntry e;
                    (void)ad.entry(k, e);
                }
            }
        }
    }
    // The bytes as an author dictionary over themselves.
    {
        AuthorDictionary ad(src, src);
        if (ad.open()) {
            AuthorEntry e;
            (void)ad.entry(ad.find("Smith"), e);
            (void)ad.entry(ad.lines() - 1, e);
        }
    }
    (void)parse_author_entry(text.substr(0, 4096));

    // Index sources and server replies.
    IndexBuilder builder;
    (void)builder.add_ensdf(text);
    (void)builder.add_exchange(text);
    (void)parse_nsr_result(text);
    bool error = false;
    std::string why;
    (void)reply_records(text, error, why);
    (void)parse_nsr_request(text.substr(0, 1024));
    return 0;
}
