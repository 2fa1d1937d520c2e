#pragma once
// The page the main window shows instead of its empty window area while no
// usable nuclear database is configured: one click each to open the sample
// database, to import ENSDF files, or to choose the folder of a database.

#include <QWidget>

class QLabel;
class QPushButton;

namespace kestrova::shell::qt {

class StartPage final : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);

    // Why no database is in use, in a sentence ("" when one is).
    void set_reason(const QString& reason);
    // The sample database is offered only when its files are found.
    void set_sample_available(bool available);

    QPushButton* sample_button() const { return sample_; }
    QPushButton* import_button() const { return import_; }
    QPushButton* folder_button() const { return folder_; }
    QPushButton* close_button() const { return close_; }
    QString reason() const;

signals:
    void openSampleRequested();
    void importRequested();
    void chooseFolderRequested();
    void closeRequested();

private:
    QLabel* reason_ = nullptr;
    QPushButton* sample_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* folder_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace kestrova::shell::qt
