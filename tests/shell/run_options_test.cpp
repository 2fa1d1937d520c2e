/*
 * Tests parse_run_options, which turns command-line arguments into a RunOptions whose error text
 * is empty on success and describes a bad argument otherwise; run_options_help is checked for its
 * --command line.
 */
#include "shell/run_options.hpp"

#include <gtest/gtest.h>

namespace kestrova::shell {
namespace {

TEST(ShellRunOptions, NamesAndOptions) {
    // Options may sit between names. -- ends option parsing, so --b.ens after it is a name, and
    // each --command adds another id in order.
    const RunOptions o = parse_run_options({"a.ens", "--quit-after-ms", "250", "--report-startup", "--command", "17",
                                            "--screenshot", "/tmp/s.png", "--command", "240", "--", "--b.ens"});
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.names, (std::vector<std::string>{"a.ens", "--b.ens"}));
    EXPECT_EQ(o.quit_after_ms, 250);
    EXPECT_TRUE(o.report_startup);
    EXPECT_EQ(o.screenshot, "/tmp/s.png");
    EXPECT_EQ(o.commands, (std::vector<int>{17, 240}));
    EXPECT_FALSE(o.version);
    EXPECT_TRUE(parse_run_options({"a.ens", "--version"}).version);
    // A lone "-" and names with blanks are names.
    EXPECT_EQ(parse_run_options({"-", "my file.ens"}).names, (std::vector<std::string>{"-", "my file.ens"}));
}

TEST(ShellRunOptions, Errors) {
    // Each case fails for its own reason: a missing value, a value that is not a number, a
    // negative value, a number with trailing characters, or an unknown option.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--quit-after-ms"},
                                                                  {"--quit-after-ms", "x"},
                                                                  {"--quit-after-ms", "-5"},
                                                                  {"--command", "1x"},
                                                                  {"--screenshot"},
                                                                  {"--frobnicate"}}) {
        EXPECT_NE(parse_run_options(args).error, "") << testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace kestrova::shell

namespace kestrova::shell {
namespace {

TEST(ShellRunOptions, HelpAndNamesThatLookLikeOptions) {
    EXPECT_TRUE(parse_run_options({"--help"}).help);
    EXPECT_TRUE(parse_run_options({"a.ens", "-h"}).help);
    EXPECT_FALSE(parse_run_options({"a.ens"}).help);
    EXPECT_NE(run_options_help().find("--command ID"), std::string::npos);
    // A name starting with "-" is an option or an error, never a file name,
    // unless it comes after "--".
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-x"}, "unknown option -x (a file name starting with \"-\" goes after \"--\")"},
        {{"a.ens", "-version"}, "unknown option -version (a file name starting with \"-\" goes after \"--\")"},
        {{"--command", "9999"}, "--command 9999: no command has this id"},
        {{"--command", "17", "--command", "0"}, "--command 0: no command has this id"},
        {{"--", "-x"}, ""},
    };
    for (const auto& c : cases) {
        const RunOptions o = parse_run_options(c.args);
        EXPECT_EQ(o.error, c.error) << testing::PrintToString(c.args);
        if (c.error.empty()) {
            EXPECT_EQ(o.names, std::vector<std::string>{"-x"});
        }
    }
}

}  // namespace
}  // namespace kestrova::shell
