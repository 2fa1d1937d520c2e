// The reference window: entries with their bold labels, the "not available"
// text of a failed lookup, the typed-keynumber rule and Save As.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nsr/qt/reference_window.hpp"

using namespace kestrova;
namespace fs = std::filesystem;

TEST(ReferenceWindow, ShowsEntriesWithBoldLabels) {
    nsr::qt::ReferenceWindow w;
    nsr::Listing l;
    l.texts = {"{BKeynumber: }1988AB01", "{BTitle: }Levels of {+232}Th & <U>", nsr::kRefSeparator};
    w.setListing(l);
    const QString h = w.html();
    EXPECT_TRUE(h.contains("<b>Keynumber: </b>1988AB01"));
    EXPECT_TRUE(h.contains("Levels of <sup>232</sup>Th &amp; &lt;U&gt;"));

    l.error = true;
    l.keyref = "98AB12";
    w.setListing(l);
    EXPECT_EQ(w.html(), "References <b>98AB12</b> not available.");

    EXPECT_EQ(nsr::qt::ReferenceWindow::typedKeyRef("98AB12   "), "98AB12");
    EXPECT_EQ(nsr::qt::ReferenceWindow::typedKeyRef("9 "), "00AA00");
    EXPECT_EQ(nsr::qt::ReferenceWindow::typedKeyRef(""), "00AA00");

    const fs::path out = fs::temp_directory_path() / ("kestrova-refs-" + std::to_string(::getpid()) + ".txt");
    l.error = false;
    w.setListing(l);
    QString error;
    ASSERT_TRUE(w.saveText(QString::fromStdString(out.string()), error)) << error.toStdString();
    std::ifstream f(out, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "{BKeynumber: }1988AB01\n{BTitle: }Levels of {+232}Th & <U>\n-----------------------\n");
    fs::remove(out);
    EXPECT_FALSE(w.saveText("/nonexistent-dir/x.txt", error));
    EXPECT_FALSE(error.isEmpty());
}
