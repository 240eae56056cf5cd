#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

#include "Platform/Workspace.hpp"

namespace ovra {

// The icons of running applications, as the minimap and the overview show them. The
// workspace outlives it.
class ApplicationIcons {
public:
    static constexpr int side = 128;

    explicit ApplicationIcons(const platform::Workspace& workspace) : workspace_(workspace) {}

    // The icon of the running application with that process; none once it is gone.
    std::shared_ptr<const QImage> icon(std::int32_t processIdentifier) const;

private:
    const platform::Workspace& workspace_;
};

}  // namespace ovra
