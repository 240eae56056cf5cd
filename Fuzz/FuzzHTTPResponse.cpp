// The relay reads whatever answers on the endpoint's port.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "OvraControl/HTTPResponseParser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ovra::HTTPResponseParser;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool closed : {false, true}) {
        const auto outcome = parse(bytes, closed);
        if (const auto* response = std::get_if<ovra::HTTPClientResponse>(&outcome)) {
            if (response->status < 100 || response->status > 999 || response->body.size() > bytes.size()) std::abort();
        }
        // Once the stream has ended, nothing is left waiting.
        if (closed && std::holds_alternative<Incomplete>(outcome)) std::abort();
    }
    return 0;
}
