// Server paths of data files, received names, local targets, the success
// rule of HTTP transfers and the list of received files.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "remote/remote_files.hpp"

using namespace kestrova::remote;

// Each folder holds 20 masses. 141 lands in a141_160, 20 in a001_020, 240 in a221_240, and 241 and
// 250 in a241_272. The mass is padded to three digits, so 20Ne becomes 020Ne. The "s" and "p"
// prefixes choose sensdf2 and pensdf2, and the "s" files get no mass-range folder. Names that are
// not nuclide files, and mass 0, are returned as given.
TEST(RemoteFiles, ServerPathsOfDataFiles) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"141Ce.enx", "ensdf2/a141_160/141Ce.enx"}, {"s5H.enx", "sensdf2/s005H.enx"},
        {"250Cf.enx", "ensdf2/a241_272/250Cf.enx"}, {"p60Co.enx", "pensdf2/p041_060/p060Co.enx"},
        {"20Ne.enx", "ensdf2/a001_020/020Ne.enx"},  {"221Ra.enx", "ensdf2/a221_240/221Ra.enx"},
        {"240Pu.enx", "ensdf2/a221_240/240Pu.enx"}, {"241Am.enx", "ensdf2/a241_272/241Am.enx"},
        {"catalog0.log", "catalog0.log"},           {"0Nn.enx", "0Nn.enx"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddDirStructure(c.name), c.path) << c.name;
}

// A received name never leaves the data folder.
TEST(RemoteFiles, ReceivedNamesStayInTheDataFolder) {
    // Only the last component of a data file's name is kept, with backslashes also counted as
    // separators, under /app/data. A name that ends in a separator, a dot name, an empty name, or
    // one holding NUL or a control byte gives no target.
    struct Case {
        std::string remote;
        const char* target;  // nullptr: refused
    } cases[] = {
        {"ensdf2/a041_060/060Co.enx", "/app/data/060Co.enx"},
        {"..\\..\\060Co.enx", "/app/data/060Co.enx"},
        {"ensdf2/", nullptr},
        {"ensdf2/..", nullptr},
        {".", nullptr},
        {"", nullptr},
        {std::string("a\0b.enx", 7), nullptr},
        {"x/\x01.enx", nullptr},
    };
    for (const auto& c : cases) {
        const auto t = local_target(kDataFile, "/app", c.remote);
        if (!c.target)
            EXPECT_FALSE(t.has_value()) << c.remote;
        else {
            ASSERT_TRUE(t.has_value()) << c.remote;
            EXPECT_EQ(*t, c.target);
        }
    }
    // The catalog goes into the program folder itself. A reference query ignores the remote name
    // and always writes /app/nsr.tmp.
    EXPECT_EQ(local_target(kCatalog, "/app", "catalog0.log"), "/app/catalog0.log");
    EXPECT_EQ(local_target(kReferenceQuery, "/app", ""), "/app/nsr.tmp");
    // The working name is the target with ".part" appended.
    EXPECT_EQ(part_path("/app/data/060Co.enx"), "/app/data/060Co.enx.part");
}

// The path is the root, then "ensdf" or "nsr" by kind, then the remote path. Backslashes in the
// root become slashes, and the root's trailing separator is not doubled.
TEST(RemoteFiles, RequestPathsFollowTheRoot) {
    EXPECT_EQ(request_path(kDataFile, "/", "ensdf2/a041_060/060Co.enx"), "/ensdf/ensdf2/a041_060/060Co.enx");
    EXPECT_EQ(request_path(kCatalog, "/data/", "catalog0.log"), "/data/ensdf/catalog0.log");
    EXPECT_EQ(request_path(kAuthorList, "\\srv\\", "authors0.lis"), "/srv/nsr/authors0.lis");
}

