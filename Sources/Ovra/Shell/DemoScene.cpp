/*
 * Fills a simulated desktop with a fixed set of displays, applications and windows. Displays are
 * added first, then each application is launched and the identifier it returns is used to create
 * its windows. All frames are in one global coordinate space that spans both displays, and the
 * focus is set last, once every window exists.
 */
#include "Ovra/Shell/DemoScene.hpp"

namespace ovra {

namespace {

sim::WindowSpec window(std::string title, Rect frame) {
    sim::WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = frame;
    return spec;
}

std::int32_t launch(sim::Desktop& desktop, const std::string& bundleIdentifier, const std::string& name) {
    return desktop.launchApplication({bundleIdentifier, name, platform::ActivationPolicy::regular});
}

}  // namespace

void DemoScene::open(sim::Desktop& desktop) {
    desktop.addDisplay({"Built-in Display", Rect(0, 0, 1440, 900), std::nullopt});
    // Starts at x 1440, exactly where the first display ends, so the two lie side by side without
    // a gap.
    desktop.addDisplay({"External Display", Rect(1440, 0, 1920, 1080), std::nullopt});

    const auto browser = launch(desktop, "com.example.Browser", "Browser");
    const auto page = desktop.createWindow(browser, window("Ovra — Start Page", Rect(80, 80, 900, 700)));
    // The tab is added to the window `page` and has the same frame, as tabs of one window share
    // their place.
    desktop.addTab(page, window("Ovra — Documentation", Rect(80, 80, 900, 700)));

    const auto editor = launch(desktop, "com.example.Editor", "Editor");
    desktop.createWindow(editor, window("notes.md", Rect(300, 120, 800, 650)));

    const auto terminal = launch(desktop, "com.example.Terminal", "Terminal");
    // x 1600 is past 1440, so this window opens on the external display, 160 points from its left
    // edge.
    desktop.createWindow(terminal, window("Terminal — zsh", Rect(1600, 100, 700, 500)));

    const auto music = launch(desktop, "com.example.Music", "Music");
    auto player = window("Music", Rect(1900, 300, 700, 600));
    player.minimumSize = Size{600, 400};
    desktop.createWindow(music, player);

    // The dialog belongs to the editor's process, not to an application of its own, and its frame
    // lies within the editor's window at (300, 120) of 800 by 650.
    auto dialog = window("Export", Rect(500, 300, 420, 220));
    dialog.subrole = "AXDialog";
    dialog.isResizable = false;
    dialog.hasMinimizeButton = false;
    dialog.isZoomButtonEnabled = false;
    desktop.createWindow(editor, dialog);

    // The focus starts in the first column, so that the first focus-right shows what happens.
    desktop.focusWindow(page);
}

}  // namespace ovra
