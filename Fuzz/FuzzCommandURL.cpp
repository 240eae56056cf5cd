// ovra:// URLs and notification objects come from any program of the user.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CommandInterface/CommandChannel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto fromURL = ovra::CommandChannel::commandFromURL(text);
    const auto fromObject = ovra::CommandChannel::commandFromNotification(std::string(text));
    // A command read either way names itself exactly.
    if (fromObject && fromObject->identifier() != text) std::abort();
    if (fromURL && !ovra::Command::fromIdentifier(fromURL->identifier())) std::abort();
    return 0;
}
