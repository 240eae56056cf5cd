// One overlay hand-over per animation tick: the focus border, three dimmed windows, two tab bars
// and the minimap following a strip that scrolls by one point a pass, drawn into the simulated
// window server. At 60 passes a second one pass must stay far below 16 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Support/OffscreenGuiApplication.hpp"
#include "Support/DiscardedLog.hpp"

namespace {

using namespace ovra;

// Builds a whole presentation from one offset: border, windows and bars have it subtracted from
// their x, while the minimap gets unshifted column positions and the offset apart. `windows` must
// hold at least four identifiers, as indices 0 to 3 are read unchecked.
OverlayPresentation pass(double offset, const std::vector<std::uint32_t>& windows) {
    OverlayPresentation presentation;
    presentation.focus = WindowOutline{windows[0], Rect(8 - offset, 66, 700, 762)};
    for (std::size_t index = 1; index < 4; ++index) {
        // Columns are 700 wide with a gap of 8, hence the step of 708: at offset 0 the dimmed
        // windows start at x 716, 1424 and 2132, the last beyond the 1440-wide display.
        presentation.dimmed.push_back({windows[index], Rect(8 + 708.0 * index - offset, 66, 700, 762)});
    }
    for (int bar = 0; bar < 2; ++bar) {
        const Rect frame(8 + 708.0 * bar - offset, 32, 700, 26);
        presentation.tabBars.push_back({frame, frame, {{WindowIdentifier(1), "Inbox"}, {WindowIdentifier(2), "Drafts"}},
                                        WindowIdentifier(1)});
    }
    MinimapPresentation minimap;
    minimap.displayFrame = Rect(0, 24, 1440, 812);
    for (int column = 0; column < 4; ++column) {
        minimap.columns.push_back({WindowIdentifier(static_cast<std::uint32_t>(column + 1)), 708.0 * column, 700,
                                   {{std::nullopt, 1}}});
    }
    minimap.viewOffset = offset;
    // The display's 1440 less 8 points on either side; the column positions above count from the
    // strip's start and so lack the 8 that the window frames add.
    minimap.viewportWidth = 1424;
    presentation.minimap = minimap;
    return presentation;
}

void BM_OverlayHandOverWhileScrolling(benchmark::State& state) {
    benchmarks::ensureOffscreenGuiApplication();
    platform::ManualRunLoop loop;
    sim::Desktop desktop(loop);
    desktop.addDisplay({"Display", Rect(0, 0, 1440, 900), std::nullopt});
    const std::int32_t application = desktop.launchApplication({"com.example.Editor", "Editor"});
    std::vector<std::uint32_t> windows;
    for (int index = 0; index < 4; ++index) {
        sim::WindowSpec spec;
        spec.frame = Rect(8 + 708.0 * index, 66, 700, 762);
        windows.push_back(desktop.createWindow(application, spec));
    }
    auto ownWindows = desktop.ownWindows();
    auto displays = desktop.displayList();
    auto workspace = desktop.workspace();
    // Declared after the loop, desktop and services it is given, so it is destroyed before them.
    OverlayCoordinator overlays({*ownWindows, *displays, *workspace, loop, discardedLog()});
    Preferences preferences;
    preferences.focusBorderEnabled = true;
    preferences.dimmingEnabled = true;
    double offset = 0;
    for (auto _ : state) {
        // Building the presentation belongs to the timed pass; the offset then grows, so no pass
        // repeats the frames of the one before.
        overlays.present(pass(offset, windows), preferences);
        offset += 1;
    }
}
BENCHMARK(BM_OverlayHandOverWhileScrolling)->Unit(benchmark::kMicrosecond);

}  // namespace
