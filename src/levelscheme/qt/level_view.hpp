#pragma once
// The level scheme window: a scroll area whose viewport paints a
// LevelScheme through the Qt surface. Everything it shows is computed by
// levelscheme/level_scheme.hpp; this class turns events into its commands.
//
// It stands on its own: give it a data set, a level filter and the settings
// file (or none) and embed it in any frame. Selection commands of its
// context menu belong to whoever embeds it and are passed on as requests
// (ensdf/qt/dataset_view.hpp).

#include <QAbstractScrollArea>
#include <QDialog>
#include <QPointer>

#include <functional>

#include "ensdf/ensdf.hpp"
#include "ensdf/qt/dataset_view.hpp"
#include "ensdf/selection.hpp"
#include "levelscheme/band_drag.hpp"
#include "levelscheme/keys.hpp"
#include "levelscheme/level_scheme.hpp"

class QMenu;

namespace kestrova::levelscheme::qt {

class LevelView : public QAbstractScrollArea, public ensdf::qt::DataSetView {
    Q_OBJECT
public:
    // `data` may be null (the view then says there is nothing to draw);
    // it must outlive the view or be replaced with set_dataset first.
    LevelView(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const common::Settings* settings,
              QWidget* parent = nullptr, DiagnosticSink* sink = nullptr);

    LevelScheme& scheme() { return scheme_; }
    const LevelScheme& scheme() const { return scheme_; }

    void set_dataset(ensdf::Ensdf* data);
    void set_filter(const ensdf::SelectLevelFilter& filter);
    // "Reset to default settings" of the application: the view's font sizes.
    void set_font_sizes(int level, int gamma, int decay);

    // The face of a data-set view.
    QWidget* widget() override { return this; }
    void UpdateDS(ensdf::Ensdf* data, const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection,
                  bool handed) override;
    void UpdateBand(const ensdf::SelectLevelFilter& filter, const ensdf::LevelSelection* selection) override;
    void set_font_sizes(const common::ViewFontSizes& sizes) override;
    bool handles(int id) const override;
    void command(int id) override;
    bool installed(int id) const override;
    std::optional<bool> checked(int id) const override;
    std::optional<ensdf::qt::PrintJob> print_job(const std::string& file_path) override;
    bool save_own_size() override;
    // The status line's text while the mouse rests on nothing: the gamma
    // layer shown, after what a crowded data set's narrowing said.
    QString resting_status() const;

    // The question whether a dragged band column swaps places (true) or
    // changes the spacing; a message box unless replaced.
    void set_swap_question(std::function<bool()> ask) { ask_swap_ = std::move(ask); }
    bool hand_mode() const { return hand_mode_; }

    QSize sizeHint() const override;
    // The context menu (also offered on a right-button release).
    QMenu* context_menu();

public slots:
    void increase_scale();
    void decrease_scale();
    void auto_scale();
    void set_scale();  // dialog "Scale"
    void set_layer();  // dialog "Layer"
    void hide_gammas();
    void show_all_gammas();
    void lower_layer();
    void higher_layer();
    void set_level_font_size();  // dialog "Level Fontsize"
    void set_gamma_font_size();  // dialog "Gamma Fontsize"
    void set_decay_font_size();  // dialog "Decay Fontsize"
    void toggle_legend();
    void toggle_parent();
    void save_view_size();
    void reset_columns();
    void set_hand_mode(bool on);                   // scrolling by dragging
    void hand_cursor() { set_hand_mode(true); }    // command 33
    void arrow_cursor() { set_hand_mode(false); }  // command 34
    void coincidences();                           // dialog "Coincidence"
    void energy_gate();                            // dialog "Set Energy Gate"
    void memory_operations();                      // modeless dialog "Memory Operation"
    void undo_gating();
    // The memory operations on their own: the storage memory (A to D) is
    // asked for, then the Display is stored into it, exchanged with it, or
    // Or-ed with it.
    void store_display();
    void exchange_display();
    void or_display();

signals:
    // The memory dialog's view of the memories changed (after any gating
    // operation, from the dialog, the menus or the mouse).
    void gating_changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ask_font_size(FontKind kind);
    void sync_scroll_bars();
    void changed();
    // After a gating operation: repaint, and the memory dialog follows.
    void gated();
    // The storage memory 1..4 (A..D) the user picks; nothing when cancelled.
    std::optional<int> ask_memory(const QString& operation);
    void laid_out();

    LevelScheme scheme_;
    bool syncing_ = false;
    QMenu* menu_ = nullptr;

    // Mouse moves of the rearrangement.
    gfx::Point document_point(const QPointF& p) const;
    void relayout_bands();
    BandMover mover_;
    int title_selected_ = -1, title_edge_ = -1;
    double title_drag_x_ = 0;  // document x of a dragged title edge
    int handle_ = 0;
    double handle_x_ = 0;  // window x of a held handle's guide
    bool hand_mode_ = false, hand_dragging_ = false;
    QPoint hand_press_;
    std::function<bool()> ask_swap_;
    QPointer<QDialog> memory_dialog_;
    bool crowding_pending_ = false;  // a new whole data set: check it after its first layout
    QString layer_text_;
    QString narrowed_text_;  // what the narrowing of a crowded data set said
    QString status_;         // the last status text sent
    void send_status(const QString& text);
};

}  // namespace kestrova::levelscheme::qt
