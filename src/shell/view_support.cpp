/*
 * Computes, without any window, what the views need: where a view's size and maximized state live
 * in the settings and what they default to, which data set a new view opens on, the text lines a
 * view shows of a data set and its selection, and the editor's conversion between Windows-1252
 * file bytes and UTF-8 text. frame_new_view starts from default_view_frame and overrides it with
 * what is stored under view_section and view_size_key, the same keys save_view_size and
 * save_view_maximized write. editor_text_of_file and file_bytes_of_editor_text share kCp1252High,
 * so text read by the first is written back by the second as the same bytes when every line ends
 * as the first line did.
 */
#include "shell/view_support.hpp"

#include <algorithm>
#include <cstdio>

#include "ensdf/level_document.hpp"

namespace kestrova::shell {

namespace {

// Produces "height,width", the form frame_new_view parses back with scan_int_list.
std::string size_text(int height, int width) { return std::to_string(height) + "," + std::to_string(width); }

// "name=value" with an uncertainty after a blank, or nothing when the value is empty.
void add_field(std::string& out, std::string_view name, std::string_view value, std::string_view unc) {
    if (value.empty()) return;
    // Fields after the first are joined by ", ", so a skipped empty field leaves no stray
    // separator; e.g. E="100", DE="5", then J="2+" gives "E=100 5, J=2+".
    if (!out.empty()) out += ", ";
    out += name;
    out += '=';
    out += value;
    if (!unc.empty()) {
        out += ' ';
        out += unc;
    }
}

// Strips blanks only, not tabs; empty or all-blank input gives an empty string, e.g. "  26FE "
// becomes "26FE".
std::string trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// One decimal place, e.g. 1234.56f gives "1234.6"; snprintf truncates rather than writing past the
// buffer.
std::string energy_text(float e) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(e));
    return buf;
}

}  // namespace

std::string_view view_section(ViewKind kind) {
    switch (kind) {
    case ViewKind::Table: return "Table View";
    case ViewKind::Chart: return "Chart";
    case ViewKind::LevelScheme: return "Level View";
    case ViewKind::Plot:
    // The editor shares the plot's section, so both read and write the same size and Maximized
    // keys.
    case ViewKind::Editor: return "Plot View";
    }
    // Reached only for a value outside the enumerators; it keeps every path returning a section.
    return "Plot View";
}

std::string_view view_size_key(ViewKind kind) { return kind == ViewKind::Chart ? "HeightWidth" : "ViewHeightWidth"; }

ViewFrame default_view_frame(ViewKind kind, int main_height, int main_width) {
    ViewFrame f;
    // Integer arithmetic: a main window of 800 by 1200 gives height 800*3/4+1 = 601 and width
    // 1200*7/8+1 = 1051, or 1200*5/6+1 = 1001 for a table.
    f.height = main_height * 3 / 4 + 1;
    f.width = kind == ViewKind::Table ? main_width * 5 / 6 + 1 : main_width * 7 / 8 + 1;
    return f;
}

ViewFrame frame_new_view(const Settings& s, ViewKind kind, int main_height, int main_width) {
    ViewFrame f = default_view_frame(kind, main_height, main_width);
    // The computed default is the fallback text, so a section with no size key reads back the
    // default itself.
    const std::string fallback = size_text(f.height, f.width);
    const Key size{view_section(kind), view_size_key(kind), fallback};
    const std::string text = s.get(size);
    // The numbers read replace the defaults in order: one number replaces only the height, none
    // leaves both.
    const std::vector<int> v = scan_int_list(text, 2);
    if (v.size() > 0) f.height = v[0];
    if (v.size() > 1) f.width = v[1];
    // The size text serves as fallback; a size made of digits does not begin with "y", so an
    // absent key reads as not maximized.
    const Key maximized{view_section(kind), "Maximized", text};
    f.maximized = s.get_yes(maximized);
    return f;
}

