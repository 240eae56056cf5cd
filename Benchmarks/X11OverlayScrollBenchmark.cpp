// The overlays following a scroll animation on a real X server: Xvfb with openbox, xcompmgr
// and 10 xterms side by side; every tick of a 60 Hz animation the focus border, nine dimming
// veils, two tab bars and the minimap are handed over for a strip scrolled 12 pixels further,
// presented on our own X windows and synced with the server. Prints the time a tick spends
// presenting and how many ticks of the animation missed their 16.7 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Platform/Simulated/Desktop.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "Platform/X11/X11OwnWindows.hpp"
#include "Support/BenchmarkX11Desktop.hpp"
#include "Support/OffscreenGuiApplication.hpp"
#include "Support/DiscardedLog.hpp"

namespace {

using namespace ovra;

constexpr int columns = 10;
constexpr double columnWidth = 600, gap = 8;

// The managed clients (_NET_CLIENT_LIST) of the screen.
std::vector<xcb_window_t> clients(x11::X11Connection& connection) {
    auto* reply = xcb_get_property_reply(
        connection.raw(),
        xcb_get_property(connection.raw(), 0, connection.root(), connection.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW,
                         0, 64),
        nullptr);
    std::vector<xcb_window_t> windows;
    if (reply) {
        const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        windows.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return windows;
}

OverlayPresentation pass(double offset, const std::vector<xcb_window_t>& windows) {
    OverlayPresentation presentation;
    auto frame = [offset](int column) { return Rect(gap + (columnWidth + gap) * column - offset, 60, columnWidth, 700); };
    presentation.focus = WindowOutline{windows[0], frame(0)};
    for (int column = 1; column < columns; ++column) presentation.dimmed.push_back({windows[column], frame(column)});
    for (int bar = 0; bar < 2; ++bar) {
        const Rect bounds(frame(bar).minX(), 30, columnWidth, 26);
        presentation.tabBars.push_back(
            {bounds, bounds, {{WindowIdentifier(1), "Inbox"}, {WindowIdentifier(2), "Drafts"}}, WindowIdentifier(1)});
    }
    MinimapPresentation minimap;
    minimap.displayFrame = Rect(0, 0, 1280, 800);
    for (int column = 0; column < columns; ++column) {
        minimap.columns.push_back({WindowIdentifier(static_cast<std::uint32_t>(column + 1)),
                                   (columnWidth + gap) * column, columnWidth, {{std::nullopt, 1}}});
    }
    minimap.viewOffset = offset;
    minimap.viewportWidth = 1264;
    presentation.minimap = minimap;
    presentation.revealsMinimap = true;
    return presentation;
}

void BM_OverlaysFollowingAScrollOf10Xterms(benchmark::State& state) {
    benchmarks::ensureOffscreenGuiApplication();
    BenchmarkX11Desktop desktop;
    desktop.start({"openbox", "--sm-disable"});
    desktop.start({"xcompmgr"});
    auto connection = x11::X11Connection::open(desktop.display());
    if (!connection) return state.SkipWithError("no X server");
    BenchmarkX11Desktop::waitUntil(5, [&] { return clients(*connection).empty() && connection->atom("_NET_SUPPORTED"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int index = 0; index < columns; ++index) desktop.start({"xterm", "-geometry", "80x40", "-e", "sleep", "600"});
    if (!BenchmarkX11Desktop::waitUntil(30, [&] { return clients(*connection).size() >= columns; })) {
        return state.SkipWithError("the xterms did not come");
    }
    const auto windows = clients(*connection);
    platform::ManualRunLoop loop;
    sim::Desktop stand(loop);
    stand.addDisplay({"Display", Rect(0, 0, 1280, 800), std::nullopt});
    x11::X11OwnWindows ownWindows(connection, [] { return Rect(0, 0, 1280, 800); });
    auto displays = stand.displayList();
    auto workspace = stand.workspace();
    OverlayCoordinator overlays({ownWindows, *displays, *workspace, loop, discardedLog()});
    Preferences preferences;
    preferences.focusBorderEnabled = true;
    preferences.dimmingEnabled = true;
    // Ticks of a 60 Hz animation over 6000 pixels: 500 ticks.
    const auto tick = std::chrono::microseconds(16667);
    double worst = 0, total = 0;
    int missed = 0, ticks = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (double offset = 0; offset < 6000; offset += 12, ++ticks) {
            const auto begun = std::chrono::steady_clock::now();
            overlays.present(pass(offset, windows), preferences);
            // Presented once the server has done what was asked.
            std::free(xcb_get_input_focus_reply(connection->raw(), xcb_get_input_focus(connection->raw()), nullptr));
            const auto ended = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(ended - begun).count();
            worst = std::max(worst, seconds);
            total += seconds;
            const auto deadline = start + tick * (ticks + 1);
            if (ended > deadline) ++missed;
            std::this_thread::sleep_until(deadline);
        }
    }
    state.counters["ticks"] = ticks;
    state.counters["mean_presenting_ms"] = total / std::max(ticks, 1) * 1000;
    state.counters["worst_presenting_ms"] = worst * 1000;
    state.counters["missed_ticks"] = missed;
}
BENCHMARK(BM_OverlaysFollowingAScrollOf10Xterms)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
