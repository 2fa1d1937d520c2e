#pragma once
// Reporting of problems from the plain library. The plain code never opens a
// message box: it hands a caption and a text to a sink, which the window
// program shows as a message box, the command line prints, and tests collect.

#include <string>
#include <vector>

namespace kestrova {

enum class Severity { Information, Warning, Error };

struct Diagnostic {
    std::string caption;
    std::string text;
    Severity severity = Severity::Error;
    long line = 0;  // 1-based line of the input the message concerns, 0 when unknown
};

class DiagnosticSink {
public:
    virtual ~DiagnosticSink() = default;
    virtual void report(const Diagnostic& d) = 0;
    void report(std::string caption, std::string text, Severity severity = Severity::Error,
                long line = 0) {
        report(Diagnostic{std::move(caption), std::move(text), severity, line});
    }
};

// Drops everything.
class NullSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    void report(const Diagnostic&) override {}
};

// Keeps everything, for tests and for batch reports.
class CollectingSink final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    void report(const Diagnostic& d) override { items.push_back(d); }
    std::vector<Diagnostic> items;
};

// The sink used when a caller passes none.
DiagnosticSink& null_sink();

}  // namespace kestrova
