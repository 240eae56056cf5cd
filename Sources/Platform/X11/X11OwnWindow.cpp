#include "Platform/X11/X11OwnWindow.hpp"

#include <unistd.h>
#include <xcb/shape.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ovra::x11 {
namespace {

constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
constexpr std::uint32_t eventMask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS |
                                    XCB_EVENT_MASK_FOCUS_CHANGE;
// A pixel at least this opaque is shown where clear parts must be cut out.
constexpr std::uint32_t shownAlpha = 0x80;

struct PixelSize {
    std::uint16_t width = 1;
    std::uint16_t height = 1;
};

// X windows cannot be empty; an empty frame is an unmapped 1 × 1 window.
PixelSize pixelSize(const Rect& rect) {
    auto side = [](double length) {
        return static_cast<std::uint16_t>(std::clamp(std::lround(length), 1L, 32767L));
    };
    return {side(rect.width()), side(rect.height())};
}

std::int16_t coordinate(double value) { return static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L)); }

// The picture drawn at the window's size, as the window shows it.
platform::PixelImage scaled(const platform::PixelImage& picture, PixelSize size) {
    if (picture.width == size.width && picture.height == size.height) return picture;
    platform::PixelImage result(size.width, size.height);
    for (int y = 0; y < result.height; ++y) {
        const int sourceY = static_cast<int>(static_cast<long>(y) * picture.height / result.height);
        for (int x = 0; x < result.width; ++x) {
            const int sourceX = static_cast<int>(static_cast<long>(x) * picture.width / result.width);
            result.pixels[static_cast<std::size_t>(y) * result.width + x] = picture.pixel(sourceX, sourceY);
        }
    }
    return result;
}

// The shown pixels as rectangles: runs of each row, rows with equal runs merged.
std::vector<xcb_rectangle_t> shownRectangles(const platform::PixelImage& picture) {
    std::vector<xcb_rectangle_t> rectangles;
    std::vector<std::pair<int, int>> previousRuns;
    std::size_t previousStart = 0;
    for (int y = 0; y < picture.height; ++y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < picture.width;) {
            if ((picture.pixel(x, y) >> 24) < shownAlpha) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < picture.width && (picture.pixel(x, y) >> 24) >= shownAlpha) ++x;
            runs.emplace_back(start, x - start);
        }
        if (y > 0 && runs == previousRuns) {
            for (std::size_t index = previousStart; index < rectangles.size(); ++index) ++rectangles[index].height;
            continue;
        }
        previousStart = rectangles.size();
        for (const auto& [start, length] : runs) {
            rectangles.push_back({static_cast<std::int16_t>(start), static_cast<std::int16_t>(y),
                                  static_cast<std::uint16_t>(length), 1});
        }
        previousRuns = std::move(runs);
    }
    return rectangles;
}

void setShape(xcb_connection_t* connection, xcb_shape_kind_t kind, xcb_window_t window,
              const std::vector<xcb_rectangle_t>& rectangles) {
    // Long lists go in several requests, each within the server's request length.
    const std::size_t perRequest = std::max<std::size_t>(1, (xcb_get_maximum_request_length(connection) * 4 - 16) / 8);
    std::size_t offset = 0;
    xcb_shape_op_t operation = XCB_SHAPE_SO_SET;
    do {
        const std::size_t count = std::min(perRequest, rectangles.size() - offset);
        xcb_shape_rectangles(connection, operation, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                             static_cast<std::uint32_t>(count), rectangles.data() + offset);
        offset += count;
        operation = XCB_SHAPE_SO_UNION;
    } while (offset < rectangles.size());
}

// Modifier and lock keys change the flags of later keys; they are no key presses of their own.
bool isModifier(xkb_keysym_t keysym) {
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R) ||
           (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Last_Group_Lock) || keysym == XKB_KEY_Mode_switch ||
           keysym == XKB_KEY_Num_Lock;
}

std::optional<platform::OwnWindowKeyEvent::SpecialKey> specialKey(xkb_keysym_t keysym) {
    using Key = platform::OwnWindowKeyEvent::SpecialKey;
    switch (keysym) {
        case XKB_KEY_Left: return Key::leftArrow;
        case XKB_KEY_Right: return Key::rightArrow;
        case XKB_KEY_Up: return Key::upArrow;
        case XKB_KEY_Down: return Key::downArrow;
        case XKB_KEY_Return: return Key::carriageReturn;
        case XKB_KEY_KP_Enter: return Key::enter;
        default: return std::nullopt;
    }
}

}  // namespace

