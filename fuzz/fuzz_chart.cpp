// Feeds arbitrary bytes to the chart readers: the chart file (read, the
// recipe's output items read from its lines, written, read again), the chart
// database (indexed, every record loaded and looked up), the decay database,
// and the expression compiler and evaluator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/chart.hpp"

using namespace kestrova;
using namespace kestrova::chart;

namespace {

class FixedSource final : public EvalSource {
public:
    int a() const override { return 10; }
    int z() const override { return 5; }
    Value variable(std::string_view name) const override { return Value{static_cast<double>(name.size()), false, '='}; }
    Value lookup(std::string_view, int db, int dn, int dz) const override {
        return Value{static_cast<double>(db + dn + dz), db != 0, '~'};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    NullSink sink;

    // Chart file.
    {
        Chart c;
        c.path = "/fuzz/chart.chr";
        ReadChartText(text, c, sink);
        // The recipe's output items read from the chart's own lines.
        int budget = 200;
        for (auto& chain : c.chains)
            for (auto& n : chain) {
                if (--budget < 0) break;
                double v = 0;
                (void)OutputItemValue(c.params, n.lines, c.params.maxout.empty() ? "E" : c.params.maxout, v);
                KeepLargestDataLine(c.params, n.lines);
            }
        const std::string saved = SaveChartText(c);
        Chart again;
        ReadChartText(saved, again, sink);
    }
    // Chart database and decay database over the same bytes.
    {
        Chart c;
        c.params.dbfn = {"a", "b"};
        for (int i = 0; i < 2; ++i) {
            c.db[i].text = std::string(text);
            c.db[i].open = true;
            c.IndexChartDB(i);
        }
        c.ParseDecayDB(text);
        c.params.isomer = size % 3;
        int budget = 200;
        for (const auto& chain : c.chains)
            for (const auto& n : chain) {
                if (--budget < 0) break;
                const auto vars = c.LoadRecord(n);
                for (const auto& v : vars) (void)c.LookupValue(n, v.name, 1, -1, 1);
            }
        c.ComputeValues();
        c.ComputeBins();
    }
    // Expression compiler and evaluator.
    {
        std::vector<Token> code;
        std::string error;
        const std::string_view expr = text.substr(0, 4096);
        if (CompileExpression(expr, code, error)) {
            std::vector<std::string> dbs{"nerith"};
            if (ScanParam(code, dbs, error)) (void)Evaluate(code, FixedSource());
        }
    }
    return 0;
}
