/*
 * Builds and parses the request a second start of the program sends to the running one, and names
 * the local socket they meet on. encode_handover makes each argument absolute, keeps valid names
 * up to kMaxPendingNames and still counts the rest. decode_handover reads the same layout back
 * with number_line and valid_name and stops at the first broken entry. instance_server_name
 * depends only on the user id and the application directory, so two starts of one installation by
 * one user compute the same name.
 */
#include "shell/handover.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "common/paths.hpp"
#include "shell/open_by_name.hpp"

namespace kestrova::shell {

namespace {

// Decimal digits (at most `max_digits`) and a line feed at `pos`.
bool number_line(std::string_view s, std::size_t& pos, std::size_t max_digits, std::size_t& value) {
    // The loop reads up to one digit more than allowed, so an overlong number is refused instead
    // of cut short: with max_digits 4, "12345\n" reads five digits and fails.
    std::size_t p = pos, v = 0, digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && digits <= max_digits) {
        v = v * 10 + static_cast<std::size_t>(s[p] - '0');
        ++p;
        ++digits;
    }
    if (digits == 0 || digits > max_digits || p >= s.size() || s[p] != '\n') return false;
    value = v;
    pos = p + 1;
    return true;
}

bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameBytes && name.front() == '/' &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string encode_handover(const std::vector<std::string>& args, std::string_view cwd) {
    std::vector<std::string> names;
    std::size_t count = 0;  // every valid name, those past the eleventh too
    for (const std::string& arg : args) {
        std::string name = absolute_path(command_line_name(arg), cwd);
        if (!valid_name(name)) continue;
        if (++count <= kMaxPendingNames) names.push_back(std::move(name));
    }
    std::string out(kHandoverMagic);
    out += std::to_string(count);
    out += '\n';
    for (const std::string& n : names) {
        out += std::to_string(n.size());
        out += '\n';
        out += n;
        out += '\n';
    }
    return out;
}

Handover decode_handover(std::string_view payload) {
    Handover h;
    // Anything past kMaxHandoverBytes is dropped and the request can no longer count as well
    // formed, but names read before the cut are still returned.
    bool ok = payload.size() <= kMaxHandoverBytes;
    if (!ok) payload = payload.substr(0, kMaxHandoverBytes);
    if (payload.substr(0, kHandoverMagic.size()) != kHandoverMagic) return h;
    std::size_t pos = kHandoverMagic.size();
    std::size_t count = 0;
    if (!number_line(payload, pos, 6, count)) return h;

    std::size_t entries = 0;
    while (pos < payload.size()) {
        if (entries == kMaxPendingNames) {
            ok = false;  // more than a list can hold: the rest is not read
            break;
        }
        std::size_t len = 0;
        // Checking len against what remains keeps payload[pos + len] inside the payload; the byte
        // there must be the line feed that ends the name.
        if (!number_line(payload, pos, 4, len) || len > kMaxNameBytes || len >= payload.size() - pos ||
            payload[pos + len] != '\n') {
            ok = false;  // broken or cut off: nothing after this point can be trusted
            break;
        }
        const std::string_view name = payload.substr(pos, len);
        pos += len + 1;
        ++entries;
        if (valid_name(name))
            h.names.emplace_back(name);
        else
            ok = false;
    }
    h.well_formed = ok && entries == count;
    // Eleven names and a count above: the sender had more than it may send.
    if (ok && entries == kMaxPendingNames && count > entries && pos == payload.size()) {
        h.well_formed = true;
        h.left_out = count - entries;
    }
    return h;
}

std::string instance_server_name(std::string_view app_dir) {
    // The 64-bit FNV-1a hash of the directory; with the user id it forms "kestrova-<uid>-<16 hex
    // digits>".
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : app_dir) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "kestrova-%u-%016llx", static_cast<unsigned>(::getuid()),
                  static_cast<unsigned long long>(hash));
    return buf;
}

}  // namespace kestrova::shell
