#pragma once
// Helpers of the Qt tests: a presenter that answers in place of the user
// and remembers what it was shown, a private application directory, the
// sample database, and waiting on the event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../shell/shell_test_support.hpp"
#include "shell/qt/message_presenter.hpp"

namespace kestrova::qttest {

using shell::test::read_file;
using shell::test::TempDir;
using shell::test::write_file;

class RecordingPresenter final : public shell::qt::MessagePresenter {
public:
    std::vector<Diagnostic> shown;
    std::vector<shell::Question> asked;
    std::deque<shell::Answer> answers;                       // default: Yes / Ok
    std::deque<std::optional<shell::qt::ChosenFile>> files;  // default: cancelled
    std::vector<shell::qt::FileRequest> file_requests;
    std::deque<std::optional<std::string>> texts;

    void show(const Diagnostic& d) override { shown.push_back(d); }
    shell::Answer ask(const shell::Question& q) override {
        asked.push_back(q);
        if (answers.empty()) return q.buttons == shell::Buttons::OkCancel ? shell::Answer::Ok : shell::Answer::Yes;
        const shell::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> ask_text(const std::string&, const std::string&, const std::string&) override {
        if (texts.empty()) return std::nullopt;
        auto t = texts.front();
        texts.pop_front();
        return t;
    }
    std::optional<shell::qt::ChosenFile> open_file(const shell::qt::FileRequest& r) override { return choose(r); }
    std::optional<shell::qt::ChosenFile> save_file(const shell::qt::FileRequest& r) override { return choose(r); }
    // Data-set choices offered (their preselected entries); each taken as offered.
    std::vector<int> dataset_offers;
    std::optional<int> choose_dataset(const std::vector<ensdf::DS>&, std::string_view, int preselected) override {
        dataset_offers.push_back(preselected);
        return preselected;
    }

    // Captions and texts shown, as "caption|text".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Diagnostic& d : shown) out.push_back(d.caption + "|" + d.text);
        return out;
    }

private:
    std::optional<shell::qt::ChosenFile> choose(const shell::qt::FileRequest& r) {
        file_requests.push_back(r);
        if (files.empty()) return std::nullopt;
        if (!files.front()) {
            files.pop_front();
            return std::nullopt;
        }
        const shell::qt::ChosenFile f = *files.front();
        files.pop_front();
        return f;
    }
};

// Runs the event loop until `done` holds or `limit_ms` passed; returns `done()`.
inline bool wait_until(const std::function<bool()>& done, int limit_ms = 20000) {
    QDeadlineTimer deadline(limit_ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets queued work (deferred deletes, zero timers) run.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

inline std::string sample_file() { return std::string(KESTROVA_SOURCE_DIR) + "/tests/data/098Ru.ens"; }

// A small database of our own fixtures (tests/data/*.ens), imported once per
// run by kestrova-cli.
inline const std::string& sample_database() {
    static TempDir dir;
    static const std::string root = [] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(std::string(KESTROVA_SOURCE_DIR) + "/tests/data"))
            if (e.path().extension() == ".ens") files.push_back(e.path().string());
        QStringList args{"import"};
        for (const auto& f : files) args << QString::fromStdString(f);
        args << "--to" << QString::fromStdString(dir / "db");
        QProcess p;
        p.start(KESTROVA_CLI, args);
        p.waitForFinished(60000);
        return dir / "db";
    }();
    return root;
}

// The (section, key) pairs of an INI text, in order.
inline std::vector<std::pair<std::string, std::string>> ini_keys(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string section;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        out.emplace_back(section, key);
    }
    return out;
}

}  // namespace kestrova::qttest
