// Command handlers keyed by id: what a view's folder installs and the
// shell looks up.

#include "common/command_registry.hpp"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

struct Target {
    bool ready = false;
    int ran = 0;
};

TEST(CommandRegistry, EnabledRunAndReplace) {
    CommandRegistry<Target> r;
    r.add(
        4, [](Target& t) { t.ran += 4; }, [](const Target& t) { return t.ready; });
    r.add(13, [](Target& t) { t.ran += 13; });  // always enabled
    Target t;
    EXPECT_FALSE(r.enabled(4, t));
    EXPECT_FALSE(r.run(4, t));  // not enabled: not run
    EXPECT_TRUE(r.run(13, t));
    EXPECT_FALSE(r.run(99, t));  // not installed
    EXPECT_EQ(t.ran, 13);
    t.ready = true;
    EXPECT_TRUE(r.run(4, t));
    EXPECT_EQ(t.ran, 17);
    r.add(4, [](Target& t) { t.ran = -1; });  // a later install replaces the handler
    EXPECT_TRUE(r.run(4, t));
    EXPECT_EQ(t.ran, -1);
    EXPECT_EQ(r.ids(), (std::vector<int>{4, 13}));
    EXPECT_TRUE(r.contains(13));
    EXPECT_FALSE(r.contains(5));
}

}  // namespace
}  // namespace kestrova
