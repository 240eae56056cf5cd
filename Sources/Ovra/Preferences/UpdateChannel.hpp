#pragma once

#include <array>
#include <string>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"

namespace ovra {

// The software-update channel; the updater allows beta builds only on `beta`.
enum class UpdateChannel { stable, beta };

inline constexpr std::array<UpdateChannel, 2> allUpdateChannels = {UpdateChannel::stable, UpdateChannel::beta};

// "stable" or "beta".
std::string rawValue(UpdateChannel channel);
// Reads the raw text; any other text fails as data corrupted.
UpdateChannel decodeUpdateChannel(const JsonReader& reader);

}  // namespace ovra
