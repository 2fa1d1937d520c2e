#pragma once
// The Qt application the drawing subcommands need for fonts and pictures:
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise; and the
// writing of what they drew.

#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cli_support.hpp"
#include "gfx/qt/picture.hpp"

namespace kestrova::cli {

inline std::unique_ptr<QGuiApplication> make_application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kestrova-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Writes a drawn picture beside `out` and renames it into place, or says why
// not on standard error after `prefix`. Returns the exit status.
inline int save_picture(gfx::qt::PictureResult drawn, const QByteArray& bytes, const std::string& out, int width,
                        int height, const char* prefix) {
    if (drawn == gfx::qt::PictureResult::TooLarge) {
        std::fprintf(stderr, "%sa picture of %d x %d pixels is too large for PNG; write SVG or PDF\n", prefix, width,
                     height);
        return kExitBadInput;
    }
    if (drawn != gfx::qt::PictureResult::Ok) {
        std::fprintf(stderr, "%s%s could not be drawn\n", prefix, out.c_str());
        return kExitIo;
    }
    std::string error;
    if (!write_file_beside(out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error)) {
        std::fprintf(stderr, "%s%s\n", prefix, error.c_str());
        return kExitIo;
    }
    return 0;
}

}  // namespace kestrova::cli
