/*
 * Builds the page shown while no database is in use. It has a bold title at 1.6 times the normal
 * size, a wrapping label giving the reason, a grid of three buttons each with an explaining label
 * beside it, and a flat close button. The block is capped in width and centred near the top. Each
 * button's click is passed straight on as one of the page's signals, so the page itself acts on
 * nothing. Its only state is the reason text and whether the sample button is enabled.
 */
#include "shell/qt/start_page.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrova::shell::qt {

StartPage::StartPage(QWidget* parent) : QWidget(parent) {
    setObjectName("startPage");
    // Without auto-fill the palette's Window colour would not be painted behind the page.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(246, 246, 242));
    setPalette(p);

    auto* title = new QLabel("Welcome to Kestrova", this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    title->setFont(big);
    reason_ = new QLabel(this);
    reason_->setObjectName("startReason");
    reason_->setWordWrap(true);

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(16);
    choices->setVerticalSpacing(10);
    // Puts a button in column 0 and its explanation in column 1 of the given row. It returns the
    // button so the caller can keep it and connect it.
    const auto add = [&](int row, const QString& button, const QString& object, const QString& text) {
        auto* b = new QPushButton(button, this);
        b->setObjectName(object);
        b->setMinimumWidth(220);
        auto* l = new QLabel(text, this);
        choices->addWidget(b, row, 0);
        choices->addWidget(l, row, 1);
        return b;
    };
    sample_ =
        add(0, "Open the sample database", "openSample", "Real evaluated data bundled with Kestrova: seven mass chains of ENSDF, on the half-life chart.");
    import_ = add(1, "Import ENSDF files...", "importEnsdf",
                  "Build a database from ENSDF files, or from a folder of them (ensdf.001 ... ensdf.300).");
    folder_ = add(2, "Choose a database folder...", "chooseDatabase",
                  "Use a database built earlier: the folder holding its catalog.log.");
    // The explanation column takes all spare width, while the buttons keep their 220-pixel
    // minimum.
    choices->setColumnStretch(1, 1);

    close_ = new QPushButton("Close this page", this);
    close_->setObjectName("closeStartPage");
    close_->setFlat(true);

    auto* inner = new QVBoxLayout;
    inner->addWidget(title);
    inner->addSpacing(8);
    inner->addWidget(reason_);
    inner->addSpacing(16);
    inner->addLayout(choices);
    inner->addSpacing(16);
    inner->addWidget(close_, 0, Qt::AlignLeft);
    auto* holder = new QWidget(this);
    holder->setLayout(inner);
    // The 900-pixel cap keeps the text from spreading across a wide window.
    holder->setMaximumWidth(900);

    auto* outer = new QVBoxLayout(this);
    // Stretch 1 above and 2 below put the block about a third of the way down the page.
    outer->addStretch(1);
    outer->addWidget(holder, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    // Signal-to-signal connections: a click is simply re-emitted by the page.
    connect(sample_, &QPushButton::clicked, this, &StartPage::openSampleRequested);
    connect(import_, &QPushButton::clicked, this, &StartPage::importRequested);
    connect(folder_, &QPushButton::clicked, this, &StartPage::chooseFolderRequested);
    connect(close_, &QPushButton::clicked, this, &StartPage::closeRequested);
}

void StartPage::set_reason(const QString& reason) {
    reason_->setText(reason);
    // An empty reason hides the label rather than leaving an empty line in the layout.
    reason_->setVisible(!reason.isEmpty());
}

QString StartPage::reason() const { return reason_->text(); }

void StartPage::set_sample_available(bool available) { sample_->setEnabled(available); }

}  // namespace kestrova::shell::qt
