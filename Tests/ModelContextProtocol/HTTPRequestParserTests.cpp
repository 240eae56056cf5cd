/*
 * Checks how raw bytes become an HTTP request or a refusal, and how a response becomes bytes. A
 * parser takes bytes through append and reports an outcome that is incomplete, complete or
 * rejected, while parse judges a whole string in one call. The table sends its inputs down both
 * routes, because a socket may cut the data anywhere and the outcome must not depend on where.
 * Separate tests then probe the exact size limits, bytes that follow a finished request, and the
 * serialised form of a response.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ovra/ModelContextProtocol/HTTPRequestParser.hpp"

namespace ovra {
namespace {

using Outcome = HTTPRequestParser::Outcome;

// Stops at the first outcome other than incomplete and reads it back through outcome(), so the
// parser has to keep its verdict after append returns. For empty data the loop does not run and
// the result is that of a fresh parser.
Outcome byteByByte(const std::string& data) {
    HTTPRequestParser parser;
    for (const char byte : data) {
        if (parser.append(std::string_view(&byte, 1)).kind != Outcome::Kind::incomplete) break;
    }
    return parser.outcome();
}

// The rejected outcome holds a whole text response, so the constants below fix the wording sent to
// the client as well as the status.
Outcome refusal(int status, const std::string& text) { return Outcome::rejected(HTTPResponse::text(status, text)); }

const Outcome badRequest = refusal(400, "The request is not a valid HTTP request.");
const Outcome tooLarge = refusal(431, "The request header is too large.");
const Outcome lengthRequired = refusal(411, "The request must give its length in a Content-Length header.");
const Outcome bodyTooLarge = refusal(413, "The request body is too large.");

// A request line of exactly `size` bytes.
std::string requestLineOf(std::size_t size) {
    std::string line = "GET /";
    // "GET /" takes 5 bytes and " HTTP/1.1" takes 9, so a size of 65536 leaves 65522 filler bytes.
    // The size must be at least 14, because the subtraction is unsigned.
    line += std::string(size - line.size() - std::string(" HTTP/1.1").size(), 'a');
    return line + " HTTP/1.1";
}

TEST(HTTPRequestParserTests, SimpleRequestIsComplete) {
    const auto outcome = HTTPRequestParser::parse("GET / HTTP/1.1\r\nHost: a\r\n\r\n");
    // Header names are stored in lower case and looked up without regard to case, so "HOST" finds
    // "host". An absent header gives nullopt, not an empty string.
    EXPECT_EQ(outcome, Outcome::complete(HTTPRequest{"GET", "/", {{"host", "a"}}, ""}));
    EXPECT_EQ(outcome.request.header("HOST"), "a");
    EXPECT_EQ(outcome.request.header("Origin"), std::nullopt);
}

TEST(HTTPRequestParserTests, QueryIsDroppedAndRepeatedHeadersJoin) {
    const auto outcome = HTTPRequestParser::parse("POST /mcp?x=1 HTTP/1.0\r\nX-A: 1\r\nx-a:2\r\n\r\n");
    ASSERT_EQ(outcome.kind, Outcome::Kind::complete);
    EXPECT_EQ(outcome.request.path, "/mcp");
    // X-A and x-a fold into one key, and their values join in order of arrival.
    EXPECT_EQ(outcome.request.headers, (std::map<std::string, std::string>{{"x-a", "1, 2"}}));
}

TEST(HTTPRequestParserTests, HeaderValuesLoseSurroundingSpaces) {
    // The value of A ends in a no-break space (C2 A0 in UTF-8), which is trimmed like the ASCII
    // space and tab, while the space between x and y stays. B has nothing after its colon and
    // still gets an entry.
    const auto outcome = HTTPRequestParser::parse("GET / HTTP/1.1\r\nA: \t x y \xC2\xA0\r\nB:\r\n\r\n");
    ASSERT_EQ(outcome.kind, Outcome::Kind::complete);
    EXPECT_EQ(outcome.request.headers.at("a"), "x y");
    EXPECT_EQ(outcome.request.headers.at("b"), "");
}

struct Case {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    std::string data;
    Outcome expected;
};

class HTTPRequestParserCaseTests : public testing::TestWithParam<Case> {};

TEST_P(HTTPRequestParserCaseTests, SameOutcomeInOnePieceAndByteByByte) {
    const auto& c = GetParam();
    EXPECT_EQ(HTTPRequestParser::parse(c.data), c.expected);
    EXPECT_EQ(byteByByte(c.data), c.expected);
}

// The size counts the body bytes really present, whatever length the headers claim, so a case can
// send too few or too many. With empty headers one line break is left over; NoLengthNoBody cuts it
// out at offset 20, just after the 18-byte request line and its own break.
std::string withBody(const std::string& headers, std::size_t size) {
    return "POST /mcp HTTP/1.1\r\n" + headers + "\r\n\r\n" + std::string(size, 'b');
}

HTTPRequest posted(std::map<std::string, std::string> headers, std::string body) {
    return HTTPRequest{"POST", "/mcp", std::move(headers), std::move(body)};
}

// Some verdicts are easy to upset. A thirty-digit length does not fit in 64 bits, yet counts as
// too large and not as malformed. Two Content-Length lines are refused even when they agree, and a
// Transfer-Encoding gives 411 even beside a valid length. The NUL case passes an explicit size,
// since building the string from a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, HTTPRequestParserCaseTests,
    testing::Values(
        // The request line is judged as soon as its line break arrives.
        Case{"LowerCaseMethod", "get / HTTP/1.1\r\n", badRequest},
        Case{"TwoSpaces", "GET  / HTTP/1.1\r\n", badRequest},
        Case{"LeadingSpace", " GET / HTTP/1.1\r\n", badRequest},
        Case{"TargetWithoutSlash", "GET mcp HTTP/1.1\r\n", badRequest},
        Case{"Http2", "GET / HTTP/2\r\n", badRequest},
        Case{"LowerCaseVersion", "GET / http/1.1\r\n", badRequest},
        Case{"MethodWithHyphen", "M-SEARCH / HTTP/1.1\r\n", badRequest},
        Case{"RequestLineNotUtf8", "GET /\xFF HTTP/1.1\r\n", badRequest},
        Case{"RequestLineOnly", "GET / HTTP/1.1\r\n", Outcome::incomplete()},
        Case{"NameWithSpace", "GET / HTTP/1.1\r\nBad Name: 1\r\n\r\n", badRequest},
        Case{"LineStartsWithColon", "GET / HTTP/1.1\r\n: 1\r\n\r\n", badRequest},
        Case{"LineWithoutColon", "GET / HTTP/1.1\r\nnocolon\r\n\r\n", badRequest},
        Case{"HeaderNotUtf8", "GET / HTTP/1.1\r\nA: \xC3\r\n\r\n", badRequest},
        Case{"ValueWithBareCR", "GET / HTTP/1.1\r\nA: x\ry\r\n\r\n", badRequest},
        Case{"ValueWithBareLF", "GET / HTTP/1.1\r\nA: x\ny\r\n\r\n", badRequest},
        Case{"ValueWithNul", std::string("GET / HTTP/1.1\r\nA: x\0y\r\n\r\n", 27), badRequest},
        Case{"BodyOfFiveOfSeven", withBody("Content-Length: 5", 7), Outcome::complete(posted({{"content-length", "5"}}, "bbbbb"))},
        Case{"BodyOfFiveOfThree", withBody("Content-Length: 5", 3), Outcome::incomplete()},
        Case{"NoLengthNoBody", withBody("", 0).replace(20, 2, ""), Outcome::complete(posted({}, ""))},
        Case{"SignedLength", withBody("Content-Length: +5", 5), badRequest},
        Case{"EmptyLength", withBody("Content-Length:", 0), badRequest},
        Case{"TwoLengths", withBody("Content-Length: 1\r\nContent-Length: 1", 1), badRequest},
        // Joined, the first would pass the host check and hide the second.
        Case{"TwoHosts", "GET / HTTP/1.1\r\nHost: 127.0.0.1:7475\r\nHost: evil.com\r\n\r\n", badRequest},
        Case{"TwoHostsInOtherCase", "GET / HTTP/1.1\r\nhost: 127.0.0.1\r\nHOST: 127.0.0.1\r\n\r\n", badRequest},
        Case{"LengthWithInnerSpace", withBody("Content-Length: 1 2", 12), badRequest},
        Case{"ChunkedBesideLength", withBody("Transfer-Encoding: chunked\r\nContent-Length: 1", 1), lengthRequired},
        Case{"AnyTransferEncoding", withBody("Transfer-Encoding: identity", 0), lengthRequired},
        Case{"LengthOverLimit", withBody("Content-Length: 4194305", 0), bodyTooLarge},
        Case{"LengthOfThirtyDigits", withBody("Content-Length: 123456789012345678901234567890", 0), bodyTooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HTTPRequestParserTests, BodyLimitIsExact) {
    const auto atLimit = withBody("Content-Length: 4194304", 4194304);
    const auto outcome = HTTPRequestParser::parse(atLimit);
    ASSERT_EQ(outcome.kind, Outcome::Kind::complete);
    EXPECT_EQ(outcome.request.body.size(), 4194304u);
    // Refused before any body byte arrives.
    EXPECT_EQ(HTTPRequestParser::parse(withBody("Content-Length: 4194305", 0)), bodyTooLarge);
}

TEST(HTTPRequestParserTests, HeaderLimitWithoutLineBreak) {
    // After exactly 65536 bytes the end of the header could still follow, so the parser waits. One
    // more byte that is not part of a line break rules that out.
    EXPECT_EQ(HTTPRequestParser::parse(std::string(65536, 'a')), Outcome::incomplete());
    EXPECT_EQ(HTTPRequestParser::parse(std::string(65537, 'a')), tooLarge);
    EXPECT_EQ(byteByByte(std::string(65537, 'a')), tooLarge);
}

TEST(HTTPRequestParserTests, HeaderLimitIsExactWhateverTheSplit) {
    // Request line plus one header line; the blank line starts at `offset`.
    const auto headerEndingAt = [](std::size_t offset) {
        // The prefix is 19 bytes long, so an offset of 65536 gets 65517 filler bytes and the
        // terminator fills bytes 65536 to 65539.
        const std::string line = "GET / HTTP/1.1\r\nX: ";
        return line + std::string(offset - line.size(), 'v') + "\r\n\r\n";
    };
    const auto accepted = headerEndingAt(65536);
    const auto refused = headerEndingAt(65537);
    EXPECT_EQ(HTTPRequestParser::parse(accepted).kind, Outcome::Kind::complete);
    EXPECT_EQ(HTTPRequestParser::parse(refused), tooLarge);
    // On this route the parser holds 65537 to 65539 bytes while the terminator is still partial,
    // and must stay incomplete. The limit therefore applies to where the terminator starts, not to
    // the number of bytes received.
    EXPECT_EQ(byteByByte(accepted).kind, Outcome::Kind::complete);
    EXPECT_EQ(byteByByte(refused), tooLarge);
    // The terminator split at every point across two receipts.
    for (std::size_t cut = 65534; cut <= 65540; ++cut) {
        HTTPRequestParser parser;
        // The cuts run from two bytes before the terminator to the end of the data at 65540, where
        // the second append gets an empty view and must still report complete.
        parser.append(std::string_view(accepted).substr(0, cut));
        EXPECT_EQ(parser.append(std::string_view(accepted).substr(cut)).kind, Outcome::Kind::complete) << cut;
    }
    // A request line that alone fills the header.
    EXPECT_EQ(HTTPRequestParser::parse(requestLineOf(65536) + "\r\n\r\n").kind, Outcome::Kind::complete);
    EXPECT_EQ(byteByByte(requestLineOf(65536) + "\r\n\r\n").kind, Outcome::Kind::complete);
    EXPECT_EQ(byteByByte(requestLineOf(65537) + "\r\n\r\n"), tooLarge);
}

TEST(HTTPRequestParserTests, BytesAfterTheRequestAreIgnored) {
    HTTPRequestParser parser;
    parser.append(withBody("Content-Length: 2", 2));
    // Once complete, the parser keeps its outcome: these bytes neither start a second request nor
    // extend the body.
    const auto outcome = parser.append("GET /second HTTP/1.1\r\n\r\n");
    ASSERT_EQ(outcome.kind, Outcome::Kind::complete);
    EXPECT_EQ(outcome.request.body, "bb");
}

TEST(HTTPRequestParserTests, SerialisationSortsHeadersAndSetsLength) {
    EXPECT_EQ(HTTPResponse::text(404, "Not found.").serialized(),
              "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 10\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n\r\nNot found.");
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((HTTPResponse{405, {{"Allow", "POST"}}, ""}.serialized()),
              "HTTP/1.1 405 Method Not Allowed\r\nAllow: POST\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    // The caller's length of 99 gives way to the real body size of 1. Names sort by byte value, so
    // the lower-case "a" comes after the capitals.
    EXPECT_EQ((HTTPResponse{500, {{"Content-Length", "99"}, {"a", "1"}}, "x"}.serialized()),
              "HTTP/1.1 500 Unknown\r\nConnection: close\r\nContent-Length: 1\r\na: 1\r\n\r\nx");
}

}  // namespace
}  // namespace ovra
