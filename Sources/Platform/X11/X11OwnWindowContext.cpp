#include "Platform/X11/X11OwnWindowContext.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/X11/X11OwnWindow.hpp"

namespace ovra::x11 {

X11OwnWindowContext::X11OwnWindowContext(std::shared_ptr<X11Connection> connection,
                                         std::function<Rect()> primaryDisplay, Log log)
    : connection_(std::move(connection)),
      primaryDisplay_(std::move(primaryDisplay)),
      log_(std::move(log)),
      keymap_(connection_) {
    findArgbVisual();
    eventToken_ = connection_->addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

X11OwnWindowContext::~X11OwnWindowContext() {
    eventToken_.reset();
    if (argbColormap_) xcb_free_colormap(connection_->raw(), argbColormap_);
}

Rect X11OwnWindowContext::rootRect(const Rect& screenRect) const {
    const Rect primary = primaryDisplay_ ? primaryDisplay_() : Rect();
    return {primary.minX() + screenRect.minX(), primary.minY() + primary.height() - screenRect.maxY(),
            screenRect.width(), screenRect.height()};
}

void X11OwnWindowContext::findArgbVisual() {
    auto depths = xcb_screen_allowed_depths_iterator(&connection_->screen());
    for (; depths.rem && !argbVisual_; xcb_depth_next(&depths)) {
        if (depths.data->depth != 32) continue;
        auto visuals = xcb_depth_visuals_iterator(depths.data);
        for (; visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
            argbVisual_ = visuals.data->visual_id;
            break;
        }
    }
    if (!argbVisual_) return;
    argbColormap_ = xcb_generate_id(connection_->raw());
    xcb_create_colormap(connection_->raw(), XCB_COLORMAP_ALLOC_NONE, argbColormap_, connection_->root(), argbVisual_);
}

bool X11OwnWindowContext::isCompositing() {
    const std::string name = "_NET_WM_CM_S" + std::to_string(connection_->screenNumber());
    auto* reply = xcb_get_selection_owner_reply(
        connection_->raw(), xcb_get_selection_owner(connection_->raw(), connection_->atom(name)), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    if (owned && reply->owner != compositorWindow_) {
        // The owner's window goes with the compositing manager.
        compositorWindow_ = reply->owner;
        connection_->addEventMask(compositorWindow_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        lostCompositor_ = false;
    }
    std::free(reply);
    const bool compositing = owned && argbVisual_;
    if (!compositing && !reportedOpaque_) {
        reportedOpaque_ = true;
        if (log_) {
            log_(owned ? "Overlays are opaque: the screen has no 32-bit visual for translucent windows"
                       : "Overlays are opaque: no compositing manager owns " + name +
                             ", so clear parts are cut out and translucency is not shown");
        }
    }
    return compositing;
}

void X11OwnWindowContext::add(X11OwnWindow& window) { windows_[window.windowNumber()] = &window; }

void X11OwnWindowContext::remove(X11OwnWindow& window) {
    windows_.erase(window.windowNumber());
    if (keyWindow_ == &window) keyWindow_ = nullptr;
}

void X11OwnWindowContext::keepHigherLevelsInFront(std::int64_t level) {
    std::vector<X11OwnWindow*> higher;
    for (const auto& [number, window] : windows_) {
        if (window->isVisible() && window->level() > level) higher.push_back(window);
    }
    std::stable_sort(higher.begin(), higher.end(),
                     [](const X11OwnWindow* left, const X11OwnWindow* right) { return left->level() < right->level(); });
    for (auto* window : higher) window->raiseToTop();
}

std::optional<xcb_window_t> X11OwnWindowContext::topLevelWindow(xcb_window_t window) const {
    for (int depth = 0; depth < 32; ++depth) {
        auto* reply = xcb_query_tree_reply(connection_->raw(), xcb_query_tree(connection_->raw(), window), nullptr);
        if (!reply) return std::nullopt;
        const xcb_window_t parent = reply->parent;
        const xcb_window_t root = reply->root;
        std::free(reply);
        if (parent == root || parent == XCB_NONE) return window;
        window = parent;
    }
    return std::nullopt;
}

void X11OwnWindowContext::compositorDidGo() {
    compositorWindow_ = XCB_WINDOW_NONE;
    lostCompositor_ = true;
    reportedOpaque_ = false;
    for (const auto& [number, window] : windows_) window->showWithoutCompositor();
    connection_->flush();
    if (onCompositorLoss_) {
        auto handler = onCompositorLoss_;
        handler();
    }
}

void X11OwnWindowContext::handle(const xcb_generic_event_t& event) {
    // Every event our windows care for names its window at the same place as these.
    const std::uint8_t type = event.response_type & 0x7f;
    xcb_window_t target = XCB_NONE;
    if (type == XCB_DESTROY_NOTIFY && compositorWindow_ != XCB_WINDOW_NONE &&
        reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == compositorWindow_) {
        return compositorDidGo();
    }
    switch (type) {
        case XCB_KEY_PRESS:
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY:
            target = reinterpret_cast<const xcb_button_press_event_t&>(event).event;
            break;
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY:
            target = reinterpret_cast<const xcb_enter_notify_event_t&>(event).event;
            break;
        case XCB_FOCUS_OUT:
            target = reinterpret_cast<const xcb_focus_out_event_t&>(event).event;
            break;
        default:
            return;
    }
    auto found = windows_.find(target);
    if (found != windows_.end()) found->second->handle(event);
}

}  // namespace ovra::x11
