/*
 * Registers hot keys by grabbing keys on the root window and reports their presses and releases to
 * installed handlers. A registration remembers both the requested key position and the keycode
 * actually grabbed, so the grabs can be released and made again when the keymap changes. A press
 * is looked up among the registrations and its identity is kept per keycode; the release is then
 * answered from that record alone.
 */
#include "Platform/X11/X11HotKeyService.hpp"

#include <algorithm>
#include <cstdlib>

namespace ovra::x11 {
namespace {

constexpr std::uint8_t badAccess = 10;
// The modifiers a hot key can be bound to. Caps Lock, Num Lock and the pointer button bits of an
// event's state lie outside this mask and do not affect matching.
constexpr std::uint16_t boundModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Carries no data: a registration is recognised by the address of its reference.
class Reference final : public platform::HotKeyReference {};

}  // namespace

// Held through a shared pointer so that a subscription can outlive the service and find nothing
// left to erase. Identifiers grow and are not reused, so the map also runs handlers in the order
// they were installed.
struct X11HotKeyService::Handlers {
    struct Entry {
        platform::HotKeyEventKind kind;
        EventHandler handler;
    };
    std::map<std::uint64_t, Entry> entries;
    std::uint64_t next = 0;
};

X11HotKeyService::X11HotKeyService(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), keymap_(connection_), handlers_(std::make_shared<Handlers>()) {
    keymap_.setOnChange([this](X11Keymap::Change change) {
        if (change == X11Keymap::Change::keymap) regrabAll();
    });
    eventToken_ = connection_->addEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

X11HotKeyService::~X11HotKeyService() {
    // Let go first, so that events no longer come to a service being taken apart. The flush below
    // sends the buffered ungrabs.
    eventToken_.reset();
    for (auto& registration : registrations_) ungrab(registration);
    connection_->flush();
}

// Bits other than these four are ignored. Command with Shift gives 64 | 1 = 65.
std::uint16_t X11HotKeyService::coreModifiers(std::uint32_t carbonModifiers) {
    std::uint16_t core = 0;
    if (carbonModifiers & platform::CarbonModifiers::control) core |= XCB_MOD_MASK_CONTROL;
    if (carbonModifiers & platform::CarbonModifiers::option) core |= XCB_MOD_MASK_1;
    if (carbonModifiers & platform::CarbonModifiers::shift) core |= XCB_MOD_MASK_SHIFT;
    if (carbonModifiers & platform::CarbonModifiers::command) core |= XCB_MOD_MASK_4;
    return core;
}

platform::Subscription X11HotKeyService::installEventHandler(platform::HotKeyEventKind kind, EventHandler handler) {
    const std::uint64_t identifier = handlers_->next++;
    handlers_->entries.emplace(identifier, Handlers::Entry{kind, std::move(handler)});
    std::weak_ptr<Handlers> weakHandlers = handlers_;
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakHandlers, identifier](void*) {
        if (auto handlers = weakHandlers.lock()) handlers->entries.erase(identifier);
    }));
}

platform::HotKeyRegistration X11HotKeyService::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                              platform::HotKeyID identity) {
    const std::uint16_t core = coreModifiers(modifiers);
    const auto keycode = keymap_.keycode(keyCode);
    if (!keycode) return {platform::HotKeyStatus::hotKeyInvalid, nullptr};
    // Our own duplicates have to be found here, because the server lets a client grab the same
    // combination again without an error. The comparison uses the key position and not the
    // keycode, so it also covers a registration that holds no grab at present.
    const bool ours = std::any_of(registrations_.begin(), registrations_.end(), [&](const Registration& held) {
        return held.keyCode == keyCode && held.modifiers == core;
    });
    if (ours) return {platform::HotKeyStatus::hotKeyExists, nullptr};
    const auto variants = lockVariants();
    if (const std::int32_t status = grab(*keycode, core, variants); status != platform::HotKeyStatus::noError) {
        return {status, nullptr};
    }
    auto reference = std::make_shared<Reference>();
    registrations_.push_back({reference, keyCode, core, identity, keycode, variants});
    return {platform::HotKeyStatus::noError, reference};
}

std::int32_t X11HotKeyService::unregisterHotKey(const std::shared_ptr<platform::HotKeyReference>& reference) {
    // A null reference matches nothing and ends as a parameter error, as does one already
    // unregistered.
    auto found = std::find_if(registrations_.begin(), registrations_.end(),
                              [&](const Registration& held) { return reference && held.reference == reference; });
    if (found == registrations_.end()) return platform::HotKeyStatus::parameterError;
    ungrab(*found);
    registrations_.erase(found);
    connection_->flush();
    return platform::HotKeyStatus::noError;
}

