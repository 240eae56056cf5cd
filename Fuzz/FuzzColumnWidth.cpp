// Column widths arrive from the remembered widths and the layout archive on disk.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Foundation/JsonReader.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"

// Gives the same bytes to two decoders, each in its own try block so that a DecodingError from the
// first doesn't keep the second from running. Rejection is an accepted outcome; a width that
// decodes to NaN or infinity aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto width = ovra::decodeJson(text, [](ovra::JsonReader reader) {
            return ovra::ColumnWidth::fromJson(reader);
        });
        if (!std::isfinite(width.value)) std::abort();
    } catch (const ovra::DecodingError&) {
    }
    try {
        ovra::decodeJson(text, [](ovra::JsonReader reader) { return ovra::WindowIdentifier::fromJson(reader); });
    } catch (const ovra::DecodingError&) {
    }
    return 0;
}
