// The layout archive is read from a file anything may have written; whatever it holds, reading
// never crashes, and what reads is written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/LayoutArchive.hpp"

namespace {

constexpr ovra::ColumnWidth defaultWidth = ovra::ColumnWidth::proportion(0.5);

std::optional<ovra::LayoutArchive> decode(std::string_view text) {
    const auto parsed = ovra::parseJson(
        text, ovra::JsonParseLimits{ovra::LayoutArchive::maximumFileSize, ovra::LayoutArchive::maximumNestingDepth});
    if (!parsed.value) return std::nullopt;
    try {
        return ovra::LayoutArchive::fromJson(ovra::JsonReader(*parsed.value), defaultWidth);
    } catch (const ovra::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto archive = decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!archive) return 0;
    (void)archive->pendingWindows(0);
    const auto again = decode(ovra::writeJson(archive->toJson()));
    if (!again || !(*again == *archive)) std::abort();
    return 0;
}