// Only a 2xx reply with every announced byte succeeds.
TEST(RemoteFiles, TransferSucceedsOnlyWhole) {
    // A length of -1 means none was announced. Then any count received with a 2xx status succeeds.
    struct Case {
        int status;
        long long length, received;
        bool ok;
        const char* says;
    } cases[] = {
        {200, 5000, 5000, true, ""},
        {200, -1, 123, true, ""},
        {200, 5000, 3000, false, "3000 of 5000"},
        {206, 10, 12, false, "12 of 10"},
        {404, -1, 0, false, "HTTP status 404"},
        {301, 0, 0, false, "HTTP status 301"},
        {503, 20, 20, false, "HTTP status 503"},
        {0, -1, 0, false, "No HTTP reply"},
    };
    for (const auto& c : cases) {
        // Failure messages name the host as Host="data.example". Status 0 reads as no reply. 206
        // with 12 of 10 fails, so receiving more than announced fails too.
        const Outcome o = judge_http("data.example", c.status, "", c.length, c.received);
        EXPECT_EQ(o.ok, c.ok) << c.status << " " << c.received;
        if (!c.ok) {
            EXPECT_NE(o.message.find(c.says), std::string::npos) << o.message;
            EXPECT_NE(o.message.find("Host=\"data.example\""), std::string::npos) << o.message;
        }
    }
}

TEST(RemoteFiles, ListGrowsByTwentyAndMatchesWithoutCase) {
    RemoteFiles list;
    // Twenty adds fill the first block exactly; the 21st grows the capacity to 40.
    for (int i = 0; i < 20; ++i) list.add("/app/data/" + std::to_string(i) + "Co.enx");
    EXPECT_EQ(list.capacity(), 20u);
    list.add("/app/data/060Co.enx");
    EXPECT_EQ(list.capacity(), 40u);
    // Matching ignores case, so the upper-case path finds the entry at index 20.
    EXPECT_EQ(list.find("/APP/DATA/060co.ENX"), 20);
    // Removal empties the slot without closing the gap. The count stays 21 and the name is no
    // longer found.
    list.remove(20);
    EXPECT_EQ(list.find("/app/data/060Co.enx"), -1);
    EXPECT_EQ(list.count(), 21);  // the slot stays
    EXPECT_EQ(list.find(""), -1);
}

// 250000 of 1000000 bytes in 1 s leaves 750000 bytes at 250000 B/s, so "00:03". 10000 bytes in 60
// s leaves 990000 bytes at about 166.7 B/s, which is 5940 s, so "01:39:00": hours appear only when
// there are some. Percent has two digits. An unknown total leaves out percent and time and keeps a
// trailing space.
TEST(RemoteFiles, ProgressTexts) {
    struct Case {
        std::int64_t received, total, elapsed_ms;
        const char* text;
    } cases[] = {
        {4096, -1, 1000, "Receiving file \"060Co.enx\" 4096 bytes transferred "},
        {250000, 1000000, 1000, "Receiving file \"060Co.enx\" 250000 bytes 25% transferred; remaining time 00:03"},
        {10000, 1000000, 60000, "Receiving file \"060Co.enx\" 10000 bytes 01% transferred; remaining time 01:39:00"},
        {0, 1000000, 500, "Receiving file \"060Co.enx\" 0 bytes 00% transferred; remaining time 00:00"},
        {1000000, 1000000, 2000, "Receiving file \"060Co.enx\" 1000000 bytes 100% transferred; remaining time 00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progress_text("060Co.enx", c.received, c.total, c.elapsed_ms), c.text) << c.received;
}

// A line-protocol reply beginning with "-ERROR" is a refusal: its first line
// is the message. Any other reply, also the reference server's "ERROR=n"
// replies, is data.
TEST(RemoteFiles, RefusedRepliesAreTheirFirstLine) {
    // The 307-character line is cut to its first 255 characters.
    const std::string long_line = "-ERROR " + std::string(300, 'x');
    struct Case {
        std::string reply;
        std::optional<std::string> refused;
    } cases[] = {
        {"-ERROR no news today\r\nmore\r\n", "-ERROR no news today"},
        {"-error: bad request\n", "-error: bad request"},
        {"-Error\rsecond", "-Error"},
        {"-ERROR", "-ERROR"},
        {long_line + "\r\n", long_line.substr(0, 255)},
        {"-ERRO", std::nullopt},
        {"ERROR=0\r\n01988AB01\r\n", std::nullopt},
        {"ERROR=3\r\nNo author\r\n", std::nullopt},
        {" -ERROR indented\r\n", std::nullopt},
        {"news\r\n-ERROR on a later line\r\n", std::nullopt},
        {"", std::nullopt},
        {std::string("-ERROR\0tail", 11), std::string("-ERROR\0tail", 11)},
    };
    // Only a reply that starts with "-ERROR", in any case, is refused. Its line ends at CR or LF
    // but not at NUL. "-ERRO", a leading space and a later line do not count.
    for (const auto& c : cases) EXPECT_EQ(refused_reply(c.reply), c.refused) << c.reply;
}
