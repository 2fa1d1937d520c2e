#pragma once
// The Qt application the drawing subcommands need for fonts and pictures:
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise; and the
// writing of what they drew.

#include <QByteArray>
#include <QGuiApplication>
#include <cmath>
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

// The largest picture a drawing subcommand makes, whatever its format:
// 100 million pixels (400 MB of colour in memory).
inline constexpr double kPixelBudget = 100e6;

// Whether a picture of `width` x `height` pixels may be drawn: both at
// least 1 and within the pixel budget. Otherwise says so on standard error
// after `prefix`, with `hint` (what to change), and returns false: the
// caller exits with kExitBadInput before drawing anything.
inline bool within_pixel_budget(double width, double height, const char* prefix, const char* hint) {
    if (std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1 && width * height <= kPixelBudget)
        return true;
    if (std::isfinite(width) && std::isfinite(height) && std::fabs(width) < 1e12 && std::fabs(height) < 1e12)
        std::fprintf(stderr, "%sa picture of %.0f x %.0f pixels is outside the %.0f million pixels allowed; %s\n",
                     prefix, width, height, kPixelBudget / 1e6, hint);
    else
        std::fprintf(stderr, "%sthe picture's size is out of range; %s\n", prefix, hint);
    return false;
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
