// The relay as the MCP client sees it: the real program, a line written to its standard
// input, a line read from its standard output.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "Support/FakeResponder.hpp"
#include "Support/ToolProcess.hpp"

namespace ovra {
namespace {

using test::FakeResponder;
using test::ToolProcess;
using Behaviour = FakeResponder::Behaviour;

const std::string notRunning =
    "\"Ovra is not running, or its MCP server is off. Turn it on in Ovra Settings \u203A MCP Server.\"";

// Both arguments are raw JSON text: id 7 gives "id":7, while "\"abc\"" gives a quoted string. The
// tests compare whole lines, so the member order and the lack of blanks here are part of what they
// check.
std::string errorLine(const std::string& id, const std::string& quotedReason) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + id + ",\"error\":{\"code\":-32000,\"message\":" + quotedReason + "}}";
}

std::string statusReason(int status) {
    return "\"The Ovra MCP server answered with status " + std::to_string(status) + ".\"";
}

// A port on 127.0.0.1 that nobody listens on.
std::string closedAddress() {
    // The zeroed address asks for port 0, so the kernel picks a free port and getsockname reads it
    // back. The socket is closed without ever listening, so a connection to that port is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the size of the buffer and writes the size it used, so it has to
    // be set before the call.
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The kernel gives the port in network byte order.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/mcp";
}

// Leaves out the line feed, which callers add themselves, so the same text can be compared with
// the body and the length the server received.
std::string ping(const std::string& id) { return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})"; }

TEST(ModelContextRelayProcessTests, AnswersItselfWhileNothingListens) {
    // One process serves all the steps below, so each answer also shows that the failures before
    // it did not end the relay.
    ToolProcess relay({"mcp-relay", closedAddress()});
    // Blank lines and notifications write nothing: each next answer is the next line.
    relay.write("\n   \t \n\u3000\u00A0\n" + ping("7") + "\n");
    EXPECT_EQ(relay.readLine(), errorLine("7", notRunning));
    relay.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n" + ping("\"abc\"") + "\n");
    EXPECT_EQ(relay.readLine(), errorLine("\"abc\"", notRunning));
    // The id is given back exactly as written, however large.
    relay.write(ping("123456789012345678901234567890") + "\r\n" + ping("-0.5e+3") + "\n" + ping("null") + "\n");
    // The three requests went out in a single write, and the first ended in a carriage return and
    // line feed. The answers come one per line in the order of the requests, without the carriage
    // return.
    EXPECT_EQ(relay.readLine(), errorLine("123456789012345678901234567890", notRunning));
    EXPECT_EQ(relay.readLine(), errorLine("-0.5e+3", notRunning));
    EXPECT_EQ(relay.readLine(), errorLine("null", notRunning));
    // A batch: one error for each element with an id; notifications and non-objects get none.
    relay.write("[" + ping("1") + R"(,{"jsonrpc":"2.0","method":"n"},3,)" + ping("\"two\"") + "]\n");
    // The answers to a batch share one line, as an array in the order of the requests. The
    // notification and the 3 between them leave no gap or null.
    EXPECT_EQ(relay.readLine(), "[" + errorLine("1", notRunning) + "," + errorLine("\"two\"", notRunning) + "]");
    // Nothing to answer: not JSON, a batch of notifications, an empty batch.
    relay.write("not json\n[{\"method\":\"n\"}]\n[]\n" + ping("8") + "\n");
    EXPECT_EQ(relay.readLine(), errorLine("8", notRunning));
    EXPECT_EQ(relay.finish(), 0);
    // finish has read both outputs to their end, so anything left here would be a line that no
    // step above expected.
    EXPECT_EQ(relay.output, "");
    EXPECT_EQ(relay.errors, "");
}

TEST(ModelContextRelayProcessTests, EndOfInputEndsWithStatusZero) {
    // Nothing is written, so this covers only the end: finish closes standard input and waits for
    // the program to exit.
    ToolProcess relay({"mcp-relay"});
    EXPECT_EQ(relay.finish(), 0);
    EXPECT_EQ(relay.output, "");
}

