#include "cli_support.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::cli {

void StderrSink::report(const Diagnostic& d) {
    std::string text = d.text;
    for (auto& ch : text)
        if (ch == '\r' || ch == '\n') ch = ' ';
    std::fprintf(stderr, "%s:%ld: %s: %s\n", file_.c_str(), d.line, d.caption.c_str(), text.c_str());
}

int load_dataset(const std::string& file, std::size_t ds, const char* prefix, LoadedDataSet& out) {
    std::string error;
    if (!ensdf::read_file(file, out.text, error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitIo;
    }
    out.index = ensdf::scan_datasets(out.text);
    if (out.index.empty()) {
        std::fprintf(stderr, "%s%s: no data set found\n", prefix, file.c_str());
        return kExitBadInput;
    }
    if (ds >= out.index.size()) {
        std::fprintf(stderr, "%s%s has %zu data sets; --ds must be below that\n", prefix, file.c_str(),
                     out.index.size());
        return kExitBadInput;
    }
    StderrSink sink(file);
    {
        MessageDigest digest(sink, "data set " + std::to_string(ds) + " (" + out.index[ds].dsid + ")");
        out.ensdf = ensdf::parse_dataset(out.text, out.index, ds, false, &digest);
    }
    if (!out.ensdf) {
        std::fprintf(stderr, "%s%s: data set %zu could not be read\n", prefix, file.c_str(), ds);
        return kExitBadInput;
    }
    return 0;
}

bool write_file_beside(const std::string& path, std::string_view bytes, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = path + " could not be written: " + std::strerror(errno);
        return false;
    }
    bool ok = true;
    int e = 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            e = w < 0 ? errno : ENOSPC;
        } else {
            done += static_cast<std::size_t>(w);
        }
    }
    if (ok && ::fchmod(fd, 0644) != 0) {
        ok = false;
        e = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = path + " could not be written: " + std::strerror(e);
    }
    return ok;
}

bool finish_stdout() {
    const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int e = errno;
    const bool closed = std::fclose(stdout) == 0;
    if (ok && closed) return true;
    std::fprintf(stderr, "kestrova-cli: the output could not be written: %s\n", std::strerror(ok ? errno : e));
    return false;
}

}  // namespace kestrova::cli
