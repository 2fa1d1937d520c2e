#pragma once
// Line reading and fixed-column access for 80-column card records.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrova::ensdf {

// Walks the lines of a text. A line ends at LF, at CR, or at CR LF (one end).
class LineCursor {
public:
    explicit LineCursor(std::string_view text, std::size_t pos = 0) : text_(text), pos_(pos) {}

    // The next line without its end, or false at the end of the text.
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const char* b = text_.data() + pos_;
        const std::size_t rem = text_.size() - pos_;
        const void* nl = std::memchr(b, '\n', rem);
        std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - b) : rem;
        if (const void* cr = std::memchr(b, '\r', len)) {
            len = static_cast<std::size_t>(static_cast<const char*>(cr) - b);
            pos_ += len + 1;
            if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        } else {
            pos_ += nl ? len + 1 : len;
        }
        line = std::string_view(b, len);
        ++lines_;
        return true;
    }

    std::size_t position() const { return pos_; }
    long lines_read() const { return lines_; }
    bool at_end() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    long lines_ = 0;
};

// One record padded with blanks and cut to 80 columns.
class Card {
public:
    static constexpr int kWidth = 80;

    Card() {
        std::memset(c_, ' ', sizeof c_);
        c_[kWidth] = 0;
    }
    explicit Card(std::string_view line) { assign(line); }

    void assign(std::string_view line) {
        const std::size_t n = line.size() < kWidth ? line.size() : kWidth;
        std::memcpy(c_, line.data(), n);
        std::memset(c_ + n, ' ', kWidth - n);
        c_[kWidth] = 0;
    }

    // Column n, counted from 1.
    char col(int n) const { return c_[n - 1]; }
    char ucol(int n) const { return upper(c_[n - 1]); }

    // Columns a..b, blank-trimmed.
    std::string_view field(int a, int b) const {
        const char* s = c_ + a - 1;
        const char* e = c_ + b;
        while (s < e && *s == ' ') ++s;
        while (e > s && e[-1] == ' ') --e;
        return std::string_view(s, static_cast<std::size_t>(e - s));
    }
    std::string_view raw(int a, int b) const {
        return std::string_view(c_ + a - 1, static_cast<std::size_t>(b - a + 1));
    }
    std::string_view text() const { return std::string_view(c_, kWidth); }
    bool blank() const {
        for (int i = 0; i < kWidth; ++i)
            if (c_[i] != ' ') return false;
        return true;
    }
    bool blank(int a, int b) const {
        for (int i = a - 1; i < b; ++i)
            if (c_[i] != ' ') return false;
        return true;
    }

    static char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; }
    static char lower(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

private:
    char c_[kWidth + 1];
};

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace kestrova::ensdf
