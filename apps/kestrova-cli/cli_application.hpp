#pragma once
// The Qt application the drawing subcommands need for fonts and pictures:
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <QGuiApplication>
#include <memory>

namespace kestrova::cli {

inline std::unique_ptr<QGuiApplication> make_application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kestrova-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace kestrova::cli
