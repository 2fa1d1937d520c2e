#pragma once
// The window of NSR references: the entries of a list (keynumber, reference,
// authors, title, keyword abstract) with their bold labels, and the
// commands to look up a typed keynumber, to open the author search and to
// save the list as text. Lookups are asked for through signals; the owner
// answers with setListing().

#include <QString>
#include <QWidget>

#include "nsr/nsr_library.hpp"

class QTextBrowser;

namespace kestrova::nsr::qt {

// The marked-up text of an entry as HTML (mtext::to_html): every group
// style, symbol characters as their letters ("K(|p)" reads "K(π)"), the
// rest escaped.
QString entry_html(const std::string& marked_up);

class ReferenceWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReferenceWindow(QWidget* parent = nullptr);

    void setListing(const Listing& listing);
    const Listing& listing() const { return listing_; }
    QString html() const;

    // "Save As": each entry's marked-up text and a line feed; false with
    // `error` set when the file could not be written.
    bool saveText(const QString& path, QString& error) const;

    // "Search Author" is checked while the author search is open.
    void setAuthorSearchShown(bool shown);

    // The typed-keynumber rule: trailing blanks cut; one character or none
    // becomes "00AA00".
    static QString typedKeyRef(const QString& typed);

public slots:
    void searchTyped();  // asks "Please type in NSR Keynumber?"
    void saveAs();

signals:
    void keyRefRequested(const QString& keyref);
    void authorSearchRequested();
    // "&Print..." and "Print Pre&view" of the listed entries.
    void printRequested(bool preview);

private:
    QTextBrowser* view_;
    class QAction* author_ = nullptr;
    Listing listing_;
};

}  // namespace kestrova::nsr::qt
