#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "LayoutEngine/Column.hpp"
#include "LayoutEngine/Strip.hpp"
#include "Ovra/Engine/RecordingOverlayCoordinator.hpp"
#include "Support/EngineFixture.hpp"

namespace ovra {

inline void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.minX() << ", " << rect.minY() << ", " << rect.width() << ", " << rect.height() << ")";
}

}  // namespace ovra

namespace ovra::test {

using Columns = std::vector<std::vector<std::uint32_t>>;

// A running engine on one display (visible frame 0, 24, 1440 × 812; gaps 8, so the working
// area is 8, 32, 1424 × 796 and a half-width column 708 wide) with an arrangement the test
// chooses, at rest.
class EngineOperationsFixture : public EngineFixture {
protected:
    std::int32_t editor = 0;

    // Opens `count` windows of one application and starts the engine.
    std::vector<std::uint32_t> startWithWindows(int count) {
        editor = launch("com.example.Editor");
        std::vector<std::uint32_t> numbers;
        for (int index = 0; index < count; ++index) {
            numbers.push_back(open(editor, "Window " + std::to_string(index + 1),
                                   Rect(100 + 40 * index, 100, 600, 500)));
        }
        start();
        return numbers;
    }

    // Puts the windows into the active strip as given (half-width stacked columns, first
    // window of each active), focuses the window named, and lets everything come to rest.
    void arrange(const Columns& columns, std::uint32_t focused, std::optional<double> viewOffset = std::nullopt) {
        Strip strip;
        for (const auto& numbers : columns) {
            std::vector<WindowIdentifier> windows;
            for (const auto number : numbers) windows.push_back(*identifier(number));
            strip.columns.emplace_back(windows, std::vector<double>(windows.size(), 1.0), 0,
                                       ColumnWidth::proportion(0.5), false, ColumnPresentation::stacked);
        }
        session().strips.setStrip(activeStrip(), std::move(strip));
        session().strips.edit(activeStrip(), [&](Strip& edited) { return edited.focus(*identifier(focused)); });
        engine().focus(*identifier(focused));
        if (viewOffset) {
            session().strips.edit(activeStrip(), [&](Strip& edited) {
                edited.viewOffset = *viewOffset;
                return true;
            });
            engine().layout(LayoutAnimation::immediate);
        }
        advance(2);
        desktop.clearRequests();
        overlays().clear();
    }

    const Strip& strip() { return *session().strips.find(activeStrip()); }
    std::uint32_t focusedWindowOfStrip() { return windowNumberOf(*strip().focusedWindow()); }

    RecordingOverlayCoordinator& overlays() {
        return static_cast<RecordingOverlayCoordinator&>(*engine().overlays);
    }

    // Where the window is now, as its application has it.
    Rect frameOf(std::uint32_t window) { return desktop.window(window)->frame; }

    // The frame the window got last; none when it got none.
    std::optional<ReceivedFrame> lastFrame(std::uint32_t window) {
        const auto frames = receivedFrames(window);
        if (frames.empty()) return std::nullopt;
        return frames.back();
    }
};

}  // namespace ovra::test
