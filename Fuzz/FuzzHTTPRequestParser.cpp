// The request parser: no input crashes it, and the outcome never depends on how the bytes
// arrive. The first byte chooses the size of the pieces the rest is fed in.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Ovra/ModelContextProtocol/HTTPRequestParser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = data[0] % 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto whole = ovra::HTTPRequestParser::parse(bytes);
    ovra::HTTPRequestParser parser;
    for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
        if (parser.append(bytes.substr(offset, piece)).kind != ovra::HTTPRequestParser::Outcome::Kind::incomplete) break;
    }
    if (!(parser.outcome() == whole)) std::abort();
    if (whole.kind == ovra::HTTPRequestParser::Outcome::Kind::complete && !whole.request.path.starts_with('/')) std::abort();
    return 0;
}
