// The Qt tests run inside one QApplication, offscreen unless told otherwise
// (the test list is also read with no display).

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Programs the tests start (the viewer, kestrova-cli) know Qt's and the
    // font library's own leaks under LeakSanitizer.
    if (!std::getenv("LSAN_OPTIONS")) {
        const std::string supp = std::string("suppressions=") + KESTROVA_SOURCE_DIR + "/tests/qt/lsan.supp";
        setenv("LSAN_OPTIONS", supp.c_str(), 1);
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
