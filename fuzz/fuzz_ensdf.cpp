// Feeds arbitrary bytes to the file scan and the data-set reader, and the
// readings and markup of every text field the reader produced; and to
// the catalog reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ensdf/dataset_entries.hpp"
#include "ensdf/dataset_index.hpp"
#include "ensdf/ensdf.hpp"
#include "ensdf/store.hpp"
#include "ensdf/values.hpp"

using namespace kestrova::ensdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kestrova::CollectingSink sink;
    const auto index = scan_datasets(text);
    for (const auto& entry : dataset_entries(text, index)) (void)dataset_entry_text(entry);
    for (std::size_t i = 0; i < index.size() && i < 16; ++i) {
        auto e = parse_dataset(text, index, i, false, &sink);
        if (!e) continue;
        (void)title_markup(e->dsid(), true);
        for (const auto& l : e->levels()) {
            (void)value_markup(l.E, l.DE, true, true);
            (void)half_life_markup(l.T, l.DT, true);
            (void)plain_half_life(l.T, l.DT);
            (void)half_life_seconds(l.T);
            (void)spin_with_flags(l.J);
            (void)first_spin(l.J);
            (void)last_spin(l.J);
            (void)parity(l.J);
            (void)l_value(l.L);
            (void)s_value(l.S);
            (void)get_number_with_unc(l.E, l.DE);
        }
        for (const auto& g : e->gammas()) {
            (void)multipolarity_key(g.M, 1);
            (void)multipolarity_key(g.M, -1);
            const ValueUnc v = get_number_with_unc(g.E, g.DE);
            (void)q_dq(v.value, v.unc, v.precision);
            (void)field_number(g.MR);
        }
        if (e->nrec()) (void)br_percentage(e->nrec()->BR);
    }
    // The reader on its own, as for a text that starts anywhere.
    for (char letter : {' ', 'A'}) {
        EnsdfOptions o;
        o.sink = &sink;
        (void)read_ensdf(text, letter, o);
    }
    // The same bytes as a catalog: every record it serves, with the
    // extension above A=272 when the file has one.
    Catalog catalog;
    if (catalog.Load(std::string(text), "fuzz", sink)) {
        for (int kind = 0; kind < kCatalogKinds; ++kind)
            for (int A = 1; A <= catalog.last_mass(); ++A) {
                CatalogRecord r;
                if (catalog.Find(kind, A, r, sink) == CatalogLookup::Found) (void)nuclide_list(r);
            }
    }
    return 0;
}
