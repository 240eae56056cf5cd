/*
 * Keeps an xkbcommon keymap and state in step with the X server's core keyboard and answers
 * lookups from them. The constructor sets up XKB, selects events, loads the pair and then
 * registers handle(). From there keymap events rebuild both objects, while state events only
 * update the existing state. Lookups return empty results while nothing is loaded, which is also
 * how a failed setup shows itself.
 */
#include "Platform/X11/X11Keymap.hpp"

#include "Platform/X11/XcbXkb.hpp"
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

#include "Platform/X11/MacKeyPositions.hpp"

namespace ovra::x11 {
namespace {

// Keymap changes arrive as the first two kinds, modifier and group changes as the third.
constexpr std::uint16_t selectedEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
constexpr std::uint16_t mapParts =
    XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
    XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
    XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
// These are the six components that handle() passes to xkb_state_update_mask; leaving one out
// would let the local state drift from the server's.
constexpr std::uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                     XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                     XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;

// Every XKB event starts like this; the second byte tells which one it is.
struct XkbEventHeader {
    std::uint8_t responseType;
    std::uint8_t xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    // Sits at byte 8, after 1 + 1 + 2 + 4 bytes, so the device can be checked before the event's
    // own type is known.
    std::uint8_t deviceID;
};

std::string utf8(xkb_keysym_t keysym) {
    char buffer[16];
    const int length = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    // The returned length counts the terminating zero: "é" gives 3 and becomes a string of 2
    // bytes. 0 means the symbol has no text and a negative value that the buffer was too small;
    // both become empty.
    return length > 1 ? std::string(buffer, static_cast<std::size_t>(length - 1)) : std::string();
}

}  // namespace

X11Keymap::X11Keymap(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {
    std::uint8_t firstError = 0;
    if (!xkb_x11_setup_xkb_extension(connection_->raw(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent_,
                                     &firstError)) {
        return;
    }
    device_ = xkb_x11_get_core_keyboard_device_id(connection_->raw());
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Leaving here keeps keymap_ null and no handler registered; the destructor still releases a
    // context that was created.
    if (device_ < 0 || !context_) return;
    // Selected before loading, so that a change made while the keymap is being read still produces
    // an event.
    selectEvents();
    load();
    eventToken_ = connection_->addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

X11Keymap::~X11Keymap() {
    // Dropped before the objects that handle() works on are released.
    eventToken_.reset();
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    if (context_) xkb_context_unref(context_);
}

void X11Keymap::selectEvents() {
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    // The two zeros clear nothing and select no event type wholesale, so the map parts and the
    // details decide what is reported.
    xcb_xkb_select_events_aux(connection_->raw(), static_cast<xcb_xkb_device_spec_t>(device_), selectedEvents, 0, 0,
                              mapParts, mapParts, &details);
}

void X11Keymap::load() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_->raw(), device_,
                                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    // Either failure leaves the old keymap and state in place, because the new pair replaces them
    // only once both exist.
    if (!keymap) return;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, connection_->raw(), device_);
    if (!state) {
        xkb_keymap_unref(keymap);
        return;
    }
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
    // Needs the new keymap_, in which it looks up the symbols.
    readNumLockMask();
}

void X11Keymap::readNumLockMask() {
    numLockMask_ = 0;
    auto* reply = xcb_get_modifier_mapping_reply(connection_->raw(), xcb_get_modifier_mapping(connection_->raw()),
                                                 nullptr);
    if (!reply) return;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && !numLockMask_; ++modifier) {
        for (int slot = 0; slot < perModifier; ++slot) {
            // The reply is a table of 8 rows, one per modifier. With 4 keycodes per modifier, row
            // 4 starts at index 16, and Num Lock found there gives the mask 1 << 4 = 0x10. A
            // keycode of 0 marks an unused slot.
            const xcb_keycode_t keycode = keycodes[modifier * perModifier + slot];
            const xkb_keysym_t* symbols = nullptr;
            const int count = keycode ? xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, 0, &symbols) : 0;
            if (count > 0 && symbols[0] == XKB_KEY_Num_Lock) {
                numLockMask_ = static_cast<std::uint16_t>(1u << modifier);
                break;
            }
        }
    }
    std::free(reply);
}

