/*
 * Builds the HTTP/1.0 request and reads a reply's head from whatever bytes have arrived. The
 * transfer calls parse_http_head again on its growing buffer until the state leaves NeedMore. The
 * file also checks whether the start of a received data file can be ENSDF text. Only ASCII letters
 * are folded in the comparisons, so header names and the ".enx" and ".ens" extensions match in any
 * case.
 */
#include "remote/http_reply.hpp"

#include <cstdio>

namespace kestrova::remote {

namespace {

// Folds ASCII letters only; every other byte is kept.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i])) return false;
    return true;
}

// Strips blanks and tabs at both ends and a carriage return at the end, so lines split at "\n"
// from a CRLF reply come out clean.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// For example host "data", port 8080 and an empty path give "GET / HTTP/1.0" with "Host:
// data:8080"; port 80 is left out of the Host line. Identity encoding is asked for, so the body
// arrives as the file's bytes.
std::string http_request_text(std::string_view host, int port, std::string_view path) {
    std::string r = "GET ";
    r.append(path.empty() ? std::string_view("/") : path);
    r += " HTTP/1.0\r\nHost: ";
    r.append(host);
    if (port != 80) r += ":" + std::to_string(port);
    r += "\r\nAccept-Encoding: identity\r\nUser-Agent: Kestrova\r\nConnection: close\r\n\r\n";
    return r;
}

HttpHead parse_http_head(std::string_view bytes) {
    HttpHead h;
    constexpr std::string_view kHttp = "HTTP/";
    // Until five bytes are in, a reply that agrees with "HTTP/" so far may
    // still be one.
    if (!starts_nocase(kHttp, bytes.substr(0, kHttp.size()))) {
        h.state = HttpHead::State::NoStatusLine;
        return h;
    }
    // The test above takes kHttp as the string and the reply's first bytes as the prefix, so "HT"
    // still passes and "HX" does not; fewer than five agreeing bytes, an empty reply included,
    // stay NeedMore.
    if (bytes.size() < kHttp.size()) return h;
    // The head ends at the first empty line ("\r\n\r\n" or a bare "\n\n").
    std::size_t end = std::string_view::npos, body = 0;
    // Each newline is tested for a second one right after it, with one carriage return allowed
    // between, so "\n\r\n" also ends the head; end is the first newline of the pair and body the
    // byte after the second.
    for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
        std::size_t next = i + 1;
        if (next < bytes.size() && bytes[next] == '\r') ++next;
        if (next < bytes.size() && bytes[next] == '\n') {
            end = i;
            body = next + 1;
            break;
        }
    }
    if (end == std::string_view::npos) {
        // Without an empty line the state stays NeedMore until more than kMaxHttpHead bytes have
        // arrived.
        if (bytes.size() > kMaxHttpHead) {
            h.state = HttpHead::State::Malformed;
            h.problem = "the reply's header is longer than " + std::to_string(kMaxHttpHead) + " bytes";
        }
        return h;
    }
    std::string_view head = bytes.substr(0, end);
    std::size_t eol = head.find('\n');
    // eol is npos when the head is only the status line; substr then takes all of it, and the
    // header loop below does not run.
    const std::string_view status_line = trim(head.substr(0, eol));
    // "HTTP/1.1 200 OK"
    const std::size_t sp = status_line.find(' ');
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : trim(status_line.substr(sp + 1));
    // Three digits must follow the first blank, then nothing or a blank: "HTTP/1.1 404" passes,
    // while "HTTP/1.1 2000" and a line without a blank do not.
    if (rest.size() < 3 || !is_digit(rest[0]) || !is_digit(rest[1]) || !is_digit(rest[2]) ||
        (rest.size() > 3 && rest[3] != ' ')) {
        h.state = HttpHead::State::Malformed;
        h.problem = "the reply's status line \"" + std::string(status_line.substr(0, 80)) + "\" cannot be read";
        return h;
    }
    h.status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    // "HTTP/1.1 200 OK" gives 200 and "OK"; a bare code gives an empty reason.
    h.reason = std::string(rest.size() > 4 ? trim(rest.substr(4)) : std::string_view());
    while (eol != std::string_view::npos) {
        const std::size_t from = eol + 1;
        eol = head.find('\n', from);
        const std::string_view line = trim(head.substr(from, eol == std::string_view::npos ? eol : eol - from));
        const std::size_t colon = line.find(':');
        // Header lines without a colon are skipped.
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        // The whole name must match, case ignored, so "Content-Lengthx" is no Content-Length.
        auto is = [&](std::string_view n) { return name.size() == n.size() && starts_nocase(name, n); };
        if (is("Content-Length")) {
            std::int64_t n = 0;
            // At most 18 digits keeps n below 10^18, inside int64. A second Content-Length is
            // taken only when it repeats the first value.
            bool ok = !value.empty() && value.size() <= 18;
            for (char c : value) {
                if (!is_digit(c)) ok = false;
                if (ok) n = n * 10 + (c - '0');
            }
            if (!ok || (h.content_length >= 0 && h.content_length != n)) {
                h.state = HttpHead::State::Malformed;
                h.problem = "the reply's Content-Length \"" + std::string(value.substr(0, 40)) + "\" cannot be read";
                return h;
            }
            h.content_length = n;
        } else if (is("Location")) {
            h.location = std::string(value);
        } else if (is("Transfer-Encoding")) {
            // Any Transfer-Encoding other than exactly "identity" marks the body as chunked.
            h.chunked = !(value.size() == 8 && starts_nocase(value, "identity"));
        }
    }
    h.state = HttpHead::State::Complete;
    h.body_offset = body;
    return h;
}

