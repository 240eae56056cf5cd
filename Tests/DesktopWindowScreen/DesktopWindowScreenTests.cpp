#include <gtest/gtest.h>

#include <signal.h>

#include <QColor>
#include <QImage>

#include <chrono>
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
constexpr auto deadline = std::chrono::seconds(30);
constexpr auto pollInterval = std::chrono::milliseconds(100);

// Asks the program to quit when the test ends, however it ends; answers its exit status.
class QuitsAtEnd {
public:
    explicit QuitsAtEnd(ToolProcess& program) : program_(&program) {}
    ~QuitsAtEnd() { quit(); }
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

std::optional<Json> windowIn(const Json& layout, const Json& identifier) {
    for (const auto& display : layout.value("displays", Json::array())) {
        for (const auto& strip : display.value("strips", Json::array())) {
            for (const auto& column : strip.value("columns", Json::array())) {
                for (const auto& window : column.value("windows", Json::array())) {
                    if (window.value("id", Json()) == identifier) return window;
                }
            }
        }
    }
    return std::nullopt;
}

// Where the border runs around a window frame: the middle of its stroke, a few points on each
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

class DesktopWindowScreenTests : public ::testing::Test, public ApplicationUser {
protected:
    // What the desktop window shows once it stays the same for three looks in a row, so that
    // no animation is under way; null after the deadline.
    QImage settledPicture(VirtualScreen& screen, const VirtualScreen::Window& window) {
        QImage previous;
        int sameInARow = 0;
        for (const auto end = Clock::now() + deadline; Clock::now() < end; std::this_thread::sleep_for(pollInterval)) {
            const QImage current = screen.picture().copy(window.x, window.y, window.width, window.height);
            if (current.isNull()) return {};
            sameInARow = current == previous ? sameInARow + 1 : 0;
            if (sameInARow == 2) return current;
            previous = current;
        }
        return {};
    }

