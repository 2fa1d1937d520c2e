// The head of a data server's reply, read as it arrives, and the check that
// a received nuclide file is ENSDF text.

#include <gtest/gtest.h>

#include <string>

#include "remote/http_reply.hpp"

using namespace kestrova::remote;
using State = HttpHead::State;

TEST(HttpReply, HeadAsItArrives) {
    // "HTT" waits for more bytes because it may still become a status line. Text that cannot begin
    // one gives NoStatusLine. A head longer than kMaxHttpHead with no blank line is Malformed
    // rather than waiting forever.
    const struct {
        const char* name;
        std::string bytes;
        State state;
        int status;
        long long length;
    } cases[] = {
        {"nothing yet", "", State::NeedMore, 0, -1},
        {"a status line begun", "HTT", State::NeedMore, 0, -1},
        {"head not ended", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", State::NeedMore, 0, -1},
        {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", State::Complete, 200, 5},
        {"bare line feeds", "HTTP/1.0 404 Not Found\n\n<html>", State::Complete, 404, -1},
        {"case of the name", "http/1.0 301 Moved\r\nlocation: /x\r\n\r\n", State::Complete, 301, -1},
        {"the server's own text", "-ERROR no such file 060Co.enx\r\n", State::NoStatusLine, 0, -1},
        {"a data file as it stands", " 60CO    ADOPTED LEVELS", State::NoStatusLine, 0, -1},
        {"status not a number", "HTTP/1.1 2x0 OK\r\n\r\n", State::Malformed, 0, -1},
        {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", State::Malformed, 200, -1},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", State::Malformed, 200, 5},
        {"head without end", "HTTP/1.1 200 OK\r\n" + std::string(kMaxHttpHead, 'x'), State::Malformed, 0, -1},
    };
    // Status and length are compared only for Complete rows. In the Malformed rows those columns
    // are not checked, for example the 5 in "two lengths".
    for (const auto& c : cases) {
        const HttpHead h = parse_http_head(c.bytes);
        EXPECT_EQ(h.state, c.state) << c.name;
        if (c.state == State::Complete) {
            EXPECT_EQ(h.status, c.status) << c.name;
            EXPECT_EQ(h.content_length, c.length) << c.name;
        }
        // A Malformed head must explain itself in a non-empty problem text.
        if (c.state == State::Malformed) EXPECT_FALSE(h.problem.empty()) << c.name;
    }
    // A redirect that also announces chunked transfer tests the Location value and the chunked
    // flag.
    const HttpHead h = parse_http_head(
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:81/a\r\n"
        "Transfer-Encoding: chunked\r\n\r\nbody");
    EXPECT_EQ(h.location, "http://127.0.0.1:81/a");
    EXPECT_TRUE(h.chunked);
    // body_offset indexes the same bytes given to the parser. Here it points just past the blank
    // line, at "body".
    EXPECT_EQ(
        std::string("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:81/a\r\nTransfer-Encoding: chunked\r\n\r\nbody")
            .substr(h.body_offset),
        "body");
}

// not_ensdf_text returns a reason when the bytes cannot be ENSDF, and an empty optional when they
// may be.
TEST(HttpReply, DataFilesMustBeEnsdfText) {
    const struct {
        const char* name;
        std::string bytes;
        const char* says;  // "" when it may be ENSDF
    } cases[] = {
        {"identification record", " 60CO    ADOPTED LEVELS, GAMMAS                                  14NDS    201410\n",
         ""},
        {"blank lines first, CR LF", "\r\n  \r\n 60CO    60NI B- DECAY\r\n", ""},
        {"mass-chain record", " 60      REFERENCES\n", ""},
        {"page", "  <!DOCTYPE html>\n<html>", "HTML or XML page"},
        {"binary", std::string("\x89PNG\r\n\x1a\n", 8), "binary bytes (0x1a at byte 6)"},
        {"NUL", std::string(" 60CO    ADOPTED\n\0", 18), "binary bytes (0x00 at byte 17)"},
        {"long line", std::string(200, 'a'), "line 1 is longer than 160 characters"},
        {"prose", "Please come back later.\n", "no ENSDF identification record"},
        {"no nuclide", "         ADOPTED LEVELS\n", "no ENSDF identification record"},
        {"blank only", "\n \n", "only blank lines"},
        {"empty", "", "it is empty"},
    };
    for (const auto& c : cases) {
        const auto why = not_ensdf_text(c.bytes);
        // An empty expected text means no reason should be given. The message dereferences why,
        // and gtest builds that message only when why holds a reason.
        if (*c.says == 0) {
            EXPECT_FALSE(why) << c.name << ": " << *why;
            continue;
        }
        // The assertion stops the case before find could read an empty optional.
        ASSERT_TRUE(why) << c.name;
        // Only a fragment is matched, so the reason may say more. For "binary" it reports 0x1a at
        // byte 6, counted from 0.
        EXPECT_NE(why->find(c.says), std::string::npos) << c.name << ": " << *why;
    }
    // The decision comes from the path alone: ".enx" and ".ENS" files expect ENSDF text, the
    // catalog and author list do not.
    EXPECT_TRUE(expects_ensdf_text("/ensdf/ensdf2/a041_060/060Co.enx"));
    EXPECT_TRUE(expects_ensdf_text("/x/098Ru.ENS"));
    EXPECT_FALSE(expects_ensdf_text("/ensdf/catalog0.log"));
    EXPECT_FALSE(expects_ensdf_text("/nsr/authors0.lis"));
}
