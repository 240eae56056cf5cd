#pragma once

#include <xcb/xcb.h>

#include <memory>

#include "Platform/OwnWindows.hpp"
#include "Platform/X11/X11OwnWindowContext.hpp"

namespace ovra::x11 {

// One window of ours. A panel that joins all Spaces is an override-redirect window: the window
// manager leaves it alone, and it shows on every desktop. A window that stays on one Space (a
// Space beacon) is a tiny managed window with nothing to see, placed on the current EWMH
// desktop, which the window manager hides and shows with that desktop. Main thread only.
class X11OwnWindow final : public platform::OwnWindow {
public:
    X11OwnWindow(std::shared_ptr<X11OwnWindowContext> context, const platform::OwnWindowConfiguration& configuration);
    ~X11OwnWindow() override;

    std::uint32_t windowNumber() const override { return window_; }
    bool isOnActiveSpace() const override;
    bool isVisible() const override { return ordered_ && !closed_; }
    void orderFrontRegardless() override;
    void close() override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    void orderOut() override;
    void orderAbove(std::uint32_t windowNumber) override;
    double alpha() const override { return alpha_; }
    void setAlpha(double alpha) override;
    void setContent(std::shared_ptr<const platform::PixelImage> content) override;
    void setIgnoresMouseEvents(bool ignores) override;
    void setMouseHandler(std::function<void(const platform::OwnWindowMouseEvent&)> handler) override;
    void makeKey() override;
    bool isKey() const override { return key_ && !closed_; }
    void setKeyHandler(std::function<void(const platform::OwnWindowKeyEvent&)> handler) override;

    std::int64_t level() const { return level_; }
    // Another window became the key window.
    void resignKey();
    void raiseToTop();
    // A compositing manager came or went: a translucent window shows its opaque parts only
    // while none runs, and all of itself again when one does.
    void compositingDidChange();
    // An event for this window, from the context.
    void handle(const xcb_generic_event_t& event);

private:
    void create(const platform::OwnWindowConfiguration& configuration);
    void describeAsBeacon();
    void updateMapping();
    void afterOrdering();
    void render();
    void drawPixels(const platform::PixelImage& picture);
    void applyInputShape();
    void takeFocus();
    void grabKeyboard();
    void giveFocusBack();
    void handleKey(const xcb_key_press_event_t& key);
    void deliverMouse(platform::OwnWindowMouseEvent::Kind kind, std::int16_t x, std::int16_t y);
    std::optional<std::uint32_t> cardinal(xcb_window_t window, const char* name) const;

    std::shared_ptr<X11OwnWindowContext> context_;
    X11Connection& connection_;
    xcb_window_t window_ = XCB_NONE;
    std::uint8_t depth_ = 0;
    // Made with the 32-bit visual, so translucent where a compositing manager runs.
    bool argb_ = false;
    bool joinsAllSpaces_ = true;
    std::int64_t level_ = 0;
    Rect frame_;
    double alpha_ = 1;
    std::shared_ptr<const platform::PixelImage> content_;
    bool ignoresMouseEvents_ = false;
    bool ordered_ = false;
    bool mapped_ = false;
    bool closed_ = false;
    bool key_ = false;
    // The desktop a beacon was put on, while the window manager has not said otherwise.
    std::uint32_t desktop_ = 0;
    xcb_window_t previousFocus_ = XCB_NONE;
    bool grabsKeyboard_ = false;
    std::function<void(const platform::OwnWindowMouseEvent&)> mouseHandler_;
    std::function<void(const platform::OwnWindowKeyEvent&)> keyHandler_;
};

}  // namespace ovra::x11
