#include <gtest/gtest.h>

#include <signal.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "DesktopWindowScreen/VirtualScreen.hpp"
#include "Ovra/Shell/DesktopPictureMapping.hpp"
#include "Support/ApplicationUser.hpp"
#include "Support/GuiApplication.hpp"

namespace ovra::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* desktopWindowTitle = "simulated desktop";
// Wide and in a colour nothing else on the desktop has, so that a pixel tells it apart, in
// gaps wide enough that no neighbouring window or menu bar covers a part of it.
constexpr double borderWidth = 12;
constexpr double gap = 2 * borderWidth;
const QColor borderColor(0x00, 0xFF, 0x00);
// Generous: a loaded machine may starve the application for seconds.
constexpr auto deadline = std::chrono::seconds(30);
constexpr auto pollInterval = std::chrono::milliseconds(100);

// Asks the program to quit when the test ends, however it ends; answers its exit status.
class QuitsAtEnd {
public:
    explicit QuitsAtEnd(ToolProcess& program) : program_(&program) {}
    ~QuitsAtEnd() { quit(); }
    QuitsAtEnd(const QuitsAtEnd&) = delete;
    QuitsAtEnd& operator=(const QuitsAtEnd&) = delete;

    std::optional<int> quit() {
        if (!program_ || !program_->started()) return std::nullopt;
        ::kill(program_->pid(), SIGTERM);
        const auto status = program_->finish(20);
        program_ = nullptr;
        return status;
    }

private:
    ToolProcess* program_;
};

bool isBorderColor(const QColor& color) {
    return std::abs(color.red() - borderColor.red()) < 40 && std::abs(color.green() - borderColor.green()) < 40 &&
           std::abs(color.blue() - borderColor.blue()) < 40;
}

Rect rectFrom(const Json& frame) {
    return Rect(frame.value("x", 0.0), frame.value("y", 0.0), frame.value("width", 0.0), frame.value("height", 0.0));
}

std::optional<Rect> tiledWindowFrame(const Json& layout, const Json& identifier) {
    for (const auto& display : layout.value("displays", Json::array())) {
        for (const auto& strip : display.value("strips", Json::array())) {
            for (const auto& column : strip.value("columns", Json::array())) {
                for (const auto& window : column.value("windows", Json::array())) {
                    if (window.value("id", Json()) == identifier && window.contains("frame")) {
                        return rectFrom(window["frame"]);
                    }
                }
            }
        }
    }
    return std::nullopt;
}

// Where the border runs around a window frame: the middle of its stroke, three points on each
// side, on the desktop.
std::vector<Point> borderPoints(const Rect& frame) {
    const double half = borderWidth / 2;
    std::vector<Point> points;
    for (const double share : {0.25, 0.5, 0.75}) {
        const double x = frame.minX() + share * frame.width();
        const double y = frame.minY() + share * frame.height();
        points.push_back({frame.minX() - half, y});
        points.push_back({frame.maxX() + half, y});
        points.push_back({x, frame.minY() - half});
        points.push_back({x, frame.maxY() + half});
    }
    return points;
}

std::string list(const std::vector<std::string>& texts) {
    std::string result;
    for (const auto& text : texts) result += "\n  " + text;
    return result;
}

// The border's points around one window, sorted by what the picture shows there.
struct Sides {
    std::vector<std::string> inBorderColor;
    std::vector<std::string> inOtherColors;
};

// One look at the screen once it stood still, judged by the layout read right after.
struct Look {
    QImage picture;
    Sides aroundFocused;
    Sides aroundPrevious;
    std::string failure;

    bool showsBorderOnlyAroundFocused() const {
        return failure.empty() && !aroundFocused.inBorderColor.empty() && aroundFocused.inOtherColors.empty() &&
               aroundPrevious.inBorderColor.empty();
    }
};

class DesktopWindowScreenTests : public ::testing::Test, public ApplicationUser {
protected:
    // What the desktop window shows once it stays the same for three looks in a row, so that
    // no animation is under way; null at `end`.
    QImage settledPicture(Clock::time_point end) {
        QImage previous;
        int sameInARow = 0;
        for (; Clock::now() < end; std::this_thread::sleep_for(pollInterval)) {
            const QImage current = screen.picture().copy(window.x, window.y, window.width, window.height);
            if (current.isNull()) return {};
            sameInARow = current == previous ? sameInARow + 1 : 0;
            if (sameInARow == 2) return current;
            previous = current;
        }
        return {};
    }

    // The border's points around `frame` by their colour in the picture. Points under a
    // floating window, which lies above the border, or inside `otherPanel` are left out.
    Sides around(const QImage& picture, const Json& layout, const Rect& frame,
                 const std::optional<Rect>& otherPanel = std::nullopt) const {
        std::vector<Rect> displays;
        for (const auto& display : layout.value("displays", Json::array())) {
            displays.push_back(rectFrom(display.value("frame", Json::object())));
        }
        const auto mapping = DesktopPictureMapping::fitting(displays, Size{double(window.width), double(window.height)});
        std::vector<Rect> covered;
        for (const auto& floating : layout.value("floating", Json::array())) {
            covered.push_back(rectFrom(floating.value("frame", Json::object())));
        }
        if (otherPanel) covered.push_back(*otherPanel);
        Sides sides;
        for (const auto point : borderPoints(frame)) {
            if (std::any_of(covered.begin(), covered.end(), [&](const Rect& rect) { return rect.contains(point); })) continue;
            const auto at = mapping.windowPoint(point);
            const int x = static_cast<int>(at.x);
            const int y = static_cast<int>(at.y);
            if (!picture.valid(x, y)) continue;
            const QColor color = picture.pixelColor(x, y);
            std::ostringstream text;
            text << "(" << point.x << ", " << point.y << ") at pixel (" << x << ", " << y << ") "
                 << color.name().toStdString();
            (isBorderColor(color) ? sides.inBorderColor : sides.inOtherColors).push_back(text.str());
        }
        return sides;
    }

