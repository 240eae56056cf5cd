/*
 * Turns the arguments of `ovra` into one action and an exit status. run chooses between the usage
 * text, the relay and a single command, and send passes a command on only while the application's
 * lock has a holder. Nothing is kept between calls.
 */
#include "OvraControl/CommandLineTool.hpp"

#include "CommandInterface/CommandChannel.hpp"
#include "OvraControl/ModelContextRelay.hpp"
#include "OvraControl/StandardStreams.hpp"
#include "OvraControl/TerminalText.hpp"
#include "OvraControl/Usage.hpp"
#include "Platform/RunningApplicationLock.hpp"

namespace ovra::CommandLineTool {

namespace {

// The text goes to standard output even when the status is usageError.
int printUsage(int status) {
    StandardStreams::writeOutput(Usage::text());
    return status;
}

bool isHelpWord(std::string_view word) { return word == "help" || word == "--help" || word == "-h"; }

int send(const Command& command) {
    if (!platform::RunningApplicationLock::holder(std::string(CommandChannel::bundleIdentifier))) {
        StandardStreams::writeError(notRunningMessage);
        return unavailable;
    }
    // An instance that is starting and not yet listening, or has just quit, receives nothing:
    // that is not running either.
    if (CommandChannel::send(command) == 0) {
        StandardStreams::writeError(notRunningMessage);
        return unavailable;
    }
    return success;
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return printUsage(success);
    if (arguments.front() == relayWord) {
        if (arguments.size() > 2) return printUsage(usageError);
        // No return follows because the relay does not come back; if it did, a lone `mcp-relay`
        // would be looked up as a command below.
        ModelContextRelay::run(arguments.size() == 2 ? std::string_view(arguments[1]) : defaultRelayAddress);
    }
    if (arguments.size() != 1) return printUsage(usageError);
    const std::string& word = arguments.front();
    if (isHelpWord(word)) return printUsage(success);
    const auto command = Command::fromIdentifier(word);
    if (!command) {
        StandardStreams::writeError("Unknown command: " + TerminalText::escaped(word) + "\n");
        return usageError;
    }
    return send(*command);
}

}  // namespace ovra::CommandLineTool