std::string too_large_text(std::string_view host, std::int64_t limit) {
    return "The file is larger than " + std::to_string(limit) +
           " bytes, more than a data file can be; the transfer "
           "was stopped. Host=\"" +
           std::string(host) + "\"";
}

std::string deadline_text(std::string_view host, int deadline_ms) {
    // Milliseconds rounded up to whole seconds: 300000 gives 300, 1500 gives 2.
    return "The transfer took longer than " + std::to_string((deadline_ms + 999) / 1000) +
           " s and was stopped. Host=\"" + std::string(host) + "\"";
}

bool expects_ensdf_text(std::string_view path) {
    // The last four characters are compared as a whole, any case: "A.ENS" matches, "a.ensx" does
    // not.
    if (path.size() < 4) return false;
    const std::string_view ext = path.substr(path.size() - 4);
    return starts_nocase(ext, ".enx") || starts_nocase(ext, ".ens");
}

std::optional<std::string> not_ensdf_text(std::string_view start) {
    if (start.empty()) return "it is empty";
    // Records are 80 columns; some writers leave trailing blanks off or add
    // a few, none writes lines of hundreds.
    constexpr std::size_t kLongestLine = 160;
    std::size_t line_start = 0, line_no = 1;
    // A pass over all bytes: a control byte other than CR and tab, or DEL, makes the text binary,
    // with that byte and its offset in the message.
    for (std::size_t i = 0; i < start.size(); ++i) {
        const auto c = static_cast<unsigned char>(start[i]);
        if (c == '\n') {
            line_start = i + 1;
            ++line_no;
            continue;
        }
        if ((c < 0x20 && c != '\r' && c != '\t') || c == 0x7f) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "it holds binary bytes (0x%02x at byte %zu)", c, i);
            return std::string(buf);
        }
        // i - line_start is the offset within the current line, a CR counted, so this fires at a
        // line's 162nd byte and a line of up to 161 bytes passes.
        if (i - line_start >= kLongestLine + 1)
            return "line " + std::to_string(line_no) + " is longer than " + std::to_string(kLongestLine) +
                   " characters, no ENSDF record";
    }
    // The first line that is not blank is a data set's identification
    // record: a nuclide or mass in columns 1-5, blanks in 6-8, text from 10.
    std::size_t b = 0;
    for (;;) {
        std::size_t e = start.find('\n', b);
        // Lines are taken one at a time until the first that holds more than blanks and tabs; only
        // that line is judged.
        std::string_view line = start.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            const std::string_view t = trim(line);
            // A leading "<" after trimming is taken as markup.
            if (!t.empty() && t.front() == '<') return "it is an HTML or XML page";
            // Columns 1-5 must be blanks, digits or ASCII letters with at least one digit, columns
            // 6-8 blanks and column 10 not blank; column 9 is not looked at. "208PB    ADOPTED
            // LEVELS" passes.
            bool nucid = line.size() >= 10;
            bool digit = false;
            for (std::size_t k = 0; nucid && k < 5; ++k) {
                const char c = line[k];
                digit = digit || is_digit(c);
                nucid = c == ' ' || is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }
            if (!nucid || !digit || line.substr(5, 3) != "   " || line[9] == ' ')
                return "its first line is no ENSDF identification record";
            return std::nullopt;
        }
        // The last line was blank too; start is known not to be empty here.
        if (e == std::string_view::npos) return "it holds only blank lines";
        b = e + 1;
    }
}

}  // namespace kestrova::remote
