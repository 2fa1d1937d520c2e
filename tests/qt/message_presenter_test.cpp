// The message boxes of the window program: what they show of a text.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "shell/qt/message_presenter.hpp"

namespace kestrova::shell::qt {
namespace {

// Closes the next modal message box as soon as it shows and remembers the
// text format and text it had.
struct BoxWatcher {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool seen = false;
    void arm() {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return arm();
            seen = true;
            format = box->textFormat();
            text = box->text();
            box->done(QMessageBox::Ok);
        });
    }
};

TEST(MessagePresenter, NamesInMessagesAreShownAsPlainText) {
    // A file named like markup is shown as written, in notices and questions.
    DialogPresenter presenter(nullptr);
    const std::string name = "Failed to open \"<img src=x>.txt\"";
    BoxWatcher notice;
    notice.arm();
    presenter.show(Diagnostic{"Kestrova", name, Severity::Error, 0});
    ASSERT_TRUE(notice.seen);
    EXPECT_EQ(notice.format, Qt::PlainText);
    EXPECT_EQ(notice.text.toStdString(), name);

    BoxWatcher question;
    question.arm();
    presenter.ask(Question{"Kestrova", "Save <b>changes</b>?", Buttons::YesNo});
    ASSERT_TRUE(question.seen);
    EXPECT_EQ(question.format, Qt::PlainText);
}

}  // namespace
}  // namespace kestrova::shell::qt
