#pragma once
// The reference window's text as a printout's content: its lines, wrapped
// at the page width less two font heights and five units, one section.

#include <memory>
#include <string>
#include <vector>

#include "mtext/mtext.hpp"
#include "print/printout.hpp"

namespace kestrova::nsr {

class NsrPrintContent final : public print::PrintContent {
public:
    // `lines`: the marked-up lines as the window lists them (each entry's
    // display texts, then the separator line).
    explicit NsrPrintContent(std::vector<std::string> lines, int font_height = 13);

    int line_height(gfx::Canvas& canvas) override;
    std::vector<int> sections() const override { return {0}; }
    std::vector<int> line_tops(gfx::Canvas& canvas, int s, int page_width) override;
    void paint_section(gfx::Canvas& canvas, int s, const gfx::Rect& window) override;

private:
    std::vector<std::string> lines_;
    int font_;
    std::vector<std::unique_ptr<mtext::MText>> texts_;
    std::vector<int> tops_;
};

}  // namespace kestrova::nsr
