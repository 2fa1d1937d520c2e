// Feeds arbitrary bytes to the other readers of outside text: the settings
// file, the second-instance request and marked-up text (layout and drawing).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ini_file.hpp"
#include "gfx/recording_canvas.hpp"
#include "mtext/mtext.hpp"
#include "shell/handover.hpp"

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    (void)shell::ini_lookup(text, "General", "Debug");
    (void)shell::ini_lookup(text, "Recent Files", "File1");
    if (auto updated = shell::ini_update(text, "ENSDF DATABASE", "CatalogDir", "/data/ensdf"))
        (void)shell::ini_lookup(*updated, "ENSDF DATABASE", "CatalogDir");

    (void)shell::decode_handover(text);

    // Marked-up text, at a few widths including ones narrower than a character.
    const std::string_view markup = text.substr(0, 2048);
    gfx::RecordingCanvas canvas;
    for (int width : {600, 40, 3}) {
        mtext::LayoutParams p;
        p.width = width;
        mtext::MText m(markup);
        m.layout(canvas, p);
        m.draw(canvas, 0, 20);
        mtext::MText plain(markup);
        plain.layout_plain(canvas, p);
        plain.draw(canvas, 0, 20);
    }
    (void)mtext::draw_markup_line(canvas, markup, 0, 20, 13);
    return 0;
}
