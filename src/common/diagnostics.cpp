/*
 * Holds the shared sink that drops everything, and MessageDigest's two steps: report counts each
 * message, keeps the first kShown and sends later ones to the target's record only. finish then
 * hands on one message unchanged, or a single summary, and resets.
 */
#include "common/diagnostics.hpp"

namespace kestrova {

DiagnosticSink& null_sink() {
    // One static object, so every caller gets the same sink.
    static NullSink sink;
    return sink;
}

void MessageDigest::report(const Diagnostic& d) {
    ++count_;
    if (first_.size() < kShown)
        first_.push_back(d);
    else
        target_.record(d);
}

void MessageDigest::finish() {
    if (count_ == 0) return;
    if (count_ == 1) {
        target_.report(first_.front());
    } else {
        Diagnostic sum;
        sum.caption = first_.front().caption;
        sum.line = first_.front().line;
        sum.severity = Severity::Information;
        for (const Diagnostic& d : first_) {
            if (d.caption != sum.caption) sum.caption = "Kestrova";
            // Enum order decides, so kept Warning and Error messages give an Error summary.
            if (static_cast<int>(d.severity) > static_cast<int>(sum.severity)) sum.severity = d.severity;
        }
        sum.text = std::to_string(count_) + " messages while reading " + subject_ + "; the first " +
                   std::to_string(first_.size()) + ":";
        for (const Diagnostic& d : first_) {
            sum.text += "\n";
            if (d.line > 0) sum.text += "line " + std::to_string(d.line) + ": ";
            sum.text += d.caption + ": " + d.text;
        }
        // With 8 messages, 5 are listed and "(3 more in the debug log)" is added. report already
        // recorded those 3.
        if (count_ > first_.size())
            sum.text += "\n(" + std::to_string(count_ - first_.size()) + " more in the debug log)";
        // The listed messages are recorded too, so the debug log holds every message.
        for (const Diagnostic& d : first_) target_.record(d);
        target_.report(sum);
    }
    // The reset keeps the destructor's own call to finish from handing the same messages on twice.
    first_.clear();
    count_ = 0;
}

}  // namespace kestrova