    // Looks at the still screen until it shows the border around the focused window and not
    // around the previous one (where the two borders would not overlap), or the deadline
    // passes; the last look either way.
    Look lookUntilBorderAround(const Json& focused, const std::optional<Json>& previous = std::nullopt) {
        Look last;
        last.failure = "the desktop window never stood still";
        for (const auto end = Clock::now() + deadline; Clock::now() < end;) {
            Look look;
            look.picture = settledPicture(end);
            if (look.picture.isNull()) {
                if (!screen.failure().empty()) last.failure = screen.failure();
                break;
            }
            const auto layout = callTool(port, "get_layout", {{"include_frames", true}});
            const auto focusedFrame = layout ? tiledWindowFrame(*layout, focused) : std::nullopt;
            const auto previousFrame = layout && previous ? tiledWindowFrame(*layout, *previous) : std::nullopt;
            if (!focusedFrame || (previous && !previousFrame)) {
                look.failure = "no frame for the windows in " + (layout ? layout->dump() : "no layout");
            } else {
                look.aroundFocused = around(look.picture, *layout, *focusedFrame);
                if (previousFrame) {
                    // Where the two borders would meet, the new one may cover the old one's place.
                    const Rect focusedPanel = focusedFrame->insetBy(-borderWidth, -borderWidth);
                    look.aroundPrevious = around(look.picture, *layout, *previousFrame, focusedPanel);
                }
            }
            last = std::move(look);
            if (last.showsBorderOnlyAroundFocused()) break;
        }
        return last;
    }

    void expectBorderOnlyAroundFocused(const Look& look, const std::filesystem::path& picture) {
        ASSERT_TRUE(look.failure.empty()) << look.failure;
        EXPECT_FALSE(look.aroundFocused.inBorderColor.empty()) << "no border point on the picture " << picture;
        EXPECT_TRUE(look.aroundFocused.inOtherColors.empty())
            << "no border around the focused window on " << picture << ":" << list(look.aroundFocused.inOtherColors);
        EXPECT_TRUE(look.aroundPrevious.inBorderColor.empty())
            << "the border is still around the window focused before on " << picture << ":"
            << list(look.aroundPrevious.inBorderColor);
    }

    VirtualScreen screen;
    VirtualScreen::Window window;
    std::uint16_t port = 0;
};

TEST_F(DesktopWindowScreenTests, KeysThatMoveTheFocusMoveTheBorderOnScreen) {
    ASSERT_TRUE(screen.isRunning()) << screen.failure();
    environment["DISPLAY"] = screen.display();
    environment["QT_QPA_PLATFORM"] = "xcb";
    // On a real display Qt loads D-Bus and fontconfig, which keep some memory to the end.
    const auto suppressions = home.path() / "leak-suppressions";
    std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
    environment["LSAN_OPTIONS"] = "suppressions=" + suppressions.string();
    port = enableModelContextServer({{"focusBorderEnabled", true},
                                     {"focusBorderWidth", borderWidth},
                                     {"focusBorderColor", borderColor.name().toStdString()},
                                     {"innerGap", gap},
                                     {"outerGap", gap},
                                     {"hasCompletedGuidedStart", true}});
    auto application = startApplication({});
    ASSERT_TRUE(application->started());
    QuitsAtEnd quitsAtEnd(*application);

    std::optional<VirtualScreen::Window> shown;
    for (const auto end = Clock::now() + deadline; !shown && Clock::now() < end; std::this_thread::sleep_for(pollInterval)) {
        shown = screen.visibleWindow(desktopWindowTitle);
    }
    ASSERT_TRUE(shown.has_value()) << "no desktop window on the screen: " << screen.failure();
    window = *shown;
    const auto focused = [](const Json& layout) { return layout.contains("focused_window"); };
    const auto first = layoutWhen(port, focused);
    ASSERT_TRUE(first.has_value());
    const auto before = (*first)["focused_window"];

    const auto beforeLook = lookUntilBorderAround(before);
    const auto beforePicture = writePicture(beforeLook.picture, "desktop-window-screen-before-focus-right");
    expectBorderOnlyAroundFocused(beforeLook, beforePicture);

    ASSERT_TRUE(screen.pressKeys(window, "ctrl+alt+l")) << screen.failure();
    const auto moved =
        layoutWhen(port, [&](const Json& layout) { return focused(layout) && layout["focused_window"] != before; });
    ASSERT_TRUE(moved.has_value()) << "the focus did not move";

    const auto afterLook = lookUntilBorderAround((*moved)["focused_window"], before);
    const auto afterPicture = writePicture(afterLook.picture, "desktop-window-screen-after-focus-right");
    expectBorderOnlyAroundFocused(afterLook, afterPicture);
    EXPECT_FALSE(afterLook.aroundPrevious.inOtherColors.empty()) << "no point around the window focused before";

    EXPECT_EQ(quitsAtEnd.quit(), 0) << application->errors;
}

}  // namespace
}  // namespace ovra::test
