#pragma once
// The viewer's transfers from the data server: the catalog ("catalog0.log")
// and nuclide files for "Select Nucleus" on the Internet source, with the
// server, port and root directory the settings file gives at each
// transfer. One transfer at a time; a new one cancels the one it replaces.
// What arrives is in place only after a successful transfer (see
// HttpTransfer): `arrived` is the completion step, `failed` carries the
// message naming host and status.

#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "common/diagnostics.hpp"
#include "common/settings.hpp"

namespace kestrova::remote {
class HttpTransfer;
}

namespace kestrova::shell::qt {

class InternetSource final : public QObject {
    Q_OBJECT
public:
    InternetSource(const common::Settings& settings, QObject* parent = nullptr);

    // The local file a transfer of `remote` (kind 2, 3 or 4) goes to, or
    // empty when the received name is refused.
    std::string target(int kind, const std::string& remote) const;

    // Starts fetching `remote`; false (with `failed` emitted) when the name
    // is refused. A transfer still running is cancelled (`cancelled`).
    bool start(int kind, const std::string& remote);
    // Stops the running transfer, which ends with `cancelled`.
    void cancel();
    bool running() const;
    int kind() const { return kind_; }

    // Milliseconds without a byte from the server before a transfer fails.
    void set_idle_timeout(int ms) { idle_timeout_ms_ = ms; }

signals:
    void progress(const QString& text);
    void arrived(int kind, const QString& path);
    void failed(int kind, const QString& message);
    // The transfer of `kind` was stopped (by the user, or replaced by
    // another): whoever waits for it stops waiting.
    void cancelled(int kind);

private:
    const common::Settings& settings_;
    remote::HttpTransfer* transfer_;
    int kind_ = 0;
    int idle_timeout_ms_ = 30000;
};

// Asks the line server of `kind` (reference queries, news, bug reports)
// with the wait cursor up. The reply, or nothing after a message: the
// network failure ("Kestrova - Network Error", its text followed by `note`)
// or the server's refusal ("Error in request.", the server's line).
std::optional<std::string> ask_line_server(const common::Settings& settings, int kind, const std::string& request,
                                           DiagnosticSink& sink, const std::string& note = {});

}  // namespace kestrova::shell::qt
