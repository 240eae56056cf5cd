#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovra {

// Writes JSON text piece by piece, for documents too large to go through JSON values first.
// Its scalars come out byte for byte as writeJson writes them; the caller puts object keys in
// sorted order.
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& text) : text_(text) {}

    void beginObject() { text_ += '{'; }
    void endObject() { text_ += '}'; }
    void beginArray() { text_ += '['; }
    void endArray() { text_ += ']'; }
    // Between the members of an object or the elements of an array.
    void separate() { text_ += ','; }
    // A key that needs no escaping, followed by its colon.
    void key(std::string_view plainKey);

    void string(std::string_view value);
    void boolean(bool value) { text_ += value ? "true" : "false"; }
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    // Throws EncodingError for a number that is not finite.
    void number(double value);

private:
    std::string& text_;
};

}  // namespace ovra
