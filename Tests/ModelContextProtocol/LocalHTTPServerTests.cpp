/*
 * Drives a real server over loopback sockets from a single thread, with a run loop that moves only
 * when a test tells it to. A test usually sends through a client, turns the loop so that the
 * server can accept, read and answer, and then reads what has arrived; without the loop turn the
 * server does nothing. The fixture records state reports and requests, and either answers at once
 * or keeps the reply for later. The cases cover deadlines, connection slots, closing without
 * losing the response, and replies that come too late.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <memory>
#include <optional>
#include <vector>

#include "LoopbackClient.hpp"
#include "Ovra/ModelContextProtocol/LocalHTTPServer.hpp"
#include "Platform/ManualRunLoop.hpp"

namespace ovra {
namespace {

using test::LoopbackClient;
using State = LocalHTTPServer::State;

// The length matches the four body bytes, so the request completes with its last byte. The whole
// text is 45 bytes long.
const std::string ping = "POST /mcp HTTP/1.1\r\nContent-Length: 4\r\n\r\nping";
const std::string okResponse = HTTPResponse::text(200, "pong").serialized();

class LocalHTTPServerTests : public testing::Test {
protected:
    LocalHTTPServerTests() {
        // The handler refers to the fixture's own members, so a test can switch answersAtOnce
        // before it sends, and can hold the reply past the handler's return.
        server = std::make_unique<LocalHTTPServer>(loop, [this](const HTTPRequest& request, LocalHTTPServer::Reply reply) {
            requests.push_back(request);
            if (answersAtOnce) {
                reply(HTTPResponse::text(200, "pong"));
            } else {
                pendingReply = std::move(reply);
            }
        });
        server->onStateChange = [this](const State& state) { states.push_back(state); };
    }

    // Port 0 lets the system choose a free port, which the listening state then reports. The
    // reports arrive within start itself, so no loop turn is needed before reading them.
    std::uint16_t start() {
        server->start(0);
        EXPECT_FALSE(states.empty());
        EXPECT_EQ(states.back().kind, State::Kind::listening);
        return states.back().port;
    }

    // Declared before the server, so it is destroyed after the server that uses it.
    platform::ManualRunLoop loop;
    std::unique_ptr<LocalHTTPServer> server;
    std::vector<State> states;
    std::vector<HTTPRequest> requests;
    bool answersAtOnce = true;
    LocalHTTPServer::Reply pendingReply;
};

TEST_F(LocalHTTPServerTests, ReportsItsStates) {
    server->stop();  // never started: nothing to report
    EXPECT_TRUE(states.empty());
    const auto port = start();
    EXPECT_NE(port, 0);
    EXPECT_EQ(states, (std::vector<State>{State::starting(), State::listening(port)}));

    // Another server on the same port.
    LocalHTTPServer other(loop, [](const HTTPRequest&, LocalHTTPServer::Reply) {});
    std::vector<State> otherStates;
    other.onStateChange = [&](const State& state) { otherStates.push_back(state); };
    // The failed start reports stopped between starting and failed, and observers have to expect
    // that middle step.
    other.start(port);
    EXPECT_EQ(otherStates, (std::vector<State>{State::starting(), State::stopped(),
                                               State::failed("Another program uses port " + std::to_string(port) + ".")}));
    other.stop();  // after a failure nothing listens: no report
    EXPECT_EQ(otherStates.size(), 3u);

    states.clear();
    // Starting a running server stops it first, and the port must be free to bind again
    // immediately.
    server->start(port);  // restart on the same port
    EXPECT_EQ(states, (std::vector<State>{State::stopped(), State::starting(), State::listening(port)}));
    states.clear();
    server->stop();
    EXPECT_EQ(states, std::vector<State>{State::stopped()});
}

TEST_F(LocalHTTPServerTests, AnswersOneRequestAndClosesWithoutReadingMore) {
    LoopbackClient client(start());
    // Both requests go out in one send, so the second may already be in the server's hands when it
    // answers the first.
    client.send(ping + "GET /second HTTP/1.1\r\n\r\n");
    loop.runUntilIdle();
    client.read();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "ping");
    EXPECT_EQ(client.received, okResponse);
    EXPECT_TRUE(client.ended);
    EXPECT_FALSE(client.reset);
    EXPECT_EQ(server->connectionCount(), 0u);
}

TEST_F(LocalHTTPServerTests, LateReplyIsSentAndNotBoundByTheRequestDeadline) {
    answersAtOnce = false;
    LoopbackClient client(start());
    // The request arrives at nine seconds, inside the ten allowed, and the reply comes thirty
    // seconds later. The request deadline must end with the complete request, or the client would
    // get a 408 here.
    loop.advance(9.0);
    client.send(ping);
    loop.runUntilIdle();
    ASSERT_TRUE(pendingReply);
    loop.advance(30.0);
    client.read();
    EXPECT_EQ(client.received, "");
    pendingReply(HTTPResponse::text(200, "pong"));
    pendingReply(HTTPResponse::text(200, "twice"));  // a second reply is ignored
    loop.runUntilIdle();
    client.read();
    EXPECT_EQ(client.received, okResponse);
    EXPECT_TRUE(client.ended);
}

TEST_F(LocalHTTPServerTests, IdleClientGets408AfterTenSeconds) {
    LoopbackClient client(start());
    // The two steps bracket the deadline, at 9.99 and 10.01 seconds.
    loop.advance(9.99);
    client.read();
    EXPECT_EQ(client.received, "");
    loop.advance(0.02);
    client.read();
    EXPECT_EQ(client.received, HTTPResponse::text(408, "The request did not arrive in time.").serialized());
    EXPECT_TRUE(client.ended);
    EXPECT_TRUE(requests.empty());
}

TEST_F(LocalHTTPServerTests, SlowClientTricklingBytesIsServed) {
    LoopbackClient client(start());
    // The 45 bytes take 4.5 seconds, which is under the deadline, and each one reaches the server
    // in a loop turn of its own.
    for (const char byte : ping) {
        client.send(std::string_view(&byte, 1));
        loop.advance(0.1);
    }
    client.read();
    EXPECT_EQ(client.received, okResponse);
    ASSERT_EQ(requests.size(), 1u);
}

TEST_F(LocalHTTPServerTests, RefusalIsReadByTheClientEvenWhileItKeepsSending) {
    LoopbackClient client(start());
    // The announced 5000000 bytes exceed the limit of 4194304, so the refusal is due before the
    // body is read. The server still has to take in what the client sends: closing a TCP socket
    // with unread input causes a reset, which can destroy the response before the client reads it.
    client.send("POST /mcp HTTP/1.1\r\nContent-Length: 5000000\r\n\r\n");
    client.send(std::string(200000, 'x'));
    loop.runUntilIdle();
    client.send(std::string(200000, 'x'));
    loop.runUntilIdle();
    client.read();
    EXPECT_EQ(client.received, HTTPResponse::text(413, "The request body is too large.").serialized());
    EXPECT_FALSE(client.reset);
    EXPECT_TRUE(client.ended);  // the server shut its side down after the response
    // Draining is bounded, so a client that keeps its side open cannot hold the connection past
    // this period.
    loop.advance(LocalHTTPServer::drainPeriod);
    EXPECT_EQ(server->connectionCount(), 0u);
    EXPECT_TRUE(requests.empty());
}

TEST_F(LocalHTTPServerTests, ClientLeavingMidRequestIsClosedWithoutResponse) {
    LoopbackClient client(start());
    // The first 20 bytes are the request line and its line break, valid so far but incomplete.
    client.send(ping.substr(0, 20));
    loop.runUntilIdle();
    EXPECT_EQ(server->connectionCount(), 1u);
    // Closes just the sending half, so the client could still receive a response, and the empty
    // read below shows that none was sent.
    client.shutdownWriting();
    loop.runUntilIdle();
    client.read();
    EXPECT_EQ(client.received, "");
    EXPECT_TRUE(client.ended);
    EXPECT_EQ(server->connectionCount(), 0u);
    EXPECT_TRUE(requests.empty());
}

TEST_F(LocalHTTPServerTests, SixteenConnectionsAndASeventeenth) {
    const auto port = start();
    std::vector<std::unique_ptr<LoopbackClient>> idle;
    for (int index = 0; index < 16; ++index) idle.push_back(std::make_unique<LoopbackClient>(port));
    loop.runUntilIdle();
    EXPECT_EQ(server->connectionCount(), 16u);

    LoopbackClient seventeenth(port);
    loop.runUntilIdle();
    seventeenth.read();
    EXPECT_EQ(seventeenth.received, "");
    // A connection turned away may look like a plain end or a reset to the client, and both are
    // accepted.
    EXPECT_TRUE(seventeenth.ended || seventeenth.reset);

    // Frees one slot of the sixteen, which the next client must then be able to use.
    idle.front()->close();
    loop.runUntilIdle();
    EXPECT_EQ(server->connectionCount(), 15u);
    LoopbackClient next(port);
    next.send(ping);
    loop.runUntilIdle();
    next.read();
    EXPECT_EQ(next.received, okResponse);
}

TEST_F(LocalHTTPServerTests, FastClientIsHeldUpByIdleOnesNoLongerThanTheDeadline) {
    const auto port = start();
    std::vector<std::unique_ptr<LoopbackClient>> idle;
    for (int index = 0; index < 16; ++index) idle.push_back(std::make_unique<LoopbackClient>(port));
    loop.runUntilIdle();
    loop.advance(LocalHTTPServer::requestDeadline);
    // The idle ones have had their 408 and hold no slot while their input drains.
    LoopbackClient fast(port);
    fast.send(ping);
    loop.runUntilIdle();
    fast.read();
    EXPECT_EQ(fast.received, okResponse);
    for (auto& client : idle) {
        client->read();
        EXPECT_TRUE(client->received.starts_with("HTTP/1.1 408 Request Timeout\r\n"));
    }
}

// A response far larger than the socket buffers.
const std::string large(8 * 1024 * 1024, 'L');

TEST_F(LocalHTTPServerTests, WholeResponseReachesASlowReader) {
    server = std::make_unique<LocalHTTPServer>(loop, [](const HTTPRequest&, LocalHTTPServer::Reply reply) {
        reply(HTTPResponse::text(200, large));
    });
    // The new server has no observer yet, and start() reads the port from the recorded states, so
    // the callback must be set again before it.
    server->onStateChange = [this](const State& state) { states.push_back(state); };
    LoopbackClient client(start());
    client.send(ping);
    const auto expected = HTTPResponse::text(200, large).serialized();
    // The turn cap ends the test if the transfer stalls. Each read stops once about 100000 more
    // bytes are in, overshooting by less than one 65536-byte buffer, so the server has to resume a
    // partial send many times.
    for (int turn = 0; turn < 10000 && !client.ended; ++turn) {
        loop.advance(0.001);
        client.read(client.received.size() + 100000);
    }
    EXPECT_EQ(client.received.size(), expected.size());
    // A failure here prints true or false, not two strings of eight megabytes.
    EXPECT_TRUE(client.received == expected);
}

TEST_F(LocalHTTPServerTests, ClientThatNeverReadsLosesItsSlotAfterTheSendDeadline) {
    server = std::make_unique<LocalHTTPServer>(loop, [](const HTTPRequest&, LocalHTTPServer::Reply reply) {
        reply(HTTPResponse::text(200, large));
    });
    server->onStateChange = [this](const State& state) { states.push_back(state); };
    LoopbackClient client(start());
    client.send(ping);
    loop.runUntilIdle();
    EXPECT_EQ(server->connectionCount(), 1u);
    // The unread response fills the socket buffers and the send stalls. The connection must
    // survive until just before the deadline and be gone 0.1 seconds after it.
    loop.advance(LocalHTTPServer::sendDeadline - 0.1);
    EXPECT_EQ(server->connectionCount(), 1u);
    loop.advance(0.2);
    EXPECT_EQ(server->connectionCount(), 0u);
}

TEST_F(LocalHTTPServerTests, ReplyToAClientThatLeftClosesQuietly) {
    answersAtOnce = false;
    LoopbackClient client(start());
    client.send(ping);
    loop.runUntilIdle();
    ASSERT_TRUE(pendingReply);
    client.close();
    // Large enough that the send meets the peer's reset (EPIPE, never SIGPIPE).
    pendingReply(HTTPResponse::text(200, large));
    loop.advance(1.0);
    EXPECT_EQ(server->connectionCount(), 0u);
}

TEST_F(LocalHTTPServerTests, RunningOutOfDescriptorsDoesNotSpin) {
    const auto port = start();
    // The sanitizers need descriptors of their own the first time they check a call: let them
    // make those checks while descriptors are still there.
    loop.runUntilIdle();
    loop.advance(0.01);
    {
        LoopbackClient warmUp(port);
        warmUp.send(ping);
        loop.runUntilIdle();
        loop.advance(LocalHTTPServer::drainPeriod);
    }
    // Drops the warm-up request, so the check for no requests below concerns the waiting client
    // alone.
    requests.clear();
    LoopbackClient client(port);  // waits in the listener's backlog
    client.send(ping);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The next descriptor would be the lowest free number: forbid it.
    int lowestFree = 0;
    while (fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
    // The soft limit is one above the highest number a new descriptor may get. If 0 to 7 are open,
    // a limit of 8 makes the next accept fail, while the open ones keep working.
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The waiting client keeps the listener readable, so a server that simply retried would be
    // woken again and again. A small number of turns shows that it pauses.
    const auto turns = loop.runUntilIdle();
    // Restored before the checks, so a failed one cannot leave the process short of descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_LT(turns, 10u);
    EXPECT_TRUE(requests.empty());
    // After the pause the server must accept again without prompting, and the client that waited
    // gets its answer.
    loop.advance(LocalHTTPServer::acceptPause);
    client.read();
    EXPECT_EQ(client.received, okResponse);
}

TEST_F(LocalHTTPServerTests, StaleReplyNeverReachesALaterConnection) {
    answersAtOnce = false;
    const auto port = start();
    auto first = std::make_unique<LoopbackClient>(port);
    first->send(ping);
    loop.runUntilIdle();
    // Taken out of the fixture, because the second request will store its own reply there.
    auto stale = std::move(pendingReply);
    ASSERT_TRUE(stale);
    server->start(port);  // closes the first connection; its descriptor number is free again
    first.reset();
    LoopbackClient second(port);
    second.send(ping);
    loop.runUntilIdle();
    ASSERT_TRUE(pendingReply);
    // The reply must be bound to its connection and not to a descriptor number, which the second
    // connection may now share.
    stale(HTTPResponse::text(200, "meant for the first"));
    loop.runUntilIdle();
    second.read();
    EXPECT_EQ(second.received, "");
    pendingReply(HTTPResponse::text(200, "pong"));
    loop.runUntilIdle();
    second.read();
    EXPECT_EQ(second.received, okResponse);
}

TEST_F(LocalHTTPServerTests, DestroyingTheServerClosesItsConnections) {
    answersAtOnce = false;
    LoopbackClient client(start());
    client.send(ping);
    loop.runUntilIdle();
    // The held reply outlives the server, so calling it must not reach into the destroyed object.
    server.reset();
    pendingReply(HTTPResponse::text(200, "late"));  // the server is gone: nothing happens
    loop.runUntilIdle();
    client.read();
    EXPECT_EQ(client.received, "");
    EXPECT_TRUE(client.ended || client.reset);
}

}  // namespace
}  // namespace ovra
