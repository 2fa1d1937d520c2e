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
    // "{B...}" marks bold and "{+...}" superscript, while "&", "<" and ">" must come out escaped
    // in the HTML.
    l.texts = {"{BKeynumber: }1988AB01", "{BTitle: }Levels of {+232}Th & <U>", nsr::kRefSeparator};
    w.setListing(l);
    const QString h = w.html();
    EXPECT_TRUE(h.contains("<b>Keynumber: </b>1988AB01"));
    EXPECT_TRUE(h.contains("Levels of <sup>232</sup>Th &amp; &lt;U&gt;"));

    l.error = true;
    l.keyref = "98AB12";
    w.setListing(l);
    // With error set the listing's texts are ignored and only the keyref, in bold, is shown.
    EXPECT_EQ(w.html(), "References <b>98AB12</b> not available.");

    // Trailing spaces are dropped; an entry too short or empty gives "00AA00".
    EXPECT_EQ(nsr::qt::ReferenceWindow::typedKeyRef("98AB12   "), "98AB12");
    EXPECT_EQ(nsr::qt::ReferenceWindow::typedKeyRef("9 "), "00AA00");
    EXPECT_EQ(nsr::qt::ReferenceWindow::typedKeyRef(""), "00AA00");

    // The process id keeps concurrent runs from writing the same file.
    const fs::path out = fs::temp_directory_path() / ("kestrova-refs-" + std::to_string(::getpid()) + ".txt");
    l.error = false;
    w.setListing(l);
    QString error;
    ASSERT_TRUE(w.saveText(QString::fromStdString(out.string()), error)) << error.toStdString();
    std::ifstream f(out, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    // Save As writes the raw markup, one entry per line ended by "\n", separator included.
    EXPECT_EQ(s.str(), "{BKeynumber: }1988AB01\n{BTitle: }Levels of {+232}Th & <U>\n-----------------------\n");
    fs::remove(out);
    // An unwritable path makes saveText return false and fill error.
    EXPECT_FALSE(w.saveText("/nonexistent-dir/x.txt", error));
    EXPECT_FALSE(error.isEmpty());
}

// The whole markup is rendered: symbols, every group style.
TEST(ReferenceWindow, RendersTheWholeMarkup) {
    // "|p" becomes the Greek pi, "{++}" a superscript plus, and "{I...}" italics that may hold a
    // nested superscript.
    const QString h = nsr::qt::entry_html("{BTitle: }Bands for K(|p) = 0{++} in {I{+232}Th}");
    EXPECT_EQ(h, QString::fromUtf8("<b>Title: </b>Bands for K(\u03c0) = 0<sup>+</sup> in <i><sup>232</sup>Th</i>"));
}

#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include "nsr/author_list.hpp"

#include "nsr/qt/author_search_dialog.hpp"

TEST(AuthorSearchDialog, TypingSelectsAndSearchGivesTheYears) {
    const fs::path dir = fs::temp_directory_path() / ("kestrova-authors-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string list = nsr::format_author_list({{"Abzouzi, A.", {"1988AB01"}},
                                                      {"Antony, M.S.", {"1988AB01", "1994AN02", "2005AN03"}},
                                                      {"Brown, B.A.", {"1995BR01"}}});
    std::ofstream(dir / "authors.lis", std::ios::binary) << list;
    {
        std::istringstream in(list);
        std::ofstream out(dir / "authors.dic", std::ios::binary);
        // The .dic index is built from the same list text written to authors.lis; 0 means it
        // succeeded.
        ASSERT_EQ(nsr::Make_Auth_DIC(in, out), 0);
    }
    nsr::qt::AuthorSearchDialog d;
    ASSERT_TRUE(d.open(QString::fromStdString((dir / "authors.lis").string()),
                       QString::fromStdString((dir / "authors.dic").string())));
    EXPECT_EQ(d.names()->count(), 3);
    // A failed open returns false, so the files are opened again before the remaining checks.
    EXPECT_FALSE(d.open("/nonexistent/authors.lis", "/nonexistent/authors.dic"));
    ASSERT_TRUE(d.open(QString::fromStdString((dir / "authors.lis").string()),
                       QString::fromStdString((dir / "authors.dic").string())));
    d.nameEdit()->setText("anto");
    // Typing "anto" selects row 1, "Antony, M.S.", though the case differs.
    EXPECT_EQ(d.names()->currentRow(), 1);
    QString got;
    QObject::connect(&d, &nsr::qt::AuthorSearchDialog::keyRefRequested, [&](const QString& k) { got = k; });
    d.year1()->setValue(1990);
    d.year2()->setValue(2010);
    d.search();
    // The 1990 to 2010 range drops 1988AB01 and keeps the other two keynumbers, sent as one
    // space-separated string.
    EXPECT_EQ(got, "1994AN02 2005AN03");
    fs::remove_all(dir);
}
