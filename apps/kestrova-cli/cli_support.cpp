#include "cli_support.hpp"

#include <cstdio>

namespace kestrova::cli {

void StderrSink::report(const Diagnostic& d) {
    std::string text = d.text;
    for (auto& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
    std::fprintf(stderr, "%s:%ld: %s: %s\n", file_.c_str(), d.line, d.caption.c_str(), text.c_str());
}

int load_dataset(const std::string& file, std::size_t ds, const char* prefix, LoadedDataSet& out) {
    std::string error;
    if (!ensdf::read_file(file, out.text, error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitIo;
    }
    out.index = ensdf::scan_datasets(out.text);
    if (out.index.empty()) {
        std::fprintf(stderr, "%s%s: no data set found\n", prefix, file.c_str());
        return kExitBadInput;
    }
    if (ds >= out.index.size()) {
        std::fprintf(stderr, "%s%s has %zu data sets; --ds must be below that\n", prefix, file.c_str(),
                     out.index.size());
        return kExitBadInput;
    }
    StderrSink sink(file);
    out.ensdf = ensdf::parse_dataset(out.text, out.index, ds, false, &sink);
    if (!out.ensdf) {
        std::fprintf(stderr, "%s%s: data set %zu could not be read\n", prefix, file.c_str(), ds);
        return kExitBadInput;
    }
    return 0;
}

}  // namespace kestrova::cli