void save_view_size(const Settings& s, ViewKind kind, int height, int width) {
    // Writes the section and key frame_new_view reads, so the next new view of this kind opens at
    // this size.
    s.set(Key{view_section(kind), view_size_key(kind), ""}, size_text(height, width));
}

void save_view_maximized(const Settings& s, ViewKind kind, bool maximized) {
    s.set_yes(Key{view_section(kind), "Maximized", ""}, maximized);
}

int initial_dataset(std::optional<int> handed_index, std::optional<std::string_view> dsname,
                    const std::vector<ensdf::DS>& index) {
    // -1 marks a document without data sets, before any lookup is tried.
    if (index.empty()) return -1;
    // A handed name wins over a handed index; with neither, the empty name is looked up. std::max
    // turns any negative result of find_dataset into the first data set.
    if (dsname || !handed_index) return std::max(0, ensdf::find_dataset(index, dsname.value_or("")));
    const int i = *handed_index;
    // An index out of range falls back to the first data set, e.g. index 7 with 3 data sets gives
    // 0.
    return i >= 0 && i < static_cast<int>(index.size()) ? i : 0;
}

std::vector<std::string> dataset_summary(const ensdf::Ensdf& e, const ensdf::LevelSelection& sel) {
    std::vector<std::string> out;
    out.push_back("Data set: " + trimmed(e.nucid()) + " " + e.dsid());
    out.push_back(std::to_string(e.nLevel()) + " levels, " + std::to_string(e.nGamma()) + " gammas, " +
                  std::to_string(e.nDecay()) + " decays, " + std::to_string(e.nComm()) + " comments, " +
                  std::to_string(std::max(0, e.nBand() - 1)) + " bands");
    // Only levels marked kLevelSelected count; levels shown only as final levels do not.
    const int selected =
        static_cast<int>(std::count(sel.level_marks.begin(), sel.level_marks.end(), ensdf::kLevelSelected));
    // The "Shown" line is left out for a data set without levels.
    if (e.nLevel() > 0)
        out.push_back("Shown: " + std::to_string(selected) + " of " + std::to_string(e.nLevel()) + " levels, " +
                      std::to_string(sel.gamma_count) + " gammas, " + energy_text(sel.eMin) + " to " +
                      energy_text(sel.eMax) + " keV");
    // One line per parent record; each field with an empty value is dropped.
    for (const ensdf::PRec& p : e.parents()) {
        std::string f;
        add_field(f, "E", p.E, p.DE);
        add_field(f, "J", p.J, "");
        add_field(f, "T", p.T, p.DT);
        add_field(f, "Q", p.QP, p.DQP);
        out.push_back("Parent " + trimmed(p.nucid) + ": " + f);
    }
    if (const ensdf::QRec* q = e.qrec()) {
        std::string f;
        add_field(f, "Q-", q->QM, q->DQM);
        add_field(f, "SN", q->SN, q->DSN);
        add_field(f, "SP", q->SP, q->DSP);
        add_field(f, "QA", q->QA, q->DQA);
        // The Q reference follows the fields in parentheses.
        if (!q->QREF.empty()) f += " (" + q->QREF + ")";
        out.push_back("Q record: " + f);
    }
    if (e.nNSRKey() > 0) out.push_back("NSR keynumbers: " + std::to_string(e.nNSRKey()));
    return out;
}