X11OwnWindow::X11OwnWindow(std::shared_ptr<X11OwnWindowContext> context,
                           const platform::OwnWindowConfiguration& configuration)
    : context_(std::move(context)),
      connection_(context_->connection()),
      joinsAllSpaces_(configuration.joinsAllSpaces),
      level_(configuration.level),
      frame_(configuration.frame),
      ignoresMouseEvents_(configuration.ignoresMouseEvents) {
    create(configuration);
    context_->add(*this);
}

X11OwnWindow::~X11OwnWindow() { close(); }

void X11OwnWindow::create(const platform::OwnWindowConfiguration& configuration) {
    xcb_connection_t* raw = connection_.raw();
    // A beacon shows nothing, so it never needs translucency. A panel has the 32-bit visual
    // whenever the screen has one, also while no compositing manager runs: one may start later,
    // and an X window cannot change its visual.
    argb_ = joinsAllSpaces_ && context_->argbVisual() != 0;
    // Asked afresh, so the log says why nothing is translucent.
    if (joinsAllSpaces_) context_->isCompositing();
    depth_ = argb_ ? 32 : connection_.screen().root_depth;
    window_ = xcb_generate_id(raw);
    const Rect root = context_->rootRect(configuration.frame);
    const PixelSize size = pixelSize(root);

    xcb_create_window_value_list_t values{};
    values.background_pixel = 0;
    values.border_pixel = 0;
    values.override_redirect = joinsAllSpaces_ ? 1 : 0;
    values.event_mask = eventMask;
    std::uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    if (argb_) {
        values.colormap = context_->argbColormap();
        mask |= XCB_CW_COLORMAP;
    }
    xcb_create_window_aux(raw, depth_, window_, connection_.root(), coordinate(root.minX()), coordinate(root.minY()),
                          size.width, size.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          argb_ ? context_->argbVisual() : connection_.screen().root_visual, mask, &values);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window_, connection_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    if (!joinsAllSpaces_) describeAsBeacon();
    render();
    applyInputShape();
    connection_.flush();
}

