#include <gtest/gtest.h>

#include "OvraControl/HTTPResponseParser.hpp"

namespace ovra {

void PrintTo(const HTTPClientResponse& response, std::ostream* out) {
    *out << response.status << " " << ::testing::PrintToString(response.body);
}

namespace {

using namespace HTTPResponseParser;

HTTPClientResponse response(int status, std::string body, std::map<std::string, std::string> headers) {
    return {status, std::move(headers), std::move(body)};
}

TEST(HTTPResponseParserTests, ReadsCompleteResponses) {
    struct Case {
        std::string bytes;
        bool closed;
        HTTPClientResponse expected;
    };
    const std::vector<Case> cases{
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", false, response(200, "{}", {{"content-length", "2"}})},
        // Bytes after the body are not part of it.
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}xx", false, response(200, "{}", {{"content-length", "2"}})},
        {"HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n", false, response(202, "", {{"content-length", "0"}})},
        {"HTTP/1.0 204 No Content\r\n\r\n", false, response(204, "", {})},
        {"HTTP/1.1 500\r\n\r\nbody", true, response(500, "body", {})},
        {"HTTP/1.1 200 OK\r\nX-A: 1\r\nx-a:  2 \r\nContent-Length: 0\r\n\r\n", false,
         response(200, "", {{"x-a", "1, 2"}, {"content-length", "0"}})},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc", false, response(200, "abc", {{"content-length", "3, 3"}})},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 413 Too Large\r\nContent-Length: 1\r\n\r\nx", false,
         response(413, "x", {{"content-length", "1"}})},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\nT: 1\r\n\r\n", false,
         response(200, "{\"a\":1}", {{"transfer-encoding", "chunked"}})},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.bytes);
        EXPECT_EQ(parse(testCase.bytes, testCase.closed), Outcome(testCase.expected));
    }
}

TEST(HTTPResponseParserTests, WaitsForMoreOrRefusesWhatIsNoResponse) {
    struct Case {
        std::string bytes;
        bool closed;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"", false, Incomplete{}},
        {"", true, Malformed{}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", false, Incomplete{}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabc", true, Malformed{}},
        // Without a length the body runs to the end of the stream.
        {"HTTP/1.1 202 Accepted\r\n\r\n", false, Incomplete{}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a", false, Incomplete{}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a", true, Malformed{}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n0\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n", false, Incomplete{}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n", true, Malformed{}},
        {"HTTP/2 200\r\n\r\n", false, Malformed{}},
        {"http/1.1 200 OK\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 2000 OK\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 20x OK\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nNo colon\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nBad Name: 1\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1, 2\r\n\r\nab", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false, Malformed{}},
        {"HTTP/1.1 200 OK\r\n" + std::string(headerLimit, 'a'), false, Malformed{}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.bytes.substr(0, 80));
        EXPECT_EQ(parse(testCase.bytes, testCase.closed).index(), testCase.expected.index());
    }
}

}  // namespace
}  // namespace ovra
