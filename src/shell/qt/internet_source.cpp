/*
 * Turns transfers from the data server into signals tagged with a kind, and asks line servers one
 * question at a time. InternetSource owns one HttpTransfer and relays its progress. It turns the
 * transfer's finished signal into arrived or failed, tagged with kind_, which start sets for each
 * new transfer. start cancels any transfer still running, resolves the local file through
 * remote::local_target, and builds the request from the endpoint the settings give for that kind.
 * ask_line_server stands apart: it waits in a nested event loop for one LineRequest, with a busy
 * cursor and a cancellable progress dialog, and reports failures through the sink.
 */
#include "shell/qt/internet_source.hpp"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>

#include "remote/keys.hpp"
#include "remote/qt/http_transfer.hpp"
#include "remote/qt/line_client.hpp"
#include "remote/qt/line_request.hpp"
#include "remote/remote_files.hpp"

namespace kestrova::shell::qt {

InternetSource::InternetSource(const common::Settings& settings, QObject* parent)
    : QObject(parent), settings_(settings), transfer_(new remote::HttpTransfer(this)) {
    connect(transfer_, &remote::HttpTransfer::progress, this, &InternetSource::progress);
    // kind_ is read when the signal arrives, not captured at start, so the result is labelled with
    // the kind of the most recent start.
    connect(transfer_, &remote::HttpTransfer::finished, this, [this](bool ok, const QString& path, const QString& m) {
        if (ok)
            emit arrived(kind_, path);
        else
            emit failed(kind_, m);
    });
}

std::string InternetSource::target(int kind, const std::string& remote) const {
    // A name local_target refuses comes back as the empty string, which start treats as the
    // refusal.
    return remote::local_target(kind, settings_.app_dir(), remote).value_or(std::string());
}

bool InternetSource::start(int kind, const std::string& remote) {
    // Cancelling before kind_ is overwritten makes `cancelled` carry the kind of the transfer
    // being replaced, not the new one.
    cancel();
    kind_ = kind;
    const std::string local = target(kind, remote);
    // Nothing is started here, but kind_ already holds the new kind and `failed` is emitted before
    // false is returned.
    if (local.empty()) {
        emit failed(
            kind,
            QStringLiteral("The name \"%1\" received from the server is refused.").arg(QString::fromStdString(remote)));
        return false;
    }
    // The endpoint is read from the settings at every start, so a changed server or port applies
    // from the next transfer on.
    const remote::Endpoint e = remote::endpoint(settings_, kind);
    remote::HttpRequest r;
    r.host = e.host;
    r.port = e.port;
    r.path = remote::request_path(kind, e.root, remote);
    r.target = local;
    r.idle_timeout_ms = idle_timeout_ms_;
    transfer_->start(r);
    return true;
}

void InternetSource::cancel() {
    // With nothing running no `cancelled` is emitted, so start can call this every time without a
    // spurious signal.
    if (!transfer_->running()) return;
    transfer_->cancel();
    emit cancelled(kind_);
}

bool InternetSource::running() const { return transfer_->running(); }

std::optional<std::string> ask_line_server(const common::Settings& settings, int kind, const std::string& request,
                                           DiagnosticSink& sink, const std::string& note) {
    const remote::Endpoint e = remote::endpoint(settings, kind);
    // The window goes on painting while the server answers; the progress
    // window (after a moment) offers Cancel.
    remote::LineRequest ask;
    // The lambda captures these locals by reference; that holds because the nested loop returns
    // before they go out of scope.
    QEventLoop wait;
    bool ok = false;
    std::string reply, error;
    QObject::connect(&ask, &remote::LineRequest::finished, &wait,
                     [&](bool done, const QByteArray& r, const QString& why) {
                         ok = done;
                         reply.assign(r.constData(), static_cast<std::size_t>(r.size()));
                         error = why.toStdString();
                         wait.quit();
                     });
    // A range of 0 to 0 gives a busy indicator; with the minimum duration of 400 ms, a quick
    // answer never shows the dialog.
    QProgressDialog progress(QStringLiteral("Waiting for the server at %1...").arg(QString::fromStdString(e.host)),
                             QStringLiteral("Cancel"), 0, 0, QApplication::activeWindow());
    progress.setWindowTitle(QStringLiteral("Kestrova"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    QObject::connect(&progress, &QProgressDialog::canceled, &ask, &remote::LineRequest::cancel);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    ask.start(e.host, e.port, request);
    // When the request is no longer running right after start, the loop is skipped; ok is then
    // true only if finished was already emitted.
    if (ask.running()) wait.exec();
    QApplication::restoreOverrideCursor();
    progress.reset();
    if (!ok) {
        // A request the user cancelled is no failure to report.
        if (error.rfind("cancelled", 0) != 0) sink.report("Kestrova - Network Error", error + note, Severity::Error);
        return std::nullopt;
    }
    // A reply that did arrive may still be the server's refusal; it is shown under the refusal
    // caption and no reply is returned.
    if (const auto refused = remote::refused_reply(reply)) {
        sink.report(std::string(remote::kRefusedCaption), *refused, Severity::Error);
        return std::nullopt;
    }
    return reply;
}

}  // namespace kestrova::shell::qt