// The server matches modifiers exactly, so each lock state needs its own grab. With Num Lock on
// mask 16 and Caps Lock on 2, the variants are 0, 2, 16 and 18; without a Num Lock modifier only 0
// and 2 remain.
std::vector<std::uint16_t> X11HotKeyService::lockVariants() const {
    const std::uint16_t numLock = keymap_.numLockMask();
    std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock) {
        variants.push_back(numLock);
        variants.push_back(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
    }
    return variants;
}

std::int32_t X11HotKeyService::grab(xcb_keycode_t keycode, std::uint16_t modifiers,
                                    const std::vector<std::uint16_t>& variants) {
    // Not owner events: a press goes to the root even while one of our windows has the focus,
    // so hot keys win over the key window as they do elsewhere.
    std::vector<xcb_void_cookie_t> cookies;
    // All grabs are sent before any is checked, so the waiting is shared instead of costing a
    // round trip for each variant.
    for (const std::uint16_t variant : variants) {
        cookies.push_back(xcb_grab_key_checked(connection_->raw(), 0, connection_->root(),
                                               static_cast<std::uint16_t>(modifiers | variant), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::int32_t status = platform::HotKeyStatus::noError;
    for (const auto cookie : cookies) {
        xcb_generic_error_t* error = xcb_request_check(connection_->raw(), cookie);
        if (!error) continue;
        status = error->error_code == badAccess ? platform::HotKeyStatus::hotKeyExists
                                                : platform::HotKeyStatus::hotKeyInvalid;
        std::free(error);
    }
    // A combination held only in part would fire with some locks and not with others.
    if (status != platform::HotKeyStatus::noError) ungrab(keycode, modifiers, variants);
    return status;
}

void X11HotKeyService::ungrab(xcb_keycode_t keycode, std::uint16_t modifiers,
                              const std::vector<std::uint16_t>& variants) {
    for (const std::uint16_t variant : variants) {
        xcb_ungrab_key(connection_->raw(), keycode, connection_->root(), static_cast<std::uint16_t>(modifiers | variant));
    }
}

void X11HotKeyService::ungrab(Registration& registration) {
    if (registration.grabbed) ungrab(*registration.grabbed, registration.modifiers, registration.variants);
    // Emptied so that a second call does nothing and `registration` no longer matches this entry.
    registration.grabbed.reset();
}

void X11HotKeyService::regrabAll() {
    // Release everything first: with the keys moved, a new grab may land where an old one is.
    for (auto& registration : registrations_) ungrab(registration);
    // Keycodes recorded before the change may belong to other keys now.
    pressed_.clear();
    const auto variants = lockVariants();
    for (auto& registration : registrations_) {
        const auto keycode = keymap_.keycode(registration.keyCode);
        // A registration that finds no key or loses its combination stays in the list without a
        // grab, and is tried again at the next keymap change.
        if (!keycode || grab(*keycode, registration.modifiers, variants) != platform::HotKeyStatus::noError) continue;
        registration.grabbed = keycode;
        registration.variants = variants;
    }
    connection_->flush();
}

const X11HotKeyService::Registration* X11HotKeyService::registration(xcb_keycode_t keycode, std::uint16_t state) const {
    // With Control and Shift held and Num Lock on mask 16, a state of 21 is reduced to 5, which
    // equals the stored modifiers. An extra bound modifier such as Alt remains in the result and
    // prevents the match.
    const std::uint16_t held = state & boundModifiers;
    for (const auto& registration : registrations_) {
        // An empty `grabbed` equals no keycode, so registrations without a grab are passed over.
        if (registration.grabbed == keycode && registration.modifiers == held) return &registration;
    }
    return nullptr;
}

void X11HotKeyService::handle(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    // Passive grabs report to the root; while a window of ours grabs the keyboard (the
    // overview) its presses report to that window, and a hot key among them is still one.
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    if (type == XCB_KEY_PRESS) {
        const Registration* found = registration(key.detail, key.state);
        if (!found) return;
        pressed_[key.detail] = found->identity;
        deliver(platform::HotKeyEventKind::pressed, found->identity);
        return;
    }
    auto held = pressed_.find(key.detail);
    // Releases of keys that were not pressed as hot keys end here.
    if (held == pressed_.end()) return;
    const platform::HotKeyID identity = held->second;
    // Erased before delivery, since a handler may call back into the service; the identity was
    // copied for the same reason.
    pressed_.erase(held);
    deliver(platform::HotKeyEventKind::released, identity);
}

void X11HotKeyService::deliver(platform::HotKeyEventKind kind, platform::HotKeyID identity) {
    // Copied: a handler may install or remove handlers.
    const auto entries = handlers_->entries;
    for (const auto& [identifier, entry] : entries) {
        // The live map is asked as well, so a handler removed by an earlier one in this round is
        // skipped. One added during the round first hears the next event.
        if (entry.kind != kind || !handlers_->entries.count(identifier)) continue;
        entry.handler({kind, identity});
    }
}

}  // namespace ovra::x11