std::vector<std::string> level_lines(const ensdf::Ensdf& e, const ensdf::LevelSelection& sel) {
    std::vector<std::string> out;
    const auto& levels = e.levels();
    // The gammas shown, by initial level, in one pass (in gamma order).
    const std::size_t n_levels = levels.size();
    // Gamma energies are gathered per initial level first, so the level loop needs no search of
    // the gammas: one pass over each list.
    std::vector<std::string> gammas_of(n_levels);
    for (std::size_t g = 0; g < e.gammas().size(); ++g) {
        const ensdf::Gamma& gm = e.gammas()[g];
        // A gamma whose initial level is negative or past the last level is left out.
        if (gm.initial < 0 || static_cast<std::size_t>(gm.initial) >= n_levels) continue;
        // A gamma past the end of gamma_marks counts as shown; only a kGammaNotShown mark hides
        // one.
        if (g < sel.gamma_marks.size() && sel.gamma_marks[g] == ensdf::kGammaNotShown) continue;
        std::string& gammas = gammas_of[static_cast<std::size_t>(gm.initial)];
        // The first gamma of a level is prefixed "gammas ", later ones ", ", e.g. "gammas 121.8,
        // 244.7".
        gammas += gammas.empty() ? "gammas " : ", ";
        gammas += gm.E;
    }
    for (int i = 0; i < e.nLevel(); ++i) {
        const int mark =
            i < static_cast<int>(sel.level_marks.size()) ? sel.level_marks[static_cast<std::size_t>(i)] : 1;
        if (mark == ensdf::kLevelNotShown) continue;
        const ensdf::Level& l = levels[static_cast<std::size_t>(i)];
        const std::string& gammas = gammas_of[static_cast<std::size_t>(i)];
        char buf[160];
        // Fixed-width columns padded with %-Ns; snprintf cuts the line at 159 characters when the
        // fields are longer.
        std::snprintf(buf, sizeof buf, "%c %-10s %-3s %-14s %-12s %s", mark == ensdf::kLevelFinalOnly ? '*' : ' ',
                      l.E.c_str(), l.DE.c_str(), l.J.c_str(), trimmed(l.T + " " + l.DT).c_str(), gammas.c_str());
        std::string line = buf;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<std::string> first_lines(std::string_view text, std::size_t max_lines) {
    std::vector<std::string> out;
    while (!text.empty() && out.size() < max_lines) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline still counts; text ending in "\n" yields no empty last
        // line, because the loop stops once the text is empty.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        // The cut comes before trimming, so blanks that end up last after the cut are dropped too.
        if (line.size() > 100) line = line.substr(0, 100);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.remove_suffix(1);
        out.emplace_back(line);
    }
    return out;
}

int first_listed_mass(const ensdf::Catalog& catalog, int kind) {
    // Messages from the catalog lookup are discarded.
    NullSink quiet;
    for (int A = 1; A <= catalog.last_mass(); ++A) {
        ensdf::CatalogRecord r;
        // The scan stops at the first mass with no record found, so masses after it are never
        // examined.
        if (catalog.Find(kind, A, r, quiet) != ensdf::CatalogLookup::Found) break;
        for (int i = 0; i < r.count(); ++i)
            if (r.available(i)) return A;
    }
    // 1 when no record found lists an available nuclide.
    return 1;
}

std::string bug_report_file_text(std::string_view editor_text) {
    std::string out;
    while (!editor_text.empty()) {
        const std::size_t nl = editor_text.find('\n');
        std::string_view line = editor_text.substr(0, nl);
        // A "\r" before the "\n" is dropped so lines already ending in "\r\n" do not get a second
        // "\r".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out += line;
        out += "\r\n";
        // Text ending in "\n" gives no extra empty line; a last line without a newline still gets
        // "\r\n".
        if (nl == std::string_view::npos) break;
        editor_text.remove_prefix(nl + 1);
    }
    return out;
}

int keynumber_window_height(int keynumbers, int line_height) {
    // E.g. 10 keynumbers at 16 pixels give 16*11 = 176; 30 give 496, held to 400; a negative count
    // counts as 0, leaving one line.
    return std::min(400, line_height * (std::max(0, keynumbers) + 1));
}

namespace {

// Windows-1252 codes 0x80..0x9F; 0 where the code has no character (those
// bytes are read as the control character of the same number).
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// One byte below 0x80, two below 0x800, three otherwise; e.g. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

EditorText editor_text_of_file(std::string_view bytes) {
    EditorText t;
    const std::size_t lf = bytes.find('\n');
    // Line ends are judged from the first line alone: "\r\n" there makes the whole text count as
    // CRLF.
    t.crlf = lf != std::string_view::npos && lf > 0 && bytes[lf - 1] == '\r';
    // One eighth extra room for bytes that grow into two- or three-byte UTF-8.
    t.utf8.reserve(bytes.size() + bytes.size() / 8);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only a "\r" directly before "\n" is dropped, and only in CRLF text; a lone "\r" stays.
        if (t.crlf && b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        char32_t c = b;
        // A byte 0x80..0x9F with a table entry becomes that character; any other byte keeps its
        // own value as code point, so 0xA0..0xFF become the same Latin-1 code points.
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80]) c = kCp1252High[b - 0x80];
        append_utf8(t.utf8, c);
    }
    return t;
}

