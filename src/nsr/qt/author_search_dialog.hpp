#pragma once
// The "Author Search" dialog: a name edit that selects the first name with
// the typed beginning (or the nearest before it), the list of names, two
// years, and Search, which hands the keynumbers of the selected author in
// those years to the reference window through a signal.

#include <QDialog>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "nsr/author_list.hpp"
#include "nsr/byte_source.hpp"

class QLineEdit;
class QListWidget;
class QSpinBox;

namespace kestrova::nsr::qt {

class AuthorSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit AuthorSearchDialog(QWidget* parent = nullptr);

    // Opens "authors.lis" and "authors.dic" (or the fetched "authors0.*");
    // false when either is missing or unusable.
    bool open(const QString& list_path, const QString& dic_path);

    QLineEdit* nameEdit() const { return name_; }
    QListWidget* names() const { return list_; }
    QSpinBox* year1() const { return year1_; }
    QSpinBox* year2() const { return year2_; }
    // The name of the selected author as the list writes it (before "#"),
    // empty when none is selected.
    QString selectedName() const;

public slots:
    void search();

signals:
    // The keynumbers found, blank-separated (empty when none).
    void keyRefRequested(const QString& keyref);

private:
    void on_typed(const QString& text);

    QLineEdit* name_;
    QListWidget* list_;
    QSpinBox *year1_, *year2_;
    FileSource list_file_, dic_file_;
    std::unique_ptr<AuthorDictionary> dictionary_;
};

}  // namespace kestrova::nsr::qt
