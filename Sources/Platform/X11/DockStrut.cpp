/*
 * Reads windows and their strut properties from the X server, turns each strut into rectangles at
 * the root window's edges and cuts a monitor's rectangle by them. A window list such as
 * readClientList returns goes into readDockStruts, and the resulting struts go with one monitor's
 * rectangle into visibleRootFrame. The older four-value form is widened to twelve values as it is
 * read, so the later steps deal with a single layout. All rectangles are in root coordinates with
 * y growing downwards.
 */
#include "Platform/X11/DockStrut.hpp"

#include <algorithm>
#include <cstdlib>

#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

namespace {

// Positions in DockStrut::values, in the order the property lists them. partial copies the
// property unchanged, so reordering these names would mix up edges and spans.
enum Index { left, right, top, bottom, leftStartY, leftEndY, rightStartY, rightEndY, topStartX, topEndX,
             bottomStartX, bottomEndX };

// A span's ends are both inside it.
double spanLength(std::uint32_t start, std::uint32_t end) { return end < start ? 0.0 : double(end) - start + 1; }

// A missing property, a failed request or an unexpected type gives an empty vector, which partial
// and legacy both refuse by its count. The length is in bytes, so 48 bytes make 12 values. The
// reply still belongs to the caller.
std::vector<std::uint32_t> cardinals(xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {data, data + xcb_get_property_value_length(reply) / 4};
}

}  // namespace

// Sends one request and waits for its answer. A failure gives an empty list, the same as a root
// window without clients.
std::vector<xcb_window_t> readClientList(X11Connection& connection) {
    auto cookie = xcb_get_property(connection.raw(), 0, connection.root(), connection.atom("_NET_CLIENT_LIST"),
                                   XCB_ATOM_WINDOW, 0, 65536);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection.raw(), cookie, nullptr);
    std::vector<xcb_window_t> windows;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        windows.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    // The windows were copied out above, and free accepts null, so this also serves the failed
    // request.
    std::free(reply);
    return windows;
}

std::optional<DockStrut> DockStrut::partial(const std::vector<std::uint32_t>& values) {
    if (values.size() != 12) return std::nullopt;
    DockStrut strut;
    // The count check above is what keeps this copy inside the fixed array.
    std::copy(values.begin(), values.end(), strut.values.begin());
    return strut;
}

// Span ends are inclusive, so a whole edge ends at size minus one: a 1920 × 1080 root gives lastX
// 1919 and lastY 1079, and spanLength turns 0 to 1919 back into 1920. The lower bound of 0 keeps
// an empty root from converting a negative number to unsigned.
std::optional<DockStrut> DockStrut::legacy(const std::vector<std::uint32_t>& values, Size rootSize) {
    if (values.size() != 4) return std::nullopt;
    const auto lastY = static_cast<std::uint32_t>(std::max(0.0, rootSize.height - 1));
    const auto lastX = static_cast<std::uint32_t>(std::max(0.0, rootSize.width - 1));
    return partial({values[0], values[1], values[2], values[3], 0, lastY, 0, lastY, 0, lastX, 0, lastX});
}

// Right and bottom widths are measured back from the root's far edge. A bottom width of 40 with
// span 0 to 1919 on a 1920 × 1080 root becomes x 0, y 1040, 1920 wide and 40 high.
std::vector<DockStrut::Reservation> DockStrut::reservations(Size rootSize) const {
    using Edge = Reservation::Edge;
    const auto& v = values;
    std::vector<Reservation> result;
    if (v[left] > 0) result.push_back({Edge::left, Rect(0, v[leftStartY], v[left], spanLength(v[leftStartY], v[leftEndY]))});
    if (v[right] > 0)
        result.push_back({Edge::right, Rect(rootSize.width - v[right], v[rightStartY], v[right],
                                            spanLength(v[rightStartY], v[rightEndY]))});
    if (v[top] > 0) result.push_back({Edge::top, Rect(v[topStartX], 0, spanLength(v[topStartX], v[topEndX]), v[top])});
    if (v[bottom] > 0)
        result.push_back({Edge::bottom, Rect(v[bottomStartX], rootSize.height - v[bottom],
                                             spanLength(v[bottomStartX], v[bottomEndX]), v[bottom])});
    return result;
}

// Windows without a usable strut add nothing, so positions in the result do not correspond to
// positions in `windows`.
std::vector<DockStrut> readDockStruts(X11Connection& connection, const std::vector<xcb_window_t>& windows) {
    const xcb_atom_t partialAtom = connection.atom("_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t legacyAtom = connection.atom("_NET_WM_STRUT");
    // Every request first, then the replies: one wait for all windows, not one per window.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (xcb_window_t window : windows) {
        cookies.emplace_back(xcb_get_property(connection.raw(), 0, window, partialAtom, XCB_ATOM_CARDINAL, 0, 12),
                             xcb_get_property(connection.raw(), 0, window, legacyAtom, XCB_ATOM_CARDINAL, 0, 4));
    }
    const Size rootSize{double(connection.screen().width_in_pixels), double(connection.screen().height_in_pixels)};
    std::vector<DockStrut> struts;
    for (auto [partialCookie, legacyCookie] : cookies) {
        // Both replies are collected even when the partial one suffices, since xcb would otherwise
        // keep the unread one queued.
        xcb_get_property_reply_t* partialReply = xcb_get_property_reply(connection.raw(), partialCookie, nullptr);
        xcb_get_property_reply_t* legacyReply = xcb_get_property_reply(connection.raw(), legacyCookie, nullptr);
        // A window that sets both means the same with the partial one, which is more precise.
        auto strut = DockStrut::partial(cardinals(partialReply));
        if (!strut) strut = DockStrut::legacy(cardinals(legacyReply), rootSize);
        if (strut) struts.push_back(*strut);
        std::free(partialReply);
        std::free(legacyReply);
    }
    return struts;
}

// Each strut can only move an edge inwards. Docks on the same edge do not add up, the deepest one
// counts: on a 1080 high monitor at the origin, top struts of 20 and 30 and a bottom strut of 40
// leave y 30 to 1040.
Rect visibleRootFrame(const Rect& monitor, const std::vector<DockStrut>& struts, Size rootSize) {
    using Edge = DockStrut::Reservation::Edge;
    double minX = monitor.minX(), maxX = monitor.maxX(), minY = monitor.minY(), maxY = monitor.maxY();
    for (const auto& strut : struts) {
        for (const auto& [edge, area] : strut.reservations(rootSize)) {
            // Widths count from the root's edge, not the monitor's. A left strut of 60 must not
            // cut a second monitor that starts at x 1920.
            if (!area.intersects(monitor)) continue;
            switch (edge) {
            case Edge::left: minX = std::max(minX, area.maxX()); break;
            case Edge::right: maxX = std::min(maxX, area.minX()); break;
            case Edge::top: minY = std::max(minY, area.maxY()); break;
            case Edge::bottom: maxY = std::min(maxY, area.minY()); break;
            }
        }
    }
    // Struts that cover the whole monitor leave an empty frame at its far edge, still inside it.
    minX = std::min(minX, maxX);
    minY = std::min(minY, maxY);
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace ovra::x11