std::string file_bytes_of_editor_text(std::string_view utf8, bool crlf) {
    std::string out;
    out.reserve(utf8.size() + (crlf ? utf8.size() / 40 : 0));
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        std::size_t n = 1;
        // Sequences of two or three bytes are decoded; a lead byte whose continuation bytes would
        // run past the end is taken as a code point by itself.
        if (b >= 0xC0 && b < 0xE0 && i + 1 < utf8.size()) {
            c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            n = 2;
        } else if (b >= 0xE0 && b < 0xF0 && i + 2 < utf8.size()) {
            c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            n = 3;
        } else if (b >= 0xF0) {
            c = U'?';
            n = std::min<std::size_t>(4, utf8.size() - i);
        }
        i += n;
        // In CRLF text every line feed goes back as "\r\n", restoring what reading dropped.
        if (c == U'\n' && crlf) {
            out += "\r\n";
            continue;
        }
        // Written as their own byte: ASCII, 0xA0..0xFF, and 0x80..0x9F without a table entry,
        // which reading left unchanged.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100) || (c >= 0x80 && c < 0xA0 && !kCp1252High[c - 0x80])) {
            out += static_cast<char>(c);
            continue;
        }
        // Any other character is looked up in the table by value; one the code page cannot hold is
        // written as "?".
        char byte = '?';
        for (int k = 0; k < 32; ++k)
            if (kCp1252High[k] == c) byte = static_cast<char>(0x80 + k);
        out += byte;
    }
    return out;
}

// E.g. 12 stays 12, while 0 or 40 gives the fallback.
int held_font_size(int size, int fallback) { return size >= 1 && size <= 28 ? size : fallback; }

ScreenRect hold_to_screens(ScreenRect r, const std::vector<ScreenRect>& screens) {
    // Without screen information the rectangle is kept as it is.
    if (screens.empty()) return r;
    // Starting at 1 keeps the clamp bounds ordered even for screens reported with zero size.
    int max_w = 1, max_h = 1;
    for (const ScreenRect& s : screens) {
        max_w = std::max(max_w, s.width);
        max_h = std::max(max_h, s.height);
    }
    // Held to 1 up to the largest screen in each direction, e.g. 5000 wide over screens 1920 and
    // 2560 wide becomes 2560.
    r.width = std::clamp(r.width, 1, max_w);
    r.height = std::clamp(r.height, 1, max_h);
    // Shown when a good part of its top (the title bar) lies on a screen.
    auto on = [&](const ScreenRect& s) {
        const long left = std::max<long>(r.x, s.x),
                   right = std::min<long>(static_cast<long>(r.x) + r.width, static_cast<long>(s.x) + s.width);
        // The top edge must lie on the screen at least 20 pixels above its bottom, and the overlap
        // across must reach 100 pixels, or the whole width of a narrower window; e.g. x=1900,
        // width 800 on a screen spanning 0..1920 overlaps 20 and fails. long keeps x+width from
        // overflowing int.
        return r.y >= s.y && r.y < static_cast<long>(s.y) + s.height - 20 && right - left >= std::min(r.width, 100);
    };
    for (const ScreenRect& s : screens)
        if (on(s)) return r;
    // Shown on no screen: moved to the first screen's corner and shrunk to fit it.
    const ScreenRect& first = screens.front();
    r.x = first.x;
    r.y = first.y;
    r.width = std::min(r.width, first.width);
    r.height = std::min(r.height, first.height);
    return r;
}

}  // namespace kestrova::shell
