#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// The program `ovra`: `ovra <command>` sends one command to the running application and
// returns at once; `ovra mcp-relay [address]` relays MCP between standard input and output
// and the application's HTTP endpoint.
namespace CommandLineTool {

// Exit statuses, as the BSD sysexits name them.
inline constexpr int success = 0;
inline constexpr int usageError = 64;    // EX_USAGE
inline constexpr int unavailable = 69;   // EX_UNAVAILABLE: the application is not running

inline constexpr std::string_view relayWord = "mcp-relay";
inline constexpr std::string_view defaultRelayAddress = "http://127.0.0.1:7475/mcp";
inline constexpr std::string_view notRunningMessage = "Ovra is not running.\n";

// The arguments after the program name; the exit status. Running the relay does not return.
int run(const std::vector<std::string>& arguments);

}  // namespace CommandLineTool

}  // namespace ovra
