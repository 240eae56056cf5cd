// Every line a client writes to the relay, and every answer body, is scanned for ids.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "OvraControl/RawJsonScanner.hpp"

namespace {

// Whether the JSON parser accepts the text; none when it cannot tell: it stops at a number
// too large for a double, which is still JSON, and takes a NUL byte for the end of its input.
std::optional<bool> parserAccepts(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    try {
        (void)nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& error) {
        if (std::string(error.what()).find("number overflow") != std::string::npos) return std::nullopt;
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using ovra::RawJsonScanner;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto whole = RawJsonScanner::scan(text);
    // The scan accepts exactly what a JSON parser accepts.
    if (const auto accepted = parserAccepts(text); accepted && *accepted != whole.has_value()) std::abort();
    if (!whole) return 0;
    // The ids found are JSON values themselves.
    if (whole->id && parserAccepts(*whole->id) == false) std::abort();
    for (const auto id : whole->elementIds) {
        if (parserAccepts(id) == false) std::abort();
    }
    // Every start of a JSON text is the start of one.
    for (std::size_t length = 0; length < text.size(); length += 1 + length / 8) {
        if (!RawJsonScanner::scan(text.substr(0, length), RawJsonScanner::Ending::mayBeCut)) std::abort();
    }
    return 0;
}
