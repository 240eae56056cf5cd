/*
 * Keeps a published map from bundle identifier to column width and mirrors it to the user defaults
 * as one JSON object. The constructor fills the map from the stored data; later lookups read only
 * the map, while record and forgetAll replace it as a whole and then save. What save writes is the
 * map's current content, not a value handed over by its caller.
 */
#include "Ovra/Preferences/ApplicationWidthMemory.hpp"

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonWriter.hpp"

namespace ovra {
namespace {

ApplicationWidthMemory::Widths loadWidths(const platform::UserDefaults& defaults) {
    const auto data = defaults.data(ApplicationWidthMemory::defaultsKey);
    if (!data) return {};
    try {
        return decodeJson(data->bytes, [](const JsonReader& reader) {
            ApplicationWidthMemory::Widths widths;
            for (const auto& [bundleIdentifier, width] : reader.entries()) {
                widths.emplace(bundleIdentifier, ColumnWidth::fromJson(width));
            }
            return widths;
        });
    } catch (const DecodingError&) {
        return {};
    }
}

}  // namespace

// The member order matters: defaults_ is declared before widths_, so it is set when loadWidths
// dereferences it.
ApplicationWidthMemory::ApplicationWidthMemory(std::shared_ptr<platform::UserDefaults> defaults)
    : defaults_(std::move(defaults)), widths_(loadWidths(*defaults_)) {}

std::optional<ColumnWidth> ApplicationWidthMemory::width(
    const std::optional<std::string>& bundleIdentifier) const {
    if (!bundleIdentifier) return std::nullopt;
    auto found = widths().find(*bundleIdentifier);
    if (found == widths().end()) return std::nullopt;
    return found->second;
}

void ApplicationWidthMemory::record(ColumnWidth width, const std::optional<std::string>& bundleIdentifier) {
    if (!bundleIdentifier) return;
    if (auto stored = this->width(bundleIdentifier); stored && *stored == width) return;
    // The edit is made on a copy, because the published map is only replaced through set.
    Widths changed = widths();
    changed[*bundleIdentifier] = width;
    // When an observer assigned again, that assignment has saved already.
    if (widths_.set(std::move(changed))) save();
}

void ApplicationWidthMemory::forgetAll() {
    // This stores an empty object under the key, which loads as an empty map, just like a missing
    // key.
    if (widths_.set({})) save();
}

void ApplicationWidthMemory::save() {
    Json object = Json::object();
    for (const auto& [bundleIdentifier, width] : widths()) object[bundleIdentifier] = width.toJson();
    try {
        defaults_->set(defaultsKey, platform::UserDefaults::Data{writeJson(object)});
    } catch (const EncodingError&) {
        // A width that is not finite: keep what was stored before.
    }
}

}  // namespace ovra
