/*
 * Reads X11 client windows and the root window's lists through XCB and turns the raw replies into
 * plain values. Requests go out in groups before their replies are awaited, so the wait is roughly
 * one round trip for a group and not one for each request. For clients, the path runs in batches
 * from sending the requests, through decoding the properties, to climbing the window tree for the
 * frame, and a client is complete only after that last step. A failed request shows up as an empty
 * reply pointer, which the decoding helpers turn into an empty value. The helpers at the top keep
 * no state; the reader itself holds just the connection and the atoms.
 */
#include "Platform/X11/X11ClientReader.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Utf8Validation.hpp"
#include "Platform/X11/X11ApplicationIdentity.hpp"

namespace ovra::x11 {

namespace {

// XCB hands out replies allocated with malloc, so they must go back through free and not through
// delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// Owns one reply and frees it on every path out, including the early returns. An empty pointer
// stands for a failed request.
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;
using PropertyReply = Owned<xcb_get_property_reply_t>;

// Frames are nested a few levels deep at most; a deeper chain is a broken tree.
constexpr int deepestFrameNesting = 8;

// Waits for the reply that belongs to the cookie. The error is freed here, so callers learn that a
// request failed from the empty result but not why.
template <typename Reply, typename Cookie, typename Fetch>
Owned<Reply> reply(xcb_connection_t* connection, Cookie cookie, Fetch fetch) {
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> result(fetch(connection, cookie, &error));
    std::free(error);
    return result;
}

PropertyReply propertyReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    return reply<xcb_get_property_reply_t>(connection, cookie, xcb_get_property_reply);
}

// The values of a property of 32-bit units. A failed request, an absent property (its format is 0)
// and a property of another format all give an empty list, so callers need no checks of their own.
// XCB reports the length in bytes: 12 bytes are three values.
std::vector<std::uint32_t> cardinals(const PropertyReply& property) {
    if (!property || property->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(property.get())) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

// The first value, or none where the list is empty. A property that is set to 0 therefore stays
// distinct from one that is not set.
std::optional<std::uint32_t> firstCardinal(const PropertyReply& property) {
    auto values = cardinals(property);
    if (values.empty()) return std::nullopt;
    return values.front();
}

// The raw bytes of an 8-bit property. None means that it is absent, unreadable or of another
// format; a property that is set but empty gives an empty string. The data has no closing NUL of
// its own, so the string is built from the length.
std::optional<std::string> bytes(const PropertyReply& property) {
    if (!property || property->type == XCB_ATOM_NONE || property->format != 8) return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(property.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
}

// Drops a UTF-8 sequence cut in half at the end (the title was cut to its maximum length).
void dropCutSequence(std::string& text) {
    // Steps back over continuation bytes to the byte that leads the last sequence. Three steps are
    // enough, as a cut sequence of four bytes has at most three left. For a text ending in E2 82,
    // the second step finds E2, which announces three bytes where two are there, so both go. E2 82
    // AC is complete and stays.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back) text.resize(text.size() - back);
        return;
    }
}

// Latin-1 bytes are the first 256 Unicode code points, so each one from 0x80 up becomes two bytes
// of UTF-8. E9 gives C0 | 3 = C3 and 80 | 29 = A9.
std::string utf8FromLatin1(const std::string& text) {
    std::string result;
    for (unsigned char byte : text) {
        if (byte < 0x80) {
            result += static_cast<char>(byte);
        } else {
            result += static_cast<char>(0xC0 | byte >> 6);
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}

// Decodes a title as UTF-8 or Latin-1. The limit applies to the bytes as read, before any
// conversion, so 1024 bytes of Latin-1 can grow to as many as 2048. UTF-8 text has its invalid
// sequences replaced, so what comes out is valid UTF-8 either way.
std::optional<std::string> title(const PropertyReply& property, bool isUtf8) {
    auto text = bytes(property);
    if (!text) return std::nullopt;
    if (text->size() > X11ClientReader::maximumTitleBytes) text->resize(X11ClientReader::maximumTitleBytes);
    if (!isUtf8) return utf8FromLatin1(*text);
    // Bytes left on the server, or a text of exactly the maximum length, mean that the end may
    // have been cut inside a character. A text that happens to be that long and ends in a whole
    // character loses nothing. This comes before the validation, which would otherwise see the
    // half character as invalid.
    if (property->bytes_after > 0 || text->size() == X11ClientReader::maximumTitleBytes) dropCutSequence(*text);
    return replacingInvalidUtf8(*text);
}

// WM_CLASS: the instance name and the class name, each ended by a NUL.
std::pair<std::string, std::string> classNames(const PropertyReply& property) {
    // For the bytes xterm NUL XTerm NUL, the first NUL is at 5: the instance is xterm, and the
    // class is what follows up to the next NUL, XTerm. Without any NUL the whole text is the
    // instance and the class stays empty.
    auto text = bytes(property);
    if (!text) return {};
    const auto end = text->find('\0');
    std::string instance = replacingInvalidUtf8(text->substr(0, end));
    if (end == std::string::npos) return {instance, ""};
    std::string rest = text->substr(end + 1);
    return {instance, replacingInvalidUtf8(rest.substr(0, rest.find('\0')))};
}

// Two neighbouring values as a size, starting at the index. The flag decides whether they mean
// anything, as the slots are present even when unset. A property too short to hold both values, or
// a negative value in either, gives none.
std::optional<Size> sizeFrom(const std::vector<std::uint32_t>& hints, std::uint32_t flags, std::uint32_t flag,
                             std::size_t index) {
    if (!(flags & flag) || hints.size() < index + 2) return std::nullopt;
    const auto width = static_cast<std::int32_t>(hints[index]);
    const auto height = static_cast<std::int32_t>(hints[index + 1]);
    if (width < 0 || height < 0) return std::nullopt;
    return Size{static_cast<double>(width), static_cast<double>(height)};
}

X11SizeHints sizeHints(const PropertyReply& property) {
    // The flag bits that ICCCM assigns to the fields of WM_NORMAL_HINTS.
    enum : std::uint32_t { minimumSize = 16, maximumSize = 32, increments = 64, baseSize = 256 };
    const auto hints = cardinals(property);
    if (hints.empty()) return {};
    const std::uint32_t flags = hints[0];
    // The flags are value 0, the minimum is at 5 and 6, the maximum at 7 and 8, the increments at
    // 9 and 10, the base at 15 and 16. A property of just 15 values thus yields no base size even
    // if its flag is set. The order here must follow the members of X11SizeHints.
    X11SizeHints result{sizeFrom(hints, flags, minimumSize, 5), sizeFrom(hints, flags, maximumSize, 7),
                        sizeFrom(hints, flags, increments, 9), sizeFrom(hints, flags, baseSize, 15)};
    // An increment of 0 or 1 restricts nothing.
    if (result.increments && result.increments->width <= 1 && result.increments->height <= 1) {
        // Both directions must be free for the hint to go: increments of 1 by 18 still restrict
        // the height and are kept whole.
        result.increments.reset();
    }
    return result;
}

}  // namespace

X11ClientReader::X11ClientReader(std::shared_ptr<X11Connection> connection, const X11Atoms& atoms)
    : connection_(std::move(connection)), atoms_(atoms) {}

// None only when the request for the client list itself fails. A root without that property still
// gets a reply and yields an empty list. The other three fall back to an empty stacking, no active
// window and desktop 0.
std::optional<X11RootState> X11ClientReader::readRoot() {
    xcb_connection_t* c = connection_->raw();
    const xcb_window_t root = connection_->root();
    auto ask = [&](xcb_atom_t property, std::uint32_t longs) {
        return xcb_get_property(c, 0, root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
    };
    // Counted in 32-bit units, one for each window, so up to 65536 windows are read from a list.
    constexpr std::uint32_t manyClients = 1 << 16;
    const auto clients = ask(atoms_.netClientList, manyClients);
    const auto stacking = ask(atoms_.netClientListStacking, manyClients);
    const auto active = ask(atoms_.netActiveWindow, 1);
    const auto desktop = ask(atoms_.netCurrentDesktop, 1);
    auto clientsReply = propertyReply(c, clients);
    auto stackingReply = propertyReply(c, stacking);
    auto activeReply = propertyReply(c, active);
    auto desktopReply = propertyReply(c, desktop);
    // Checked after all four replies are taken, so that none stays behind in the connection.
    if (!clientsReply) return std::nullopt;
    X11RootState state;
    for (auto window : cardinals(clientsReply)) state.clients.push_back(window);
    for (auto window : cardinals(stackingReply)) state.stacking.push_back(window);
    state.activeWindow = firstCardinal(activeReply).value_or(XCB_WINDOW_NONE);
    state.currentDesktop = firstCardinal(desktopReply).value_or(0);
    return state;
}

// The result has one entry for each window, in the same order, so callers can match them by index.
// All requests are sent before the first is checked.
std::vector<bool> X11ClientReader::selectEvents(const std::vector<xcb_window_t>& windows) {
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_connection_t* c = connection_->raw();
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows) {
        // The checked form ties an error to its cookie, so a window that is already gone shows up
        // below and not as an error event.
        cookies.push_back(xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask));
    }
    std::vector<bool> selected;
    selected.reserve(windows.size());
    for (const auto& cookie : cookies) {
        // The first check makes XCB wait for the server. The later ones can mostly be answered
        // from what has arrived by then.
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        selected.push_back(error == nullptr);
        std::free(error);
    }
    return selected;
}

// The requests of one client's read, all sent before the first reply is awaited.
struct X11ClientReader::ClientRequests {
    // These values index both the cookies and the replies, and the table in ask lists the
    // properties in the same order. A new entry needs its row there at the same position, before
    // propertyCount.
    enum Property : std::size_t {
        netWmName, wmName, wmClass, pid, machine, leader, hints, transient, types, states, desktop, normalHints,
        extents, propertyCount
    };
    std::array<xcb_get_property_cookie_t, propertyCount> properties;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_query_tree_cookie_t tree;
};

// Sends the requests for one window and waits for nothing. Each cookie must later be handed to
// collect, which takes its reply.
X11ClientReader::ClientRequests X11ClientReader::ask(xcb_window_t window) const {
    xcb_connection_t* c = connection_->raw();
    // XCB counts the length of a property in 32-bit units: 1024 bytes are 256 of them.
    constexpr std::uint32_t titleLongs = maximumTitleBytes / 4;
    // In the order of the properties above: each with the number of 32-bit units read of it.
    const std::pair<xcb_atom_t, std::uint32_t> properties[ClientRequests::propertyCount] = {
        {atoms_.netWmName, titleLongs},   {XCB_ATOM_WM_NAME, titleLongs},  {XCB_ATOM_WM_CLASS, 256},
        {atoms_.netWmPid, 1},             {XCB_ATOM_WM_CLIENT_MACHINE, 64}, {atoms_.wmClientLeader, 1},
        {XCB_ATOM_WM_HINTS, 9},           {XCB_ATOM_WM_TRANSIENT_FOR, 1},  {atoms_.netWmWindowType, 32},
        {atoms_.netWmState, 32},          {atoms_.netWmDesktop, 1},        {XCB_ATOM_WM_NORMAL_HINTS, 18},
        {atoms_.netFrameExtents, 4},
    };
    ClientRequests requests;
    for (std::size_t index = 0; index < ClientRequests::propertyCount; ++index) {
        const auto [name, longs] = properties[index];
        requests.properties[index] = xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
    }
    requests.geometry = xcb_get_geometry(c, window);
    // The geometry reply gives a position relative to the parent, which is the frame once the
    // window is framed. Translating the client's own corner 0,0 gives the position in root
    // coordinates.
    requests.position = xcb_translate_coordinates(c, window, connection_->root(), 0, 0);
    requests.attributes = xcb_get_window_attributes(c, window);
    requests.tree = xcb_query_tree(c, window);
    return requests;
}

// Builds the client from its replies. The four structure replies decide whether it still exists; a
// property that is missing just leaves its field empty or at its default. On failure the parent is
// left as the caller set it. On success the frame is provisional and processIdentifier still
// unset: findFrames completes both.
std::optional<X11Client> X11ClientReader::collect(xcb_window_t window, const ClientRequests& requests,
                                                  xcb_window_t& parent) const {
    xcb_connection_t* c = connection_->raw();
    // Every reply is taken, also when the window turns out gone, so that none is left behind.
    using P = ClientRequests;
    std::array<PropertyReply, P::propertyCount> properties;
    for (std::size_t index = 0; index < P::propertyCount; ++index) {
        properties[index] = propertyReply(c, requests.properties[index]);
    }
    auto geometryReply = reply<xcb_get_geometry_reply_t>(c, requests.geometry, xcb_get_geometry_reply);
    auto positionReply =
        reply<xcb_translate_coordinates_reply_t>(c, requests.position, xcb_translate_coordinates_reply);
    auto attributesReply =
        reply<xcb_get_window_attributes_reply_t>(c, requests.attributes, xcb_get_window_attributes_reply);
    auto treeReply = reply<xcb_query_tree_reply_t>(c, requests.tree, xcb_query_tree_reply);
    // The window went away between two requests: it is gone, whatever else was answered.
    if (!geometryReply || !positionReply || !attributesReply || !treeReply) return std::nullopt;
    X11Client client;
    client.window = window;
    const PropertyReply& netWmName = properties[P::netWmName];
    const PropertyReply& wmName = properties[P::wmName];
    // _NET_WM_NAME wins as soon as it exists, even when it is empty. WM_NAME is UTF-8 only if its
    // type says so and is read as Latin-1 otherwise.
    client.title = netWmName && netWmName->type != XCB_ATOM_NONE
                       ? title(netWmName, true)
                       : title(wmName, wmName && wmName->type == atoms_.utf8String);
    std::tie(client.instanceName, client.className) = classNames(properties[P::wmClass]);
    std::optional<std::string> clientMachine;
    // The name ends at the first NUL, if there is one. It is passed on with the pid because a pid
    // means something only on the machine it comes from.
    if (auto name = bytes(properties[P::machine])) clientMachine = name->substr(0, name->find('\0'));
    client.verifiedProcessIdentifier =
        X11ApplicationIdentity::verifiedProcess(firstCardinal(properties[P::pid]), clientMachine);
    client.clientLeader = firstCardinal(properties[P::leader]).value_or(XCB_WINDOW_NONE);
    // The window group from WM_HINTS stands in for the leader when the client names none. It is
    // the last of nine values, so a shorter property is ignored, and its flag must be set.
    if (const auto wmHints = cardinals(properties[P::hints]);
        client.clientLeader == XCB_WINDOW_NONE && wmHints.size() >= 9) {
        constexpr std::uint32_t windowGroupHint = 1 << 6;
        if (wmHints[0] & windowGroupHint) client.clientLeader = wmHints[8];
    }
    client.transientFor = firstCardinal(properties[P::transient]).value_or(XCB_WINDOW_NONE);
    // The type for a client that lists none: a transient window counts as a dialog. A list in
    // _NET_WM_WINDOW_TYPE overrides this below.
    client.type = client.transientFor != XCB_WINDOW_NONE ? X11WindowType::dialog : X11WindowType::normal;
    const std::pair<xcb_atom_t, X11WindowType> knownTypes[] = {
        {atoms_.netWmWindowTypeNormal, X11WindowType::normal},   {atoms_.netWmWindowTypeDialog, X11WindowType::dialog},
        {atoms_.netWmWindowTypeUtility, X11WindowType::utility}, {atoms_.netWmWindowTypeToolbar, X11WindowType::toolbar},
        {atoms_.netWmWindowTypeMenu, X11WindowType::menu},       {atoms_.netWmWindowTypeSplash, X11WindowType::splash},
        {atoms_.netWmWindowTypeDock, X11WindowType::dock},       {atoms_.netWmWindowTypeDesktop, X11WindowType::desktop},
    };
    // The first type the client lists that we know wins, as EWMH orders them by preference.
    const auto typeList = cardinals(properties[P::types]);
    // A client that lists types, none of them known, ends up as other and not as the default
    // above. A list of an unknown type followed by dialog gives dialog.
    if (!typeList.empty()) client.type = X11WindowType::other;
    for (auto type : typeList) {
        auto known = std::find_if(std::begin(knownTypes), std::end(knownTypes),
                                  [type](const auto& entry) { return entry.first == type; });
        if (known != std::end(knownTypes)) {
            client.type = known->second;
            break;
        }
    }
    for (auto state : cardinals(properties[P::states])) {
        // The states come in any order and several may hold at once, so each flag is gathered over
        // the whole list.
        client.isHidden |= state == atoms_.netWmStateHidden;
        client.isFullScreen |= state == atoms_.netWmStateFullscreen;
        client.isAbove |= state == atoms_.netWmStateAbove;
        client.isBelow |= state == atoms_.netWmStateBelow;
    }
    client.desktop = firstCardinal(properties[P::desktop]);
    client.sizeHints = sizeHints(properties[P::normalHints]);
    // The values come as left, right, top, bottom, which is also the order of the members. A
    // shorter property leaves all four at 0, so frameRect equals clientRect.
    if (const auto values = cardinals(properties[P::extents]); values.size() == 4) {
        client.extents = {values[0], values[1], values[2], values[3]};
    }
    client.clientRect = Rect(positionReply->dst_x, positionReply->dst_y, geometryReply->width, geometryReply->height);
    client.isViewable = attributesReply->map_state == XCB_MAP_STATE_VIEWABLE;

    // Holds for a client that sits directly below the root. Others get their frame in findFrames,
    // which starts from the parent handed back here.
    client.frame = window;
    parent = treeReply->parent;
    return client;
}

// Entries are added for gone windows too, so the result lines up with the windows by index. 150
// windows are read in batches of 64, 64 and 22.
std::vector<std::optional<X11Client>> X11ClientReader::readClients(const std::vector<xcb_window_t>& windows) {
    std::vector<std::optional<X11Client>> clients;
    clients.reserve(windows.size());
    // A few windows at a time, so that the replies waiting to be taken stay few too.
    constexpr std::size_t windowsPerBatch = 64;
    for (std::size_t first = 0; first < windows.size(); first += windowsPerBatch) {
        const std::size_t last = std::min(windows.size(), first + windowsPerBatch);
        std::vector<ClientRequests> requests;
        requests.reserve(last - first);
        for (std::size_t index = first; index < last; ++index) requests.push_back(ask(windows[index]));
        // A client that could not be read keeps no parent, which makes findFrames pass over it.
        std::vector<xcb_window_t> parents(last - first, XCB_WINDOW_NONE);
        for (std::size_t index = first; index < last; ++index) {
            clients.push_back(collect(windows[index], requests[index - first], parents[index - first]));
        }
        findFrames(clients, first, parents);
    }
    return clients;
}

// Expects the clients of this batch at the end of the list, with parents[i] belonging to
// clients[first + i]. The parents are used up on the way, as each level replaces them with their
// own parents.
void X11ClientReader::findFrames(std::vector<std::optional<X11Client>>& clients, std::size_t first,
                                 std::vector<xcb_window_t>& parents) {
    xcb_connection_t* c = connection_->raw();
    const xcb_window_t root = connection_->root();
    // Up the tree one level at a time for all clients at once: the frame is the ancestor just
    // below the root.
    for (int depth = 0; depth < deepestFrameNesting; ++depth) {
        std::vector<std::pair<std::size_t, xcb_query_tree_cookie_t>> asked;
        for (std::size_t index = 0; index < parents.size(); ++index) {
            auto& client = clients[first + index];
            // Nothing to climb: the client is gone, its chain has reached the root, or the last
            // query gave no parent.
            if (!client || parents[index] == root || parents[index] == XCB_WINDOW_NONE) continue;
            // With the client in B, B in A and A in the root, the first round sets B, the second
            // sets A, and the third finds the root and stops. The last value set is the frame.
            client->frame = parents[index];
            asked.emplace_back(index, xcb_query_tree(c, parents[index]));
        }
        if (asked.empty()) break;
        for (const auto& [index, cookie] : asked) {
            auto up = reply<xcb_query_tree_reply_t>(c, cookie, xcb_query_tree_reply);
            // If the ancestor went away meanwhile, the climb ends here and the client keeps the
            // last frame found.
            parents[index] = up ? up->parent : xcb_window_t{XCB_WINDOW_NONE};
        }
    }
    // Done for every client that was read, also for those without a frame, as collect leaves the
    // identifier at 0.
    for (std::size_t index = 0; index < parents.size(); ++index) {
        auto& client = clients[first + index];
        if (client) client->processIdentifier = X11ApplicationIdentity::processIdentifier(*client);
    }
}

}  // namespace ovra::x11
