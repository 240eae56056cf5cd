/*
 * Checks the errors the relay writes in place of a server's answer, without a process or a socket.
 * Both functions take the text of a message and return the line to write. For a whole message that
 * may be no line at all, whereas an oversized one always gets an answer in these cases.
 */
#include <gtest/gtest.h>

#include "OvraControl/ModelContextRelay.hpp"

namespace ovra {
namespace {

TEST(ModelContextRelayTests, FailureAnswersRequestsWithIdsOnly) {
    struct Case {
        std::string body;
        std::optional<std::string> answer;
    };
    // The reason is passed in as plain text, so its quotes must come back escaped.
    const std::string error = R"(,"error":{"code":-32000,"message":"Down \"now\"."}})";
    // The id [1,2] is written with a line feed inside, which must go to keep the answer on one
    // line.
    const std::vector<Case> cases{
        {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", R"({"jsonrpc":"2.0","id":7)" + error},
        {R"({"id":[1,
2]})", R"({"jsonrpc":"2.0","id":[1,2])" + error},
        {R"([{"id":1},{"method":"n"}])", R"([{"jsonrpc":"2.0","id":1)" + error + "]"},
        {R"({"jsonrpc":"2.0","method":"n"})", std::nullopt},
        {R"([{"method":"n"},5])", std::nullopt},
        {"[]", std::nullopt},
        {"7", std::nullopt},
        {"{\"id\":1", std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        EXPECT_EQ(ModelContextRelay::failure(testCase.body, "Down \"now\"."), testCase.answer);
    }
}

TEST(ModelContextRelayTests, OversizedLinesAreAnsweredForTheIdFoundInTheirStart) {
    const std::string reason =
        R"(,"error":{"code":-32000,"message":"The message is longer than 4194304 bytes, the most the Ovra MCP server takes."}})";
    EXPECT_EQ(ModelContextRelay::failureForOversizedLine(R"({"id":42,"params":{"x":"aaa)"),
              R"({"jsonrpc":"2.0","id":42)" + reason);
    // A batch cut short gets one error with a null id, although its first id, 42, is complete.
    EXPECT_EQ(ModelContextRelay::failureForOversizedLine(R"([{"id":42},{"id":4)"), R"({"jsonrpc":"2.0","id":null)" + reason);
    // Unsent, it would otherwise go unanswered: the server answers a short one that is not JSON.
    EXPECT_EQ(ModelContextRelay::failureForOversizedLine("not json at all"), R"({"jsonrpc":"2.0","id":null)" + reason);
}

}  // namespace
}  // namespace ovra
