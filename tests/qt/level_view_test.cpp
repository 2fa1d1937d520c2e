// The level view turns mouse events into gating and rearrangement: a click
// on an arrow marks it, Ctrl+click on a level gates its gammas, hovering
// over an arrow with no final level says so, and a band column dragged past
// its neighbour swaps with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

#include "../levelscheme/scheme_test_support.hpp"
#include "ensdf/selection.hpp"
#include "levelscheme/band_drag.hpp"
#include "levelscheme/hit_test.hpp"
#include "levelscheme/qt/level_view.hpp"

namespace kestrova::levelscheme {
namespace {

using test::DataSet;

std::unique_ptr<ensdf::Ensdf> cascade() {
    DataSet d("ADOPTED LEVELS, GAMMAS");
    d.level("0", "0+", "STABLE").level("100", "2+").gamma("100").level("300", "4+").gamma("200");
    d.level("1000", "8+").gamma("700").gamma("777");
    return d.build();
}

struct Shown {
    qt::LevelView view;
    Shown(ensdf::Ensdf* e, const ensdf::SelectLevelFilter& f) : view(e, f, nullptr) {
        view.resize(900, 700);
        view.grab();  // lays out and paints
    }
    const SchemeLayout& L() const { return view.scheme().layout(); }
    QPointF window(gfx::Point doc) const { return {doc.x - L().scroll_x + L().left_margin, doc.y - L().scroll_y}; }
    void send(QEvent::Type type, gfx::Point doc, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF p = window(doc);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent ev(type, p, view.viewport()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button,
                       buttons, mods);
        QApplication::sendEvent(view.viewport(), &ev);
    }
    void click(gfx::Point doc, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, doc, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, doc, Qt::LeftButton, mods);
    }
    gfx::Point on_gamma(int g) const {
        const int i = L().ds->gammas()[static_cast<std::size_t>(g)].initial;
        return {static_cast<double>(L().ix[static_cast<std::size_t>(g)]),
                L().y0 - (L().ideal_of(i) + gamma_end_height(L(), i, g)) / 2.0};
    }
};

TEST(LevelViewMouse, ClickMarksAGammaCtrlClickGatesALevel) {
    auto e = cascade();
    Shown t(e.get(), {});
    ASSERT_GT(t.L().y0, -50);
    t.click(t.on_gamma(1));
    EXPECT_EQ(t.view.scheme().gating().state(1), 3);
    EXPECT_EQ(t.view.scheme().gating().op(), OpGammaClick);

    const int level = 2;  // 300 keV: its own gamma and the one feeding it
    const gfx::Point label{(t.L().col.x1 + t.L().col.x2) / 2.0, t.L().y0 - t.L().placed_of(level) - 2.0};
    ASSERT_EQ(hit_level(t.L(), label), level);
    t.click(label, Qt::ControlModifier);
    EXPECT_EQ(t.view.scheme().gating().display_states(), std::vector<int>({0, 1, 1, 0}));
    EXPECT_EQ(t.view.scheme().gating().description(0), "300L");

    // A click on nothing shows everything again.
    t.click({(t.L().col.x3 + t.L().col.x4) / 2.0 + 7, t.L().y0 + 5.0});
    EXPECT_EQ(t.view.scheme().gating().display_states(), std::vector<int>({1, 1, 1, 1}));
}

// Answers the next modal dialog with `act` once it is open.
void answer(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) act(*d);
    });
}

TEST(LevelViewDialogs, EnergyGateOkAndCoincidenceCancel) {
    auto e = cascade();
    Shown t(e.get(), {});
    Gating& G = t.view.scheme().gating();
    answer([](QDialog& d) {
        const auto edits = d.findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 16);
        edits[0]->setText("150");
        edits[1]->setText("800");
        d.findChildren<QRadioButton*>()[0]->setChecked(true);
        d.accept();
    });
    t.view.energy_gate();
    EXPECT_EQ(G.display_states(), std::vector<int>({0, 1, 1, 1}));
    EXPECT_EQ(G.description(0), "G1");
    // Cancel of the coincidence dialog leaves the display and the last
    // operation as they were: no gammas are turned into gates.
    answer([](QDialog& d) { d.reject(); });
    t.view.coincidences();
    EXPECT_EQ(G.display_states(), std::vector<int>({0, 1, 1, 1}));
    EXPECT_EQ(G.op(), OpEnergyGate);
    // OK: the shown gammas become Or gates.
    answer([](QDialog& d) { d.accept(); });
    t.view.coincidences();
    EXPECT_EQ(G.op(), OpCoincidence);
    EXPECT_EQ(G.coin_mode(), CoinOr);
    EXPECT_EQ(G.state(1) & 2, 2);
}