    // The desktop points of the border around `frame` that the picture shows in the border
    // colour, and those it does not. Points under a floating window, which lies above the
    // border, or inside `otherPanel` are left out.
    struct Sides {
        std::vector<std::string> inBorderColor;
        std::vector<std::string> inOtherColors;
    };
    static Sides lookAround(const QImage& picture, const Json& layout, Size windowSize, const Rect& frame,
                            const std::optional<Rect>& otherPanel = std::nullopt) {
        std::vector<Rect> displays;
        for (const auto& display : layout.value("displays", Json::array())) {
            displays.push_back(rectFrom(display.value("frame", Json::object())));
        }
        const auto mapping = DesktopPictureMapping::fitting(displays, windowSize);
        std::vector<Rect> covered;
        for (const auto& window : layout.value("floating", Json::array())) {
            covered.push_back(rectFrom(window.value("frame", Json::object())));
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

    static std::string list(const std::vector<std::string>& texts) {
        std::string result;
        for (const auto& text : texts) result += "\n  " + text;
        return result;
    }
};

TEST_F(DesktopWindowScreenTests, KeysThatMoveTheFocusMoveTheBorderOnScreen) {
    VirtualScreen screen;
    ASSERT_TRUE(screen.isRunning()) << screen.failure();
    environment["DISPLAY"] = screen.display();
    environment["QT_QPA_PLATFORM"] = "xcb";
    // On a real display Qt loads D-Bus and fontconfig, which keep some memory to the end.
    const auto suppressions = home.path() / "leak-suppressions";
    std::ofstream(suppressions) << "leak:libdbus-1.so\nleak:libfontconfig.so\n";
    environment["LSAN_OPTIONS"] = "suppressions=" + suppressions.string();
    const auto port = enableModelContextServer({{"focusBorderEnabled", true},
                                                {"focusBorderWidth", borderWidth},
                                                {"focusBorderColor", borderColor.name().toStdString()},
                                                {"innerGap", gap},
                                                {"outerGap", gap},
                                                {"hasCompletedGuidedStart", true}});
    auto application = startApplication({});
    ASSERT_TRUE(application->started());
    QuitsAtEnd quitsAtEnd(*application);

    std::optional<VirtualScreen::Window> window;
    for (const auto end = Clock::now() + deadline; !window && Clock::now() < end; std::this_thread::sleep_for(pollInterval)) {
        window = screen.visibleWindow(desktopWindowTitle);
    }
    ASSERT_TRUE(window.has_value()) << "no desktop window on the screen: " << screen.failure();
    const auto focused = [](const Json& layout) { return layout.contains("focused_window"); };
    const auto first = layoutWhen(port, focused);
    ASSERT_TRUE(first.has_value());
    const auto oldIdentifier = (*first)["focused_window"];

    // Settled pictures before and after, each with the layout read once it settled.
    const Size windowSize{double(window->width), double(window->height)};
    const QImage before = settledPicture(screen, *window);
    ASSERT_FALSE(before.isNull()) << "the desktop window never stood still: " << screen.failure();
    writePicture(before, "desktop-window-screen-before-focus-right");
    const auto beforeLayout = callTool(port, "get_layout", {{"include_frames", true}});
    ASSERT_TRUE(beforeLayout.has_value());
    const auto oldWindow = windowIn(*beforeLayout, oldIdentifier);
    ASSERT_TRUE(oldWindow.has_value()) << beforeLayout->dump();
    const Rect oldFrameBefore = rectFrom(oldWindow->value("frame", Json::object()));
    const auto sidesBefore = lookAround(before, *beforeLayout, windowSize, oldFrameBefore);
    EXPECT_TRUE(sidesBefore.inOtherColors.empty()) << "not around the focused window:" << list(sidesBefore.inOtherColors);

    ASSERT_TRUE(screen.pressKeys(*window, "ctrl+alt+l")) << screen.failure();
    const auto moved = layoutWhen(port, [&](const Json& layout) {
        return focused(layout) && layout["focused_window"] != oldIdentifier;
    });
    ASSERT_TRUE(moved.has_value()) << "the focus did not move";
    const auto newIdentifier = (*moved)["focused_window"];

    const QImage after = settledPicture(screen, *window);
    ASSERT_FALSE(after.isNull()) << "the desktop window never stood still: " << screen.failure();
    const auto path = writePicture(after, "desktop-window-screen-after-focus-right");
    const auto afterLayout = callTool(port, "get_layout", {{"include_frames", true}});
    ASSERT_TRUE(afterLayout.has_value());
    const auto newWindow = windowIn(*afterLayout, newIdentifier);
    const auto oldWindowAfter = windowIn(*afterLayout, oldIdentifier);
    ASSERT_TRUE(newWindow && oldWindowAfter) << afterLayout->dump();
    const Rect newFrame = rectFrom(newWindow->value("frame", Json::object()));
    const Rect oldFrame = rectFrom(oldWindowAfter->value("frame", Json::object()));

    const auto aroundNew = lookAround(after, *afterLayout, windowSize, newFrame);
    EXPECT_FALSE(aroundNew.inBorderColor.empty()) << afterLayout->dump();
    EXPECT_TRUE(aroundNew.inOtherColors.empty()) << "not around the newly focused window (" << path.string()
                                                 << "):" << list(aroundNew.inOtherColors);
    // Where the two borders would meet, the new one may cover the old one's place.
    const auto aroundOld = lookAround(after, *afterLayout, windowSize, oldFrame, newFrame.insetBy(-borderWidth, -borderWidth));
    EXPECT_FALSE(aroundOld.inOtherColors.empty());
    EXPECT_TRUE(aroundOld.inBorderColor.empty()) << "still around the window focused before (" << path.string()
                                                 << "):" << list(aroundOld.inBorderColor);

    EXPECT_EQ(quitsAtEnd.quit(), 0) << application->errors;
}

}  // namespace
}  // namespace ovra::test
