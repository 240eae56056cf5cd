#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Geometry.hpp"
#include "Platform/X11/X11Connection.hpp"
#include "Platform/X11/X11Keymap.hpp"

namespace ovra::x11 {

class X11OwnWindow;

// What all our windows share: the connection, where the primary display is, the visual they
// are made with, the keymap for their keys, and which of them exist, so that events and
// stacking can be settled among them. Main thread only.
class X11OwnWindowContext {
public:
    using Log = std::function<void(const std::string& line)>;

    X11OwnWindowContext(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay, Log log);
    ~X11OwnWindowContext();
    X11OwnWindowContext(const X11OwnWindowContext&) = delete;
    X11OwnWindowContext& operator=(const X11OwnWindowContext&) = delete;

    X11Connection& connection() const { return *connection_; }
    // Root coordinates of a rectangle in screen coordinates (origin at the primary display's
    // bottom-left, y up), and back.
    Rect rootRect(const Rect& screenRect) const;

    // Translucent windows need a compositing manager; without one the windows are opaque and
    // their clear pixels are cut out of their shape. Asked of the server afresh; the log hears
    // once why the windows are opaque.
    bool isCompositing();
    // The same as last seen, without asking: kept up to date as compositing managers come and go.
    bool showsTranslucency() const { return compositorRuns_ && argbVisual_; }
    // Called when a compositing manager comes or goes, after every window showed what it now can.
    void setOnCompositingChange(std::function<void()> handler) { onCompositingChange_ = std::move(handler); }
    // The 32-bit visual and its colormap; 0 when the screen has none.
    xcb_visualid_t argbVisual() const { return argbVisual_; }
    xcb_colormap_t argbColormap() const { return argbColormap_; }

    const X11Keymap& keymap() const { return keymap_; }
    // Whether a key press is one of the hot keys, which a key window leaves to the hot-key service.
    using HotKeyTest = std::function<bool(xcb_keycode_t keycode, std::uint16_t state)>;
    void setHotKeyTest(HotKeyTest test) { hotKeyTest_ = std::move(test); }
    bool isHotKey(xcb_keycode_t keycode, std::uint16_t state) const { return hotKeyTest_ && hotKeyTest_(keycode, state); }

    void add(X11OwnWindow& window);
    void remove(X11OwnWindow& window);
    // The one window of ours that gets the keys, if any.
    X11OwnWindow* keyWindow() const { return keyWindow_; }
    void setKeyWindow(X11OwnWindow* window) { keyWindow_ = window; }
    // Puts the shown windows of levels above `level` back in front, lowest level first, after
    // a window of `level` was ordered.
    void keepHigherLevelsInFront(std::int64_t level);
    // The top-level window that holds `window`: its window-manager frame, or itself when it
    // is not managed; none when it does not exist.
    std::optional<xcb_window_t> topLevelWindow(xcb_window_t window) const;

private:
    void findArgbVisual();
    void watchCompositorSelection();
    // Asks the server whether a compositing manager runs and keeps the answer.
    bool askForCompositor();
    void handle(const xcb_generic_event_t& event);
    void compositorDidCome(xcb_window_t owner);
    void compositorDidGo();
    void compositingDidChange();

    std::shared_ptr<X11Connection> connection_;
    std::function<Rect()> primaryDisplay_;
    Log log_;
    X11Keymap keymap_;
    HotKeyTest hotKeyTest_;
    xcb_visualid_t argbVisual_ = 0;
    xcb_colormap_t argbColormap_ = 0;
    bool reportedOpaque_ = false;
    // The compositing manager's selection window, watched for its destruction.
    xcb_window_t compositorWindow_ = XCB_WINDOW_NONE;
    bool compositorRuns_ = false;
    // XFixes tells when the selection gets a new owner; 0 without the extension.
    std::uint8_t selectionNotifyEvent_ = 0;
    std::function<void()> onCompositingChange_;
    std::map<xcb_window_t, X11OwnWindow*> windows_;
    X11OwnWindow* keyWindow_ = nullptr;
    std::shared_ptr<void> eventToken_;
};

}  // namespace ovra::x11
