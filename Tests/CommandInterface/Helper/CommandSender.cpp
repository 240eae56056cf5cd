// Sends the command named by its argument, as the command-line tool does: exit status 0 when
// an observer took it, 69 when nobody did, 2 when the argument names no command.
#include "CommandInterface/CommandChannel.hpp"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto command = ovra::Command::fromIdentifier(argv[1]);
    if (!command) return 2;
    return ovra::CommandChannel::send(*command) == 0 ? 69 : 0;
}
