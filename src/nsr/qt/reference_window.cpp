/*
 * Shows a Listing as HTML in a text browser and offers toolbar commands. Saving works here; the
 * typed-keynumber lookup, the author search and printing are passed on as signals. setListing
 * stores a copy and rebuilds the whole view from html(). saveText and the typed-search prompt both
 * read that stored copy, so they see the last listing set.
 */
#include "nsr/qt/reference_window.hpp"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include "mtext/plain_text.hpp"
#include "nsr/byte_source.hpp"

namespace kestrova::nsr::qt {

QString entry_html(const std::string& s) { return QString::fromUtf8(mtext::to_html(s)); }

ReferenceWindow::ReferenceWindow(QWidget* parent) : QWidget(parent), view_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Nuclear Science References"));
    auto* bar = new QToolBar(this);
    bar->addAction(QStringLiteral("&Search NSR..."), this, &ReferenceWindow::searchTyped);
    author_ = bar->addAction(QStringLiteral("Search A&uthor..."), this, &ReferenceWindow::authorSearchRequested);
    author_->setCheckable(true);
    // A click asks for the search; the check mark follows the dialog.
    connect(author_, &QAction::triggered, author_, [this] { author_->setChecked(!author_->isChecked()); });
    bar->addAction(QStringLiteral("Save &As..."), this, &ReferenceWindow::saveAs);
    bar->addAction(QStringLiteral("&Print..."), this, [this] { emit printRequested(false); });
    bar->addAction(QStringLiteral("Print Pre&view"), this, [this] { emit printRequested(true); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(view_);
}

QString ReferenceWindow::html() const {
    // A failed lookup that has a key text shows one sentence with the key in bold markup instead
    // of entries; a failed one without a key text falls through and lists its texts.
    if (listing_.error && !listing_.keyref.empty())
        return QStringLiteral("References ") + entry_html("{B" + listing_.keyref + "}") +
               QStringLiteral(" not available.");
    QString h;
    // Each entry text becomes its own paragraph.
    for (const auto& t : listing_.texts) h += QStringLiteral("<p>") + entry_html(t) + QStringLiteral("</p>");
    return h;
}

void ReferenceWindow::setAuthorSearchShown(bool shown) { author_->setChecked(shown); }

void ReferenceWindow::setListing(const Listing& listing) {
    listing_ = listing;
    view_->setHtml(html());
}

bool ReferenceWindow::saveText(const QString& path, QString& error) const {
    std::string text;
    // The file holds the raw marked-up texts, one per line, not the HTML shown.
    for (const auto& t : listing_.texts) text += t + "\n";
    std::string why;
    // The reason text of write_file_atomic is passed to the caller unchanged.
    if (!write_file_atomic(path.toStdString(), text, why)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

QString ReferenceWindow::typedKeyRef(const QString& typed) {
    QString t = typed;
    while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
    return t.size() <= 1 ? QStringLiteral("00AA00") : t;
}

void ReferenceWindow::searchTyped() {
    bool ok = false;
    const QString typed = QInputDialog::getText(this, QStringLiteral("Nuclear Science References"),
                                                QStringLiteral("Please type in NSR Keynumber?"), QLineEdit::Normal,
                                                QString::fromStdString(listing_.keyref).left(100), &ok);
    // A cancelled prompt sends nothing.
    if (ok) emit keyRefRequested(typedKeyRef(typed.left(100)));
}

void ReferenceWindow::saveAs() {
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), QString(),
                                                QStringLiteral("Text files (*.txt *.TXT)"));
    if (path.isEmpty()) return;
    // Only a path without any point at all gets ".txt" appended.
    if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".txt");
    QString error;
    if (!saveText(path, error)) QMessageBox::warning(this, QStringLiteral("Kestrova -- File error"), error);
}

}  // namespace kestrova::nsr::qt