TEST(ModelContextRelayProcessTests, RefusesAddressesThatAreNotAbsoluteHttpUrlsWithAHost) {
    // The cases in turn: no scheme, a scheme other than http, an empty host twice, a port above
    // 65535, a blank in the host, and a user with a password.
    for (const std::string address : {"127.0.0.1:7475/mcp", "https://127.0.0.1/mcp", "http:///mcp", "http://",
                                      "http://127.0.0.1:99999/mcp", "http://a b/mcp", "http://u:p@127.0.0.1/mcp"}) {
        SCOPED_TRACE(address);
        ToolProcess relay({"mcp-relay", address});
        // The relay may have exited before this write. ToolProcess ignores SIGPIPE, so the write
        // then fails quietly and the exit status is still checked.
        relay.write(ping("1") + "\n");
        EXPECT_EQ(relay.finish(), 64);
        EXPECT_EQ(relay.output, "");
        EXPECT_EQ(relay.errors, "The address is not valid: " + address + "\n");
    }
}

TEST(ModelContextRelayProcessTests, PassesOnJsonAnswersOnOneLineAndNamesOtherStatuses) {
    // Holds real line breaks, one with a carriage return, and also an escaped \n inside a string.
    // Only the real ones may go, since the client takes each line as a whole message; the
    // indentation stays.
    const std::string pretty = "{\n  \"jsonrpc\": \"2.0\",\r\n  \"id\": 4,\n  \"result\": {\"text\": \"a\\nb\"}\n}\n";
    // The replies are used up in order, one per connection, so the nth belongs to ping n. A
    // request added or dropped below shifts all the replies after it.
    FakeResponder server({
        {Behaviour::answer, FakeResponder::response(202, "")},
        {Behaviour::answer, FakeResponder::response(200, "")},
        {Behaviour::answer, FakeResponder::response(500, "Internal")},
        {Behaviour::answer, FakeResponder::response(200, pretty, "Content-Type: application/json\r\n")},
        {Behaviour::answer, FakeResponder::response(200, "<html>\n</html>")},
        {Behaviour::answer, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n"},
        {Behaviour::answer, "HTTP/1.1 200 OK\r\n\r\n[1,2]"},
    });
    ToolProcess relay({"mcp-relay", server.address()});
    relay.write(ping("1") + "\n" + ping("2") + "\n");
    // The 202 for ping 1 writes nothing, so the first line belongs to ping 2. Its 200 came with an
    // empty body, which leaves only the status to report.
    EXPECT_EQ(relay.readLine(), errorLine("2", statusReason(200)));
    relay.write(ping("3") + "\n");
    EXPECT_EQ(relay.readLine(), errorLine("3", statusReason(500)));
    relay.write(ping("4") + "\n");
    EXPECT_EQ(relay.readLine(), R"({  "jsonrpc": "2.0",  "id": 4,  "result": {"text": "a\nb"}})");
    relay.write(ping("5") + "\n");
    // The body is HTML, so it is not passed on, and the error names the status even though that is
    // 200.
    EXPECT_EQ(relay.readLine(), errorLine("5", statusReason(200)));
    relay.write(ping("6") + "\n");
    // The chunks of 4 and 3 bytes, {"a" and :1}, are joined without their size lines.
    EXPECT_EQ(relay.readLine(), R"({"a":1})");
    relay.write(ping("7") + "\n");
    // This reply has neither a length nor chunks, so its body ends where the connection closes.
    EXPECT_EQ(relay.readLine(), "[1,2]");
    EXPECT_EQ(relay.finish(), 0);

    // Each line went out as it was read, as one POST with the endpoint's headers.
    const auto requests = server.requests();
    // FakeResponder records a request before it replies, so all seven are in the list once their
    // answers are read. The assertion guards the indexing below.
    ASSERT_EQ(requests.size(), 7u);
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // The head is compared as one text, so the order and spelling of the headers count. The length
    // is 40 for ping("1"), without the line feed that ended the line.
    EXPECT_EQ(requests[0].head, "POST /mcp HTTP/1.1\r\nHost: " + host +
                                    "\r\nContent-Type: application/json\r\n"
                                    "Accept: application/json, text/event-stream\r\n"
                                    "Content-Length: " + std::to_string(ping("1").size()) + "\r\nConnection: close");
    EXPECT_EQ(requests[0].body, ping("1"));
    EXPECT_EQ(requests[6].body, ping("7"));
}

TEST(ModelContextRelayProcessTests, AResetWithoutAnAnswerIsNotRunning) {
    // The first connection is reset only after the whole request has been read, so the relay fails
    // while waiting for an answer, not while connecting.
    FakeResponder server({{Behaviour::reset, ""}, {Behaviour::answer, FakeResponder::response(200, "{}")}});
    ToolProcess relay({"mcp-relay", server.address()});
    relay.write(ping("1") + "\n");
    EXPECT_EQ(relay.readLine(), errorLine("1", notRunning));
    // The relay goes on, so a server that comes back is used by the next request.
    relay.write(ping("2") + "\n");
    EXPECT_EQ(relay.readLine(), "{}");
    EXPECT_EQ(relay.finish(), 0);
}

TEST(ModelContextRelayProcessTests, AnEarlyRefusalIsPassedOnThoughTheConnectionIsReset) {
    // The responder reads only the header, replies and resets while much of the body is still to
    // be sent. The relay must therefore look for an answer even when its sending fails.
    FakeResponder server({{Behaviour::refuseEarly, FakeResponder::response(413, "The request body is too large.")}});
    ToolProcess relay({"mcp-relay", server.address()});
    // The text around the filler takes 64 bytes, so the line has 4194304 - 100 + 64 = 4194268
    // bytes, just under the limit.
    const std::string large = R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"p":")" +
                              std::string(4 * 1024 * 1024 - 100, 'a') + "\"}}";
    // A longer line would be answered by the relay itself and never reach the responder.
    ASSERT_LE(large.size(), 4u * 1024 * 1024);
    relay.write(large + "\n");
    EXPECT_EQ(relay.readLine(), errorLine("9", statusReason(413)));
    EXPECT_EQ(relay.finish(), 0);
}

TEST(ModelContextRelayProcessTests, ALineLongerThanTheServerTakesIsAnsweredUnsent) {
    // There is one reply for four lines. If an oversized line were sent, it would use up the reply
    // meant for ping 2.
    FakeResponder server({{Behaviour::answer, FakeResponder::response(200, R"({"jsonrpc":"2.0","id":2,"result":{}})")}});
    ToolProcess relay({"mcp-relay", server.address()});
    // The filler alone is 4194304 bytes, so the text around it takes the line over the limit. The
    // id stands before the filler, within the part that is read.
    const std::string tooLong = R"({"jsonrpc":"2.0","id":"big","method":"tools/call","params":{"p":")" +
                                std::string(4 * 1024 * 1024, 'a') + "\"}}";
    relay.write(tooLong + "\n");
    EXPECT_EQ(relay.readLine(),
              errorLine("\"big\"", "\"The message is longer than 4194304 bytes, the most the Ovra MCP server takes.\""));
    // Without an id in the part that was read, the error has a null id.
    relay.write(R"({"params":{"p":")" + std::string(5 * 1024 * 1024, 'a') + "\"},\"id\":1}\n");
    EXPECT_EQ(relay.readLine(),
              errorLine("null", "\"The message is longer than 4194304 bytes, the most the Ovra MCP server takes.\""));
    // Nor in one that is not JSON at all.
    relay.write(std::string(5 * 1024 * 1024, '{') + "\n");
    EXPECT_EQ(relay.readLine(),
              errorLine("null", "\"The message is longer than 4194304 bytes, the most the Ovra MCP server takes.\""));
    // The next line is read from its own start.
    relay.write(ping("2") + "\n");
    EXPECT_EQ(relay.readLine(), R"({"jsonrpc":"2.0","id":2,"result":{}})");
    EXPECT_EQ(relay.finish(), 0);
    // The responder takes a single connection, so the body shows which of the four lines used it.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, ping("2"));
}

}  // namespace
}  // namespace ovra
