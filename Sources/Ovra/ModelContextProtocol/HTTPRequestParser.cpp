/*
 * Turns the bytes of a connection into one request in three stages: request line, header, body.
 * append() stores the bytes and advance() resumes at the first unfinished stage, running on into
 * the next ones when their bytes are already there. requestLineEnd_ and bodyStart_ mark the
 * finished stages, and pending_ gathers the parts until they move into the complete outcome.
 * finishHeader() must settle the body length before bodyStart_ is set, because from then on
 * append() uses both to limit what it stores.
 */
#include "Ovra/ModelContextProtocol/HTTPRequestParser.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "Foundation/UnicodeText.hpp"
#include "Foundation/Utf8Validation.hpp"

namespace ovra {
namespace {

constexpr std::string_view crlf = HTTPRequestParser::lineTerminator;
constexpr std::string_view crlfcrlf = HTTPRequestParser::headerTerminator;

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (auto& c : result) {
        // Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters
        // stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Empty pieces are kept: two spaces in a row yield an empty piece between them, and empty text
// yields one empty piece. The pieces are views into the text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const auto found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

// The earliest offset at which `pattern` could still begin, given that it does not occur in
// `text`: where the longest tail of `text` that begins the pattern starts.
std::size_t earliestPossibleStart(std::string_view text, std::string_view pattern) {
    // Starts one short of the whole pattern, which is known not to occur. For a text of 10 bytes,
    // "Host: a" followed by CR LF CR, and the pattern CR LF CR LF, a tail of 3 matches and the
    // result is 7.
    for (std::size_t tail = std::min(pattern.size() - 1, text.size()); tail > 0; --tail) {
        if (text.substr(text.size() - tail) == pattern.substr(0, tail)) return text.size() - tail;
    }
    return text.size();
}

}  // namespace

std::optional<std::string> HTTPRequest::header(std::string_view name) const {
    // Stored names were lower-cased by headers(), so only the name asked for needs it here.
    const auto found = headers.find(asciiLowercased(name));
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

const HTTPRequestParser::Outcome& HTTPRequestParser::malformed() {
    static const Outcome outcome = Outcome::rejected(HTTPResponse::text(400, "The request is not a valid HTTP request."));
    return outcome;
}

const HTTPRequestParser::Outcome& HTTPRequestParser::headerTooLarge() {
    static const Outcome outcome = Outcome::rejected(HTTPResponse::text(431, "The request header is too large."));
    return outcome;
}

HTTPRequestParser::Outcome HTTPRequestParser::parse(std::string_view data) {
    HTTPRequestParser parser;
    return parser.append(data);
}

const HTTPRequestParser::Outcome& HTTPRequestParser::append(std::string_view bytes) {
    if (outcome_.kind != Outcome::Kind::incomplete) return outcome_;
    if (bodyStart_) {
        // Only the body is missing: keep no more of it than the request needs.
        const std::size_t needed = *bodyStart_ + bodyLength_ - buffer_.size();
        // If the body starts at 60 with a length of 10 and 65 bytes are held, at most 5 more are
        // taken. The subtraction cannot wrap, since a buffer that had reached the full size would
        // have completed the request.
        buffer_.append(bytes.substr(0, std::min(needed, bytes.size())));
    } else {
        buffer_.append(bytes);
    }
    advance();
    return outcome_;
}

void HTTPRequestParser::advance() {
    // A view into buffer_, so it must not be used once the buffer is cut to size further down.
    const std::string_view data = buffer_;
    if (!requestLineEnd_) {
        const auto found = data.find(crlf, requestLineScan_);
        if (found == std::string_view::npos) {
            requestLineScan_ = earliestPossibleStart(data, crlf);
            // With 65537 bytes ending in a CR, the scan stands at 65536, exactly the limit, and
            // the line may still end in time; one byte further and it cannot.
            if (requestLineScan_ > headerLimit) outcome_ = headerTooLarge();
            return;
        }
        // The request line belongs to the header block, so it too must end within the limit.
        if (found > headerLimit) {
            outcome_ = headerTooLarge();
            return;
        }
        const auto line = data.substr(0, found);
        auto target = isValidUtf8(line) ? methodAndPath(line) : std::nullopt;
        if (!target) {
            outcome_ = malformed();
            return;
        }
        pending_.method = std::move(target->first);
        pending_.path = std::move(target->second);
        requestLineEnd_ = found;
        // The search starts at the request line's own line break, not after it, because without
        // header lines that break is the first half of the terminator. In "GET / HTTP/1.1"
        // followed by CR LF CR LF, both searches find offset 14.
        headerScan_ = found;
    }
    if (!bodyStart_) {
        const auto found = data.find(crlfcrlf, headerScan_);
        if (found == std::string_view::npos) {
            headerScan_ = earliestPossibleStart(data, crlfcrlf);
            if (headerScan_ > headerLimit) outcome_ = headerTooLarge();
            return;
        }
        if (found > headerLimit) {
            outcome_ = headerTooLarge();
            return;
        }
        // Here an incomplete outcome means that the header was accepted and only the body remains.
        const auto refusal = finishHeader(found);
        if (refusal.kind == Outcome::Kind::rejected) {
            outcome_ = refusal;
            return;
        }
        bodyStart_ = found + crlfcrlf.size();
        // Bytes after the body are never looked at.
        buffer_.resize(std::min(buffer_.size(), *bodyStart_ + bodyLength_));
    }
    // With a length of 0 this already holds when the header ends, so the request completes in the
    // same call.
    if (buffer_.size() < *bodyStart_ + bodyLength_) return;
    pending_.body = buffer_.substr(*bodyStart_, bodyLength_);
    outcome_ = Outcome::complete(std::move(pending_));
    buffer_.clear();
    buffer_.shrink_to_fit();
}

HTTPRequestParser::Outcome HTTPRequestParser::finishHeader(std::size_t headerEnd) {
    // The request line was checked when its line break arrived; only the header lines after it
    // are left. With none, the blank line follows the request line directly.
    std::optional<std::map<std::string, std::string>> fields;
    if (headerEnd == *requestLineEnd_) {
        fields.emplace();
    } else {
        const auto linesStart = *requestLineEnd_ + crlf.size();
        fields = headers(std::string_view(buffer_).substr(linesStart, headerEnd - linesStart));
    }
    if (!fields) return malformed();
    // Tested before Content-Length, so a request that carries both headers is refused with 411.
    if (fields->contains("transfer-encoding")) {
        return Outcome::rejected(HTTPResponse::text(411, "The request must give its length in a Content-Length header."));
    }
    std::int64_t length = 0;
    if (const auto found = fields->find("content-length"); found != fields->end()) {
        const auto& digits = found->second;
        // A repeated Content-Length has been joined to something like "5, 5", and its comma fails
        // this test, as does a sign.
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return malformed();
        }
        constexpr auto largest = std::numeric_limits<std::int64_t>::max();
        for (const char digit : digits) {
            const int value = digit - '0';
            // Stops at the largest value instead of overflowing and stays there for the remaining
            // digits, so a number of any length ends in the 413 refusal below.
            length = length > (largest - value) / 10 ? largest : length * 10 + value;
        }
    }
    if (length > bodyLimit) return Outcome::rejected(HTTPResponse::text(413, "The request body is too large."));
    bodyLength_ = static_cast<std::size_t>(length);
    pending_.headers = std::move(*fields);
    return Outcome::incomplete();
}

std::optional<std::pair<std::string, std::string>> HTTPRequestParser::methodAndPath(std::string_view line) {
    const auto pieces = split(line, " ");
    // Exactly two spaces are allowed: a doubled, leading or trailing one makes an extra piece and
    // refuses the line.
    if (pieces.size() != 3) return std::nullopt;
    const auto method = pieces[0];
    if (method.empty() || !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return std::nullopt;
    }
    if (!pieces[1].starts_with('/')) return std::nullopt;
    if (!pieces[2].starts_with("HTTP/1.")) return std::nullopt;
    // "/a?b=1" gives "/a". Without a question mark, find() returns npos and the whole target is
    // kept.
    const auto path = pieces[1].substr(0, pieces[1].find('?'));
    return std::pair{std::string(method), std::string(path)};
}

std::optional<std::map<std::string, std::string>> HTTPRequestParser::headers(std::string_view block) {
    std::map<std::string, std::string> result;
    if (!isValidUtf8(block)) return std::nullopt;
    // An empty block would yield one empty line and be refused for its missing colon, which is why
    // finishHeader() does not call this when there are no header lines.
    for (const auto line : split(block, crlf)) {
        const auto colon = line.find(':');
        // The first colon divides the line, so a value such as "localhost:8080" keeps its own.
        if (colon == std::string_view::npos || colon == 0) return std::nullopt;
        const auto name = line.substr(0, colon);
        // The block is valid UTF-8, so every character decodes.
        for (std::size_t offset = 0; offset < name.size();) {
            const auto decoded = decodeAt(name, offset);
            // Refuses a space before the colon, and also a folded line, which begins with white
            // space.
            if (isWhitespaceOrNewline(decoded->codePoint)) return std::nullopt;
            offset += decoded->length;
        }
        const auto value = trimming(line.substr(colon + 1), isSpaceOrTab);
        // A bare CR, LF or NUL inside a value could split or end it for a later reader.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
        auto key = asciiLowercased(name);
        // Joined, a second Host would hide behind the first: HTTP/1.1 refuses the request.
        if (key == "host" && result.contains(key)) return std::nullopt;
        // "Accept: a" followed by "accept: b" is stored as "a, b" under "accept", in order of
        // arrival.
        if (auto found = result.find(key); found != result.end()) {
            found->second += ", ";
            found->second += value;
        } else {
            result.emplace(std::move(key), std::string(value));
        }
    }
    return result;
}

}  // namespace ovra
