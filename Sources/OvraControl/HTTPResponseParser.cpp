/*
 * Decides whether the bytes received so far form a whole HTTP/1.x response, and extracts it if
 * they do. parse starts from the first byte at each call and keeps nothing, so the caller passes
 * the full buffer again with more bytes or with the news that the peer has closed. It reads the
 * status line and headers, skips interim responses, then finds the end of the body by chunks, by
 * length or by the close. Incomplete asks for more bytes, while Malformed is final; once the peer
 * has closed, a response that falls short is Malformed.
 */
#include "OvraControl/HTTPResponseParser.hpp"

#include <cstdint>
#include <vector>

namespace ovra::HTTPResponseParser {

namespace {

constexpr std::string_view lineTerminator = "\r\n";
constexpr std::string_view headerTerminator = "\r\n\r\n";

// Folds A to Z only, whatever the locale, so that header names and codings can be compared with
// lower-case literals.
std::string lowercasedAscii(std::string_view text) {
    std::string result(text);
    for (char& character : result) {
        if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    }
    return result;
}

// Returns a view into the same bytes, valid no longer than they are.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The shortest line accepted is like "HTTP/1.1 200", 12 characters: the space is at 8, the digits
// at 9 to 11, and status grows 2, 20, 200. A fourth digit, as in "2000", is refused because a
// space or the end must follow, and "099" because it is below 100.
std::optional<int> statusOf(std::string_view line) {
    if (!line.starts_with("HTTP/1.") || line.size() < 12) return std::nullopt;
    const auto space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
    int status = 0;
    for (std::size_t index = space + 1; index < space + 4; ++index) {
        if (line[index] < '0' || line[index] > '9') return std::nullopt;
        status = status * 10 + (line[index] - '0');
    }
    if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
    if (status < 100) return std::nullopt;
    return status;
}

// Expects the lines between the status line and the empty line, without the final CR LF. One bad
// line rejects the block, and the caller then drops the headers stored so far.
bool readHeaders(std::string_view block, std::map<std::string, std::string>& headers) {
    while (!block.empty()) {
        const auto end = block.find(lineTerminator);
        const std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + lineTerminator.size());
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        const std::string name = lowercasedAscii(line.substr(0, colon));
        // White space in the name also refuses "Name : value" and a folded line that contains a
        // colon; a folded line without one has failed above.
        if (name.find_first_of(" \t") != std::string::npos) return false;
        const std::string_view value = trimmed(line.substr(colon + 1));
        auto [entry, inserted] = headers.try_emplace(name, value);
        // Repeated headers are joined in the order received: two Content-Length lines of 5 become
        // "5, 5", which contentLength takes apart again.
        if (!inserted) entry->second += ", " + std::string(value);
    }
    return true;
}

// The coding applied last, which decides how the body ends.
std::string lastCoding(std::string_view codings) {
    // "gzip, chunked" gives "chunked".
    const auto comma = codings.rfind(',');
    return lowercasedAscii(trimmed(comma == std::string_view::npos ? codings : codings.substr(comma + 1)));
}

// A length of digits only, at most the body limit. Repeated equal values (joined with ", ")
// are one length; differing ones are malformed.
std::optional<std::size_t> contentLength(std::string_view value) {
    std::optional<std::size_t> length;
    for (;;) {
        const auto comma = value.find(',');
        const std::string_view piece = trimmed(value.substr(0, comma));
        // Twelve digits keep the number below 10^12, so a 64-bit size cannot wrap before it is
        // compared with bodyLimit.
        if (piece.empty() || piece.size() > 12) return std::nullopt;
        std::size_t number = 0;
        for (const char digit : piece) {
            if (digit < '0' || digit > '9') return std::nullopt;
            number = number * 10 + static_cast<std::size_t>(digit - '0');
        }
        // Compared with the piece before: "5, 5" gives 5, and "5, 6" gives none.
        if (number > bodyLimit || (length && *length != number)) return std::nullopt;
        length = number;
        if (comma == std::string_view::npos) return length;
        value.remove_prefix(comma + 1);
    }
}

// The chunked transfer coding: hexadecimal sizes (extensions after ";" ignored), each chunk
// ended by CR LF, a zero-size chunk, then trailer lines up to an empty line.
Outcome dechunk(std::string_view bytes, bool peerHasClosed, HTTPClientResponse response) {
    // For places where the bytes run out: more may still come, unless the peer has closed.
    auto unfinished = [&]() -> Outcome {
        if (peerHasClosed) return Malformed{};
        return Incomplete{};
    };
    // A whole chunked body ends with an empty line, so until the bytes do, decoding them (again,
    // on every receipt) is wasted work.
    if (!peerHasClosed && !bytes.ends_with(headerTerminator)) return Incomplete{};
    for (;;) {
        const auto lineEnd = bytes.find(lineTerminator);
        if (lineEnd == std::string_view::npos) return bytes.size() > headerLimit ? Outcome(Malformed{}) : unfinished();
        const std::string_view sizeLine = bytes.substr(0, lineEnd);
        const std::string_view sizeText = trimmed(sizeLine.substr(0, sizeLine.find(';')));
        // Eight hexadecimal digits reach at most 0xFFFFFFFF, which bounds the size before the
        // limit is applied below.
        if (sizeText.empty() || sizeText.size() > 8) return Malformed{};
        std::size_t size = 0;
        for (const char digit : sizeText) {
            std::size_t value = 0;
            if (digit >= '0' && digit <= '9') value = static_cast<std::size_t>(digit - '0');
            else if (digit >= 'a' && digit <= 'f') value = static_cast<std::size_t>(digit - 'a' + 10);
            else if (digit >= 'A' && digit <= 'F') value = static_cast<std::size_t>(digit - 'A' + 10);
            else return Malformed{};
            // "1A;x=1" has the size text "1A": 1, then 1 * 16 + 10 = 26.
            size = size * 16 + value;
        }
        bytes.remove_prefix(lineEnd + lineTerminator.size());
        if (size == 0) {
            // Trailers are read and dropped.
            for (;;) {
                const auto trailerEnd = bytes.find(lineTerminator);
                if (trailerEnd == std::string_view::npos) {
                    return bytes.size() > headerLimit ? Outcome(Malformed{}) : unfinished();
                }
                // An empty line ends the trailers. After "0\r\n" a body without trailers has just
                // "\r\n" left, so it returns on the first pass.
                if (trailerEnd == 0) return response;
                bytes.remove_prefix(trailerEnd + lineTerminator.size());
            }
        }
        // Checked before the chunk has arrived, so an oversized one is refused on its announced
        // size alone.
        if (response.body.size() + size > bodyLimit) return Malformed{};
        // The CR LF after the data counts too: "5\r\nhello\r\n" needs 7 bytes after its size line.
        if (bytes.size() < size + lineTerminator.size()) return unfinished();
        if (bytes.substr(size, lineTerminator.size()) != lineTerminator) return Malformed{};
        response.body.append(bytes.substr(0, size));
        bytes.remove_prefix(size + lineTerminator.size());
    }
}

}  // namespace

