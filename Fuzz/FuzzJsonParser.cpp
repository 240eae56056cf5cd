// The depth-limited parser and the writer: whatever parses must write, and what is written
// must parse back to an equal document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonWriter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ovra::parseJson(text);
    if (!parsed.value) return 0;
    const auto written = ovra::writeJson(*parsed.value);
    const auto reparsed = ovra::parseJson(written);
    if (!reparsed.value) std::abort();
    if (ovra::writeJson(*reparsed.value) != written) std::abort();
    return 0;
}
