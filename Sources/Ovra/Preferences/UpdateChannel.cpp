/*
 * Maps each channel to its raw text and back. Decoding compares against `rawValue` itself, so both
 * directions share one spelling, and case matters: "Beta" fails.
 */
#include "Ovra/Preferences/UpdateChannel.hpp"

namespace ovra {

std::string rawValue(UpdateChannel channel) {
    return channel == UpdateChannel::beta ? "beta" : "stable";
}

UpdateChannel decodeUpdateChannel(const JsonReader& reader) {
    const std::string text = reader.string();
    for (auto channel : allUpdateChannels) {
        if (rawValue(channel) == text) return channel;
    }
    reader.failDataCorrupted("Cannot initialize UpdateChannel from invalid String value " + text);
}

}  // namespace ovra