void X11Keymap::handle(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(event);
        if (mapping.request == XCB_MAPPING_POINTER) return;
        load();
        if (onChange_) onChange_(Change::keymap);
        return;
    }
    // All XKB events share this one code, which the server assigned during setup.
    if (type != firstEvent_) return;
    const auto& header = reinterpret_cast<const XkbEventHeader&>(event);
    if (header.deviceID != device_) return;
    if (header.xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || header.xkbType == XCB_XKB_MAP_NOTIFY) {
        load();
        if (onChange_) onChange_(Change::keymap);
    } else if (header.xkbType == XCB_XKB_STATE_NOTIFY && state_) {
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // Holding Shift changes the state but not the group, so the layout is compared around the
        // update and listeners hear of real group switches only.
        const auto before = xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_update_mask(state_, notify.baseMods, notify.latchedMods, notify.lockedMods,
                              static_cast<xkb_layout_index_t>(notify.baseGroup),
                              static_cast<xkb_layout_index_t>(notify.latchedGroup), notify.lockedGroup);
        if (xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE) != before && onChange_) {
            onChange_(Change::group);
        }
    }
}

std::optional<xcb_keycode_t> X11Keymap::keycode(std::uint32_t macKeyCode) const {
    if (!keymap_) return std::nullopt;
    auto name = MacKeyPositions::keyName(macKeyCode);
    if (!name) return std::nullopt;
    // The lookup needs a zero-terminated name, which the string copy provides.
    const xkb_keycode_t keycode = xkb_keymap_key_by_name(keymap_, std::string(*name).c_str());
    // The core protocol reaches keycodes 8 to 255 only.
    if (keycode == XKB_KEYCODE_INVALID || keycode < 8 || keycode > 255) return std::nullopt;
    return static_cast<xcb_keycode_t>(keycode);
}

std::optional<std::uint32_t> X11Keymap::macKeyCode(xcb_keycode_t keycode) const {
    if (!keymap_) return std::nullopt;
    const char* name = xkb_keymap_key_get_name(keymap_, keycode);
    if (!name) return std::nullopt;
    return MacKeyPositions::keyCode(name);
}

std::string X11Keymap::unmodifiedText(xcb_keycode_t keycode) const {
    if (!state_) return {};
    // Asked per key, because a key may have fewer layouts than the keymap: one with a single
    // layout still answers 0 while the second group is active.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
    if (layout == XKB_LAYOUT_INVALID) return {};
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &symbols);
    // Level 0 ignores whatever is held down. A level that yields several symbols at once counts as
    // no text.
    return count == 1 ? utf8(symbols[0]) : std::string();
}

xkb_keysym_t X11Keymap::keysymWithShiftOnly(xcb_keycode_t keycode, std::uint16_t state) const {
    if (!keymap_) return XKB_KEY_NoSymbol;
    // A scratch state leaves the live one untouched. For a core state of 0x2005 (Shift, Control
    // and group 1), it receives Shift and group 1, and Control is dropped.
    xkb_state* scratch = xkb_state_new(keymap_);
    if (!scratch) return XKB_KEY_NoSymbol;
    // Bits 13 and 14 of a core state carry the group.
    xkb_state_update_mask(scratch, state & XCB_MOD_MASK_SHIFT, 0, 0, 0, 0, (state >> 13) & 3);
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(scratch, keycode);
    xkb_state_unref(scratch);
    return keysym;
}

std::string X11Keymap::textWithShiftOnly(xcb_keycode_t keycode, std::uint16_t state) const {
    return utf8(keysymWithShiftOnly(keycode, state));
}

std::string X11Keymap::currentLayoutName() const {
    if (!state_) return {};
    const char* name = xkb_keymap_layout_get_name(keymap_, xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    return name ? name : "";
}

}  // namespace ovra::x11
