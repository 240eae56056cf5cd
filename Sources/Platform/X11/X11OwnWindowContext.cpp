/*
 * Finds the 32-bit visual that translucent windows need, tracks whether a compositing manager
 * runs, and passes X events on to the window they name. Compositing is learned in two ways, by
 * asking who owns the selection and by events about that owner, and both write compositorWindow_
 * and compositorRuns_. A change that arrives as an event goes to the registered windows first and
 * then to the outside handler. The map holds plain pointers, so a window has to be removed before
 * it is destroyed.
 */
#include "Platform/X11/X11OwnWindowContext.hpp"

#include <xcb/xfixes.h>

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
    watchCompositorSelection();
    // Asked only after the selection is watched: an owner that appears in between is then either
    // in this reply or reported by an event.
    askForCompositor();
    eventToken_ = connection_->addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

X11OwnWindowContext::~X11OwnWindowContext() {
    // The handler captures this object, so its token is dropped before anything else is torn down.
    eventToken_.reset();
    if (argbColormap_) xcb_free_colormap(connection_->raw(), argbColormap_);
}

// Flips y against the primary display and adds its origin. With the primary at (1920, 0) and 1080
// high, a 200 by 30 rectangle at (100, 50) has its top at 80, so it lands at x 2020, y 1000 in
// root coordinates.
Rect X11OwnWindowContext::rootRect(const Rect& screenRect) const {
    const Rect primary = primaryDisplay_ ? primaryDisplay_() : Rect();
    return {primary.minX() + screenRect.minX(), primary.minY() + primary.height() - screenRect.maxY(),
            screenRect.width(), screenRect.height()};
}

void X11OwnWindowContext::findArgbVisual() {
    auto depths = xcb_screen_allowed_depths_iterator(&connection_->screen());
    // The break below leaves only the inner loop; the test of argbVisual_ here is what ends the
    // search at the first match.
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
    // X requires a window's colormap to match its visual, so windows of this visual cannot use the
    // root's default one.
    argbColormap_ = xcb_generate_id(connection_->raw());
    xcb_create_colormap(connection_->raw(), XCB_COLORMAP_ALLOC_NONE, argbColormap_, connection_->root(), argbVisual_);
}

void X11OwnWindowContext::watchCompositorSelection() {
    xcb_connection_t* raw = connection_->raw();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(raw, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    // XFixes wants the client to state its version before other requests. The answer is not used,
    // but waiting for it and freeing it keeps it from piling up in the connection.
    std::free(xcb_xfixes_query_version_reply(raw, xcb_xfixes_query_version(raw, 1, 0), nullptr));
    const xcb_atom_t selection = connection_->atom("_NET_WM_CM_S" + std::to_string(connection_->screenNumber()));
    xcb_xfixes_select_selection_input(raw, connection_->root(), selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Extension events get their numbers when the server starts, so the type is the server's base
    // plus the fixed offset.
    selectionNotifyEvent_ = static_cast<std::uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}

bool X11OwnWindowContext::isCompositing() {
    const bool compositing = askForCompositor();
    // Noted even when there is no log. compositorDidGo clears the mark, so losing a later
    // compositing manager can be reported again.
    if (!compositing && !reportedOpaque_) {
        reportedOpaque_ = true;
        const std::string name = "_NET_WM_CM_S" + std::to_string(connection_->screenNumber());
        if (log_) {
            // askForCompositor has just refreshed compositorRuns_. If it is true and the result
            // was still false, only the missing visual can be the reason.
            log_(compositorRuns_ ? "Overlays are opaque: the screen has no 32-bit visual for translucent windows"
                                 : "Overlays are opaque: no compositing manager owns " + name +
                                       ", so clear parts are cut out and translucency is not shown");
        }
    }
    return compositing;
}

bool X11OwnWindowContext::askForCompositor() {
    const std::string name = "_NET_WM_CM_S" + std::to_string(connection_->screenNumber());
    auto* reply = xcb_get_selection_owner_reply(
        connection_->raw(), xcb_get_selection_owner(connection_->raw(), connection_->atom(name)), nullptr);
    // A failed request counts as no owner.
    const bool owned = reply && reply->owner != XCB_NONE;
    // Events are selected only when the owner differs from the known one, so repeated calls send
    // no needless requests.
    if (owned && reply->owner != compositorWindow_) {
        // The owner's window goes with the compositing manager.
        compositorWindow_ = reply->owner;
        connection_->addEventMask(compositorWindow_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    std::free(reply);
    compositorRuns_ = owned;
    return showsTranslucency();
}

void X11OwnWindowContext::add(X11OwnWindow& window) { windows_[window.windowNumber()] = &window; }

// Looks the window up by its number, which must still be the one it was added under. Clearing
// keyWindow_ keeps it from pointing at a destroyed window.
void X11OwnWindowContext::remove(X11OwnWindow& window) {
    windows_.erase(window.windowNumber());
    if (keyWindow_ == &window) keyWindow_ = nullptr;
}

void X11OwnWindowContext::keepHigherLevelsInFront(std::int64_t level) {
    std::vector<X11OwnWindow*> higher;
    for (const auto& [number, window] : windows_) {
        if (window->isVisible() && window->level() > level) higher.push_back(window);
    }
    // Each raise goes above the one before, so the highest level must come last. After a window of
    // level 3 is ordered, windows of levels 25 and 8 are raised as 8, then 25. Equal levels keep
    // the map's order, by window id.
    std::stable_sort(higher.begin(), higher.end(),
                     [](const X11OwnWindow* left, const X11OwnWindow* right) { return left->level() < right->level(); });
    for (auto* window : higher) window->raiseToTop();
}

// Climbs one parent per round trip. For a client inside a frame, the first reply names the frame
// and the second the root, so the frame is returned. The root has no parent and is returned
// itself; a chain that does not end within 32 steps gives none.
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

void X11OwnWindowContext::compositorDidCome(xcb_window_t owner) {
    // A repeated notice about the known owner changes nothing, while a direct handover to another
    // owner counts as a change.
    if (compositorRuns_ && owner == compositorWindow_) return;
    compositorWindow_ = owner;
    connection_->addEventMask(compositorWindow_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    compositorRuns_ = true;
    compositingDidChange();
}

void X11OwnWindowContext::compositorDidGo() {
    // One exit can be reported twice, by the destroyed window and by the selection, and only the
    // first report is acted on.
    if (!compositorRuns_) return;
    compositorWindow_ = XCB_WINDOW_NONE;
    compositorRuns_ = false;
    reportedOpaque_ = false;
    compositingDidChange();
}

void X11OwnWindowContext::compositingDidChange() {
    for (const auto& [number, window] : windows_) window->compositingDidChange();
    connection_->flush();
    if (onCompositingChange_) {
        // A copy is called, so the handler may install another one without destroying the function
        // that is running.
        auto handler = onCompositingChange_;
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
    // The first test matters without XFixes: type 0 marks an error in X, and it would otherwise
    // equal the unset event number.
    if (selectionNotifyEvent_ && type == selectionNotifyEvent_) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.selection != connection_->atom("_NET_WM_CM_S" + std::to_string(connection_->screenNumber()))) return;
        return notify.owner != XCB_NONE ? compositorDidCome(notify.owner) : compositorDidGo();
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
    // Events still queued for a window that has been removed find no entry and are dropped.
    auto found = windows_.find(target);
    if (found != windows_.end()) found->second->handle(event);
}

}  // namespace ovra::x11
