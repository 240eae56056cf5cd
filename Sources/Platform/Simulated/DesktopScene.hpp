#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Geometry.hpp"
#include "Platform/PixelImage.hpp"

namespace ovra::sim {

// Everything a person would see of the simulated desktop at one moment, for the picture of
// it. Global top-left coordinates throughout.
struct SceneDisplay {
    std::uint32_t number = 0;
    std::string name;
    Rect frame;
    Rect menuBar;
    // The frontmost application's name, shown in the menu bar.
    std::string menuBarTitle;
};

struct SceneDockItem {
    std::string name;
    // Where a click finds it.
    Rect frame;
    std::uint32_t color = 0;
    // A minimised window rather than an application.
    bool isMinimizedWindow = false;
};

struct SceneWindow {
    std::uint32_t number = 0;
    std::int32_t processIdentifier = 0;
    std::string applicationName;
    std::optional<std::string> title;
    Rect frame;
    // The frames of the displays it shows on; what lies outside them is not drawn.
    std::vector<Rect> shownOn;
    std::int64_t layer = 0;
    // The application's colour (0xAARRGGBB).
    std::uint32_t color = 0;
    bool isFocused = false;
    // One of this process's windows: drawn from its content at its alpha.
    bool isOwn = false;
    double alpha = 1;
    std::shared_ptr<const platform::PixelImage> content;
};

struct DesktopScene {
    std::vector<SceneDisplay> displays;
    std::optional<Rect> dock;
    std::vector<SceneDockItem> dockItems;
    // Every window on screen, back to front (the desktop pictures, menu bars and Dock aside).
    std::vector<SceneWindow> windows;
    Point pointer;
};

}  // namespace ovra::sim