// Each pass of the loop reads one response head and removes it from the view, so a 100 followed by
// a 200 takes two passes, and the headers of the 100 are dropped with it.
Outcome parse(std::string_view bytes, bool peerHasClosed) {
    for (;;) {
        const auto headEnd = bytes.find(headerTerminator);
        if (headEnd == std::string_view::npos) {
            // An empty buffer ends up here as well: Incomplete while the connection is open,
            // Malformed after the close.
            if (bytes.size() > headerLimit || peerHasClosed) return Malformed{};
            return Incomplete{};
        }
        if (headEnd > headerLimit) return Malformed{};
        const std::string_view head = bytes.substr(0, headEnd);
        const auto statusLineEnd = head.find(lineTerminator);
        const auto status = statusOf(head.substr(0, statusLineEnd));
        if (!status) return Malformed{};
        HTTPClientResponse response;
        response.status = *status;
        // A head that is a status line alone has no terminator inside it, and its headers stay
        // empty.
        if (statusLineEnd != std::string_view::npos &&
            !readHeaders(head.substr(statusLineEnd + lineTerminator.size()), response.headers)) {
            return Malformed{};
        }
        bytes.remove_prefix(headEnd + headerTerminator.size());
        // An interim response (such as 100 Continue) has no body; the final one follows.
        if (*status < 200 && *status != 101) continue;

        // 101, 204 and 304 end with their head, so length headers are not consulted and later
        // bytes are ignored.
        if (*status < 200 || *status == 204 || *status == 304) return response;
        if (const auto coding = response.headers.find("transfer-encoding"); coding != response.headers.end()) {
            // Transfer-Encoding takes precedence over Content-Length. If its last coding is not
            // chunked, the length is ignored and the body runs to the close.
            if (lastCoding(coding->second) == "chunked") return dechunk(bytes, peerHasClosed, std::move(response));
        } else if (const auto length = response.headers.find("content-length"); length != response.headers.end()) {
            const auto expected = contentLength(length->second);
            if (!expected) return Malformed{};
            // A close before the stated length means the body was cut short, so it is not passed
            // on as whole. Bytes beyond the length are left out.
            if (bytes.size() < *expected) return peerHasClosed ? Outcome(Malformed{}) : Outcome(Incomplete{});
            response.body = std::string(bytes.substr(0, *expected));
            return response;
        }
        // No length: the body runs to the end of the stream.
        if (bytes.size() > bodyLimit) return Malformed{};
        // Only the close shows that such a body is whole, so until then even a finished one counts
        // as incomplete.
        if (!peerHasClosed) return Incomplete{};
        response.body = std::string(bytes);
        return response;
    }
}

}  // namespace ovra::HTTPResponseParser