TEST(LevelViewDialogs, MemoryDialogStoresIntoTheChosenMemory) {
    auto e = cascade();
    Shown t(e.get(), {});
    Gating& G = t.view.scheme().gating();
    G.set_energy_gate(150, 250);
    t.view.memory_operations();
    QDialog* d = t.view.findChild<QDialog*>();
    ASSERT_NE(d, nullptr);
    auto button = [&](const QString& text) -> QPushButton* {
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    };
    ASSERT_NE(button("Store"), nullptr);
    button("Store")->click();
    EXPECT_EQ(G.op(), OpEnergyGate);  // waits for a memory
    button("B")->click();
    EXPECT_EQ(G.op(), OpStore + 2);
    EXPECT_EQ(G.state(1, 2), 1);
    EXPECT_EQ(G.description(2), "G1");
    button("Reset")->click();
    EXPECT_EQ(G.description(0), "all");
    // A second request raises the open dialog rather than a new one.
    t.view.memory_operations();
    EXPECT_EQ(t.view.findChildren<QDialog*>().size(), 1);
    d->close();
}

TEST(LevelViewMouse, HoverOverAnArrowWithNoFinalLevel) {
    auto e = cascade();
    ASSERT_EQ(e->gammas()[3].final, -1);
    Shown t(e.get(), {});
    QString status = "unset";
    QObject::connect(&t.view.requests(), &ensdf::qt::DataSetRequests::status_text,
                     [&](const QString& s) { status = s; });
    t.send(QEvent::MouseMove, t.on_gamma(3), Qt::NoButton);
    EXPECT_EQ(status.toStdString(), "777 from [1000 8+] to [unplaced]");
    // Away from the gammas the status line says what it says at rest.
    t.send(QEvent::MouseMove, {-300, -300}, Qt::NoButton);
    EXPECT_EQ(status, t.view.resting_status());
}

TEST(LevelViewMouse, DraggedBandColumnSwapsAndTheOrderIsKept) {
    auto r = test::load_dataset("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    if (!r) GTEST_SKIP() << "ensdf.156 not available";
    Shown t(r->ensdf.get(), ensdf::band_filter("AB"));
    ASSERT_TRUE(t.L().band_mode);
    ASSERT_EQ(t.L().nband, 2);
    const std::string before = t.L().selbands;
    t.view.set_swap_question([] { return true; });
    const gfx::Rect c0 = band_column_rect(t.L(), 0);
    const gfx::Point from{(c0.left + c0.right) / 2, c0.bottom - 2};
    const double dx = t.L().bands[1].x0 - t.L().bands[0].x0 + 10;
    t.send(QEvent::MouseButtonPress, from);
    t.send(QEvent::MouseButtonRelease, {from.x + dx, from.y});
    const std::string after{before[1], before[0]};
    EXPECT_EQ(t.L().selbands, after);
    EXPECT_EQ(t.view.scheme().filter().selbands, after);
    // The view opened again with its filter keeps the order.
    Shown again(r->ensdf.get(), t.view.scheme().filter());
    EXPECT_EQ(again.L().selbands, after);
}

TEST(LevelViewMouse, HandMadeOrderOfThreeBandsIsKeptOnReopening) {
    auto r = test::load_dataset("ensdf.156", "ADOPTED LEVELS, GAMMAS", "156DY");
    if (!r) GTEST_SKIP() << "ensdf.156 not available";
    Shown t(r->ensdf.get(), ensdf::band_filter("ABC"));
    ASSERT_EQ(t.L().nband, 3);
    const std::string before = t.L().selbands;
    t.view.set_swap_question([] { return true; });
    const gfx::Rect c0 = band_column_rect(t.L(), 0);
    const gfx::Point from{(c0.left + c0.right) / 2, c0.bottom - 2};
    const double dx = t.L().bands[1].x0 - t.L().bands[0].x0 + 10;
    t.send(QEvent::MouseButtonPress, from);
    t.send(QEvent::MouseButtonRelease, {from.x + dx, from.y});
    const std::string after{before[1], before[0], before[2]};
    ASSERT_EQ(t.L().selbands, after);
    Shown again(r->ensdf.get(), t.view.scheme().filter());
    EXPECT_EQ(again.L().selbands, after);
}

}  // namespace
}  // namespace kestrova::levelscheme