void X11OwnWindow::describeAsBeacon() {
    xcb_connection_t* raw = connection_.raw();
    auto atoms = [&](std::initializer_list<const char*> names) {
        std::vector<xcb_atom_t> result;
        for (const char* name : names) result.push_back(connection_.atom(name));
        return result;
    };
    auto setAtoms = [&](const char* property, const std::vector<xcb_atom_t>& value) {
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window_, connection_.atom(property), XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(value.size()), value.data());
    };
    auto setCardinals = [&](xcb_atom_t property, xcb_atom_t type, const std::vector<std::uint32_t>& value) {
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window_, property, type, 32,
                            static_cast<std::uint32_t>(value.size()), value.data());
    };
    // Put on the desktop shown now, the way the Space of a new window is the active one.
    desktop_ = cardinal(connection_.root(), "_NET_CURRENT_DESKTOP").value_or(0);
    setCardinals(connection_.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {desktop_});
    setAtoms("_NET_WM_WINDOW_TYPE", atoms({"_NET_WM_WINDOW_TYPE_UTILITY"}));
    setAtoms("_NET_WM_STATE", atoms({"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_BELOW"}));
    // Never focused: no input hint, and a user time of 0 asks not to be focused when mapped.
    setCardinals(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    setCardinals(connection_.atom("_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, {0});
    // No decorations (the Motif hints are what window managers read for that).
    const xcb_atom_t motif = connection_.atom("_MOTIF_WM_HINTS");
    setCardinals(motif, motif, {2, 0, 0, 0, 0});
    // Where it is put and how big it is are not the window manager's choice.
    std::vector<std::uint32_t> sizeHints(18, 0);
    sizeHints[0] = 1 | 2 | 16 | 32;  // user and program position, minimum and maximum size
    sizeHints[5] = sizeHints[7] = 1;
    sizeHints[6] = sizeHints[8] = 1;
    setCardinals(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, sizeHints);
    const char name[] = "Ovra Space beacon";
    xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    const char windowClass[] = "ovra-space-beacon\0Ovra";
    xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof windowClass,
                        windowClass);
}

std::optional<std::uint32_t> X11OwnWindow::cardinal(xcb_window_t window, const char* name) const {
    auto cookie = xcb_get_property(connection_.raw(), 0, window, connection_.atom(name), XCB_ATOM_CARDINAL, 0, 1);
    auto* reply = xcb_get_property_reply(connection_.raw(), cookie, nullptr);
    std::optional<std::uint32_t> value;
    if (reply && xcb_get_property_value_length(reply) == 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

bool X11OwnWindow::isOnActiveSpace() const {
    if (!isVisible()) return false;
    if (joinsAllSpaces_) return true;
    // The window manager may have moved it; without desktops there is one Space.
    const std::uint32_t desktop = cardinal(window_, "_NET_WM_DESKTOP").value_or(desktop_);
    const auto current = cardinal(connection_.root(), "_NET_CURRENT_DESKTOP");
    return !current || desktop == allDesktops || desktop == *current;
}

void X11OwnWindow::updateMapping() {
    const bool wanted = ordered_ && !closed_ && !frame_.isEmpty();
    if (wanted == mapped_) return;
    mapped_ = wanted;
    if (wanted) {
        xcb_map_window(connection_.raw(), window_);
    } else {
        xcb_unmap_window(connection_.raw(), window_);
    }
}

void X11OwnWindow::raiseToTop() {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_.raw(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

void X11OwnWindow::afterOrdering() {
    context_->keepHigherLevelsInFront(level_);
    if (isKey()) takeFocus();
    connection_.flush();
}

void X11OwnWindow::orderFrontRegardless() {
    if (closed_) return;
    ordered_ = true;
    updateMapping();
    raiseToTop();
    afterOrdering();
}

void X11OwnWindow::orderAbove(std::uint32_t windowNumber) {
    if (closed_) return;
    ordered_ = true;
    updateMapping();
    // Windows of others are stacked by their frames, which are what the root holds.
    const auto frame = windowNumber == window_ ? std::nullopt : context_->topLevelWindow(windowNumber);
    if (frame) {
        const std::uint32_t values[] = {*frame, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_.raw(), window_, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        raiseToTop();
    }
    afterOrdering();
}

void X11OwnWindow::orderOut() {
    if (closed_) return;
    ordered_ = false;
    updateMapping();
    if (isKey()) resignKey();
    connection_.flush();
}

void X11OwnWindow::close() {
    if (closed_) return;
    if (isKey()) resignKey();
    ordered_ = false;
    closed_ = true;
    context_->remove(*this);
    xcb_destroy_window(connection_.raw(), window_);
    connection_.flush();
}

void X11OwnWindow::setFrame(const Rect& frame) {
    if (closed_) return;
    const PixelSize before = pixelSize(context_->rootRect(frame_));
    frame_ = frame;
    const Rect root = context_->rootRect(frame);
    const PixelSize size = pixelSize(root);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(coordinate(root.minX())),
                                    static_cast<std::uint32_t>(coordinate(root.minY())), size.width, size.height};
    xcb_configure_window(connection_.raw(), window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (size.width != before.width || size.height != before.height) render();
    updateMapping();
    connection_.flush();
}

void X11OwnWindow::setAlpha(double alpha) {
    alpha_ = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    // Kept without a compositing manager too, for the one that comes.
    if (closed_ || !argb_) return;
    // Compositing managers read the opacity of a top-level window from this property.
    const xcb_atom_t opacity = connection_.atom("_NET_WM_WINDOW_OPACITY");
    if (alpha_ >= 1) {
        xcb_delete_property(connection_.raw(), window_, opacity);
    } else {
        const auto value = static_cast<std::uint32_t>(std::lround(alpha_ * 0xFFFFFFFFu));
        xcb_change_property(connection_.raw(), XCB_PROP_MODE_REPLACE, window_, opacity, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    connection_.flush();
}

void X11OwnWindow::setContent(std::shared_ptr<const platform::PixelImage> content) {
    content_ = std::move(content);
    if (closed_) return;
    render();
    connection_.flush();
}

void X11OwnWindow::render() {
    const PixelSize size = pixelSize(context_->rootRect(frame_));
    const bool hasContent = content_ && !content_->isEmpty() && joinsAllSpaces_;
    platform::PixelImage picture = hasContent ? scaled(*content_, size) : platform::PixelImage(size.width, size.height);
    if (hasContent) drawPixels(picture);
    if (argb_ && context_->showsTranslucency()) {
        if (!hasContent) {
            const std::uint32_t clear = 0;
            xcb_change_window_attributes(connection_.raw(), window_, XCB_CW_BACK_PIXEL, &clear);
            xcb_clear_area(connection_.raw(), 0, window_, 0, 0, 0, 0);
        }
        // The whole window again, where it was cut while no compositing manager ran.
        xcb_shape_mask(connection_.raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window_, 0, 0, XCB_NONE);
        return;
    }
    // Without a compositor nothing shows through a window: what is clear is cut away.
    setShape(connection_.raw(), XCB_SHAPE_SK_BOUNDING, window_, shownRectangles(picture));
}

void X11OwnWindow::compositingDidChange() {
    if (!closed_ && argb_) render();
}

void X11OwnWindow::drawPixels(const platform::PixelImage& picture) {
    xcb_connection_t* raw = connection_.raw();
    const auto width = static_cast<std::uint16_t>(picture.width);
    const auto height = static_cast<std::uint16_t>(picture.height);
    // The picture becomes the window's background, which the server paints on every exposure.
    const xcb_pixmap_t pixmap = xcb_generate_id(raw);
    xcb_create_pixmap(raw, depth_, pixmap, window_, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(raw);
    xcb_create_gc(raw, gc, pixmap, 0, nullptr);

    const bool swap = xcb_get_setup(raw)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST;
    const std::uint32_t colourMask = depth_ == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // Each strip fits in one request.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const std::size_t maximumBytes = static_cast<std::size_t>(xcb_get_maximum_request_length(raw)) * 4 - 32;
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, maximumBytes / rowBytes));
    std::vector<std::uint32_t> strip;
    for (int top = 0; top < height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - top);
        strip.assign(picture.pixels.begin() + static_cast<std::ptrdiff_t>(top) * width,
                     picture.pixels.begin() + static_cast<std::ptrdiff_t>(top + rows) * width);
        for (auto& pixel : strip) {
            pixel &= colourMask;
            if (swap) pixel = __builtin_bswap32(pixel);
        }
        xcb_put_image(raw, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, static_cast<std::uint16_t>(rows), 0,
                      static_cast<std::int16_t>(top), 0, depth_, static_cast<std::uint32_t>(strip.size() * 4),
                      reinterpret_cast<const std::uint8_t*>(strip.data()));
    }
    xcb_change_window_attributes(raw, window_, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(raw, 0, window_, 0, 0, 0, 0);
    // The window keeps the pixmap as long as it needs it.
    xcb_free_gc(raw, gc);
    xcb_free_pixmap(raw, pixmap);
}

void X11OwnWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouseEvents_ = ignores;
    if (closed_) return;
    applyInputShape();
    connection_.flush();
}

void X11OwnWindow::applyInputShape() {
    // An empty input shape lets every click through to what lies below.
    if (ignoresMouseEvents_ || !joinsAllSpaces_) {
        setShape(connection_.raw(), XCB_SHAPE_SK_INPUT, window_, {});
    } else {
        xcb_shape_mask(connection_.raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window_, 0, 0, XCB_NONE);
    }
}

void X11OwnWindow::setMouseHandler(std::function<void(const platform::OwnWindowMouseEvent&)> handler) {
    mouseHandler_ = std::move(handler);
}

void X11OwnWindow::setKeyHandler(std::function<void(const platform::OwnWindowKeyEvent&)> handler) {
    keyHandler_ = std::move(handler);
}

void X11OwnWindow::makeKey() {
    if (closed_) return;
    if (auto* previous = context_->keyWindow(); previous && previous != this) previous->resignKey();
    context_->setKeyWindow(this);
    key_ = true;
    if (mapped_) {
        takeFocus();
        connection_.flush();
    }
}

void X11OwnWindow::resignKey() {
    key_ = false;
    if (context_->keyWindow() == this) context_->setKeyWindow(nullptr);
    giveFocusBack();
}

void X11OwnWindow::takeFocus() {
    if (!mapped_) return;
    // The window manager does not give focus to a window it does not manage: take it, and
    // remember whose it was.
    auto* reply = xcb_get_input_focus_reply(connection_.raw(), xcb_get_input_focus(connection_.raw()), nullptr);
    if (reply && reply->focus != window_) previousFocus_ = reply->focus;
    std::free(reply);
    xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    grabKeyboard();
}

void X11OwnWindow::grabKeyboard() {
    if (grabsKeyboard_) return;
    // The focus alone is not enough: the window manager hands it to one of its windows when
    // another closes, and the keys would go there. A grab keeps them here whoever has the
    // focus. Owner events: while our window has the focus its keys arrive as they would anyway.
    xcb_connection_t* raw = connection_.raw();
    auto* reply = xcb_grab_keyboard_reply(
        raw, xcb_grab_keyboard(raw, 1, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    // Another client's grab (an open menu) leaves the focus only; a focus-out tries again.
    grabsKeyboard_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
}

void X11OwnWindow::giveFocusBack() {
    if (grabsKeyboard_) {
        xcb_ungrab_keyboard(connection_.raw(), XCB_CURRENT_TIME);
        grabsKeyboard_ = false;
    }
    auto* reply = xcb_get_input_focus_reply(connection_.raw(), xcb_get_input_focus(connection_.raw()), nullptr);
    const bool ours = reply && reply->focus == window_;
    std::free(reply);
    if (ours && previousFocus_ > XCB_INPUT_FOCUS_POINTER_ROOT) {
        // The window may be gone by now; the server then answers with an error nobody waits for.
        xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_POINTER_ROOT, previousFocus_, XCB_CURRENT_TIME);
    } else if (ours) {
        xcb_set_input_focus(connection_.raw(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_CURRENT_TIME);
    }
    previousFocus_ = XCB_NONE;
    connection_.flush();
}

void X11OwnWindow::handle(const xcb_generic_event_t& event) {
    using Kind = platform::OwnWindowMouseEvent::Kind;
    switch (event.response_type & 0x7f) {
        case XCB_KEY_PRESS:
            handleKey(reinterpret_cast<const xcb_key_press_event_t&>(event));
            return;
        case XCB_FOCUS_OUT:
            // Focus changes that come of grabs are none of ours.
            if (isKey() && reinterpret_cast<const xcb_focus_out_event_t&>(event).mode == XCB_NOTIFY_MODE_NORMAL) {
                grabKeyboard();
                connection_.flush();
            }
            return;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto& button = reinterpret_cast<const xcb_button_press_event_t&>(event);
            // The primary button only, as the panels' handlers expect.
            if (button.detail != 1) return;
            const bool pressed = (event.response_type & 0x7f) == XCB_BUTTON_PRESS;
            deliverMouse(pressed ? Kind::down : Kind::up, button.event_x, button.event_y);
            return;
        }
        case XCB_MOTION_NOTIFY: {
            const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            deliverMouse(motion.state & XCB_BUTTON_MASK_1 ? Kind::dragged : Kind::moved, motion.event_x, motion.event_y);
            return;
        }
        case XCB_ENTER_NOTIFY:
        case XCB_LEAVE_NOTIFY: {
            const auto& crossing = reinterpret_cast<const xcb_enter_notify_event_t&>(event);
            const bool entered = (event.response_type & 0x7f) == XCB_ENTER_NOTIFY;
            deliverMouse(entered ? Kind::entered : Kind::exited, crossing.event_x, crossing.event_y);
            return;
        }
        default:
            return;
    }
}

void X11OwnWindow::deliverMouse(platform::OwnWindowMouseEvent::Kind kind, std::int16_t x, std::int16_t y) {
    if (mouseHandler_ && !ignoresMouseEvents_) mouseHandler_({kind, Point{static_cast<double>(x), static_cast<double>(y)}});
}

void X11OwnWindow::handleKey(const xcb_key_press_event_t& key) {
    if (!isKey() || !keyHandler_) return;
    // While the keyboard is grabbed the hot keys come here too; they belong to the hot-key service.
    if (context_->isHotKey(key.detail, key.state)) return;
    const X11Keymap& keymap = context_->keymap();
    const xkb_keysym_t keysym = keymap.keysymWithShiftOnly(key.detail, key.state);
    if (isModifier(keysym)) return;
    platform::OwnWindowKeyEvent event;
    event.specialKey = specialKey(keysym);
    event.charactersIgnoringModifiers = keymap.textWithShiftOnly(key.detail, key.state);
    keyHandler_(event);
}

}  // namespace ovra::x11
