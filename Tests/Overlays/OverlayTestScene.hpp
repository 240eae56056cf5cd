#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/Simulated/View/DesktopPainter.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/GuiApplication.hpp"

namespace ovra::test {

// One 1440 x 900 display with an editor and a browser on virtual time, and the overlays drawing
// into the simulated window server.
class OverlayTestScene : public ::testing::Test {
protected:
    void SetUp() override { ensureGuiApplication(); }

    std::uint32_t window(std::int32_t application, const std::string& title, Rect frame) {
        sim::WindowSpec spec;
        spec.title = title;
        spec.frame = frame;
        return desktop.createWindow(application, spec);
    }

    // Screen coordinates of a global top-left rectangle on this desktop.
    static Rect screen(const Rect& rect) { return Rect(rect.minX(), 900 - rect.maxY(), rect.width(), rect.height()); }

    // Front to back, without the menu bars, Dock and desktop pictures.
    std::vector<std::uint32_t> zOrder() const {
        std::vector<std::uint32_t> order;
        for (const auto& window : desktop.scene().windows) order.insert(order.begin(), window.number);
        return order;
    }

    // Whether `upper` stands directly in front of `lower` among the windows shown.
    bool isJustAbove(std::uint32_t upper, std::uint32_t lower) const {
        const auto order = zOrder();
        auto found = std::find(order.begin(), order.end(), upper);
        return found != order.end() && found + 1 != order.end() && *(found + 1) == lower;
    }

    bool isFrontmost(std::uint32_t number) const {
        const auto order = zOrder();
        return !order.empty() && order.front() == number;
    }

    QImage picture(const std::string& name) {
        QImage image = sim::view::DesktopPainter::paint(desktop.scene());
        writePicture(image, name);
        return image;
    }

    std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
    platform::ManualRunLoop loop{clock};
    sim::Desktop desktop{loop};
    std::uint32_t display = desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    std::int32_t editor = desktop.launchApplication({"com.example.Editor", "Editor"});
    std::int32_t browser = desktop.launchApplication({"com.example.Browser", "Browser"});
    std::shared_ptr<platform::OwnWindows> ownWindows = desktop.ownWindows();
    std::shared_ptr<platform::DisplayList> displays = desktop.displayList();
    std::shared_ptr<platform::Workspace> workspace = desktop.workspace();
    OverlayPanel::Services panelServices{*ownWindows, *displays};
    OverlayCoordinator::Services services{*ownWindows, *displays, *workspace, loop, discardedLog()};
};

}  // namespace ovra::test
