/*
 * Builds a response and writes it out as the bytes to send: status line, headers, blank line,
 * body.
 */
#include "Ovra/ModelContextProtocol/HTTPResponse.hpp"

#include <utility>

namespace ovra {

HTTPResponse HTTPResponse::text(int status, std::string message) {
    return HTTPResponse{status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(message)};
}

const std::string& HTTPResponse::reasonPhrase(int status) {
    static const std::map<int, std::string> reasonPhrases = {
        {200, "OK"},
        {202, "Accepted"},
        {400, "Bad Request"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {411, "Length Required"},
        {413, "Content Too Large"},
        {415, "Unsupported Media Type"},
        {431, "Request Header Fields Too Large"},
        {503, "Service Unavailable"},
    };
    // Static, because a reference to it is returned and must stay valid after the call.
    static const std::string unknown = "Unknown";
    const auto found = reasonPhrases.find(status);
    return found == reasonPhrases.end() ? unknown : found->second;
}

std::string HTTPResponse::serialized() const {
    // Works on a copy, so the response itself is unchanged. The two assignments below replace any
    // value already under those keys, and the length counts bytes, not characters, so it matches
    // the body as sent.
    auto sent = headers;
    sent["Content-Length"] = std::to_string(body.size());
    sent["Connection"] = "close";
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : sent) bytes += name + ": " + value + "\r\n";
    bytes += "\r\n";
    bytes += body;
    return bytes;
}

}  // namespace ovra
