#include <gtest/gtest.h>

#include "OvraControl/HTTPAddress.hpp"

namespace ovra {

void PrintTo(const HTTPAddress& address, std::ostream* out) {
    *out << address.host << " " << address.port << " " << address.target;
}

namespace {

HTTPAddress address(std::string host, std::uint16_t port, std::string target, bool explicitPort = true,
                    bool ipv6 = false) {
    return {std::move(host), ipv6, port, explicitPort, std::move(target)};
}

TEST(HTTPAddressTests, ReadsAbsoluteHttpUrls) {
    struct Case {
        std::string text;
        HTTPAddress expected;
        std::string hostHeader;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:7475/mcp", address("127.0.0.1", 7475, "/mcp"), "127.0.0.1:7475"},
        {"HTTP://localhost:8080/mcp?x=1#part", address("localhost", 8080, "/mcp?x=1"), "localhost:8080"},
        {"http://[::1]:7475/mcp", address("::1", 7475, "/mcp", true, true), "[::1]:7475"},
        {"http://localhost", address("localhost", 80, "/", false), "localhost"},
        {"http://localhost:/x", address("localhost", 80, "/x", false), "localhost"},
        {"http://localhost?q", address("localhost", 80, "/?q", false), "localhost"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto parsed = HTTPAddress::parse(testCase.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, testCase.expected);
        EXPECT_EQ(parsed->hostHeader(), testCase.hostHeader);
    }
}

TEST(HTTPAddressTests, RefusesEverythingElse) {
    for (const std::string text :
         {"", "127.0.0.1:7475/mcp", "/mcp", "https://127.0.0.1/mcp", "ws://127.0.0.1/mcp", "http:/127.0.0.1/mcp",
          "http://", "http:///mcp", "http://:7475/mcp", "http://127.0.0.1:0/mcp", "http://127.0.0.1:65536/mcp",
          "http://127.0.0.1:12a/mcp", "http://127.0.0.1:-1/mcp", "http://user:secret@127.0.0.1/mcp",
          "http://[::1/mcp", "http://[nope]/mcp", "http://[::1]x/mcp", "http://a b/mcp", "http://a/b c",
          "http://a/\r\nX-Injected: 1", "http://h\xc3\xa9/mcp", "http://a%20b/mcp"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(HTTPAddress::parse(text));
    }
}

}  // namespace
}  // namespace ovra
