#pragma once
// Reporting of problems from the plain library. The plain code never opens a
// message box: it hands a caption and a text to a sink, which the window
// program shows as a message box, the command line prints, and tests collect.

#include <cstddef>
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
    void report(std::string caption, std::string text, Severity severity = Severity::Error, long line = 0) {
        report(Diagnostic{std::move(caption), std::move(text), severity, line});
    }
    // A message kept for the record only (the window program's debug log);
    // nothing is shown. Dropped by default.
    virtual void record(const Diagnostic&) {}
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

// Gathers the messages of one piece of work (reading one data set) and
// hands them on once, when it ends: a lone message as it came; several as
// one message giving their count and the first few, the others only for the
// record. A damaged file thus gives one message per data set, not one per
// record.
class MessageDigest final : public DiagnosticSink {
public:
    using DiagnosticSink::report;
    static constexpr std::size_t kShown = 5;
    // `subject` names the work in the summary ("data set \"ADOPTED LEVELS\"").
    MessageDigest(DiagnosticSink& target, std::string subject) : target_(target), subject_(std::move(subject)) {}
    ~MessageDigest() override { finish(); }
    MessageDigest(const MessageDigest&) = delete;
    MessageDigest& operator=(const MessageDigest&) = delete;

    void report(const Diagnostic& d) override;
    void record(const Diagnostic& d) override { target_.record(d); }
    // Hands on what was gathered; called by the destructor too.
    void finish();
    std::size_t count() const { return count_; }

private:
    DiagnosticSink& target_;
    std::string subject_;
    std::vector<Diagnostic> first_;
    std::size_t count_ = 0;
};

// The sink used when a caller passes none.
DiagnosticSink& null_sink();

}  // namespace kestrova
