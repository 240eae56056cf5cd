#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "LayoutEngine/ColumnWidth.hpp"
#include "Platform/Published.hpp"
#include "Platform/UserDefaults.hpp"

namespace ovra {

// The last column width the user gave each application, so that its next window opens at
// that width. Kept in the user defaults under "applicationWidths", apart from the settings
// record. Main thread only.
class ApplicationWidthMemory {
public:
    using Widths = std::map<std::string, ColumnWidth>;
    static constexpr const char* defaultsKey = "applicationWidths";

    // Loads the stored widths; missing or unreadable data (one bad entry is enough) gives an
    // empty memory, silently.
    explicit ApplicationWidthMemory(std::shared_ptr<platform::UserDefaults> defaults);
    ApplicationWidthMemory(const ApplicationWidthMemory&) = delete;
    ApplicationWidthMemory& operator=(const ApplicationWidthMemory&) = delete;

    const Widths& widths() const { return widths_.value(); }
    platform::Publisher<Widths> widthsPublisher() const { return widths_.publisher(); }

    // None for no bundle identifier or one without an entry.
    std::optional<ColumnWidth> width(const std::optional<std::string>& bundleIdentifier) const;
    // Stores and saves the width, unless there is no bundle identifier or the same width (case
    // and value) is stored already.
    void record(ColumnWidth width, const std::optional<std::string>& bundleIdentifier);
    void forgetAll();

private:
    // Writes nothing when the widths cannot be encoded (a width that is not finite).
    void save();

    std::shared_ptr<platform::UserDefaults> defaults_;
    platform::Published<Widths> widths_;
};

}  // namespace ovra
