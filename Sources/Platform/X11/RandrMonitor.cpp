/*
 * Asks the X server for its RandR monitors, fills in each one's name and EDID, and derives a
 * repeatable identifier from them. Reading first checks the server's version, then sends the name
 * and EDID requests for all monitors before it waits for any of those replies, and finally moves
 * the primary monitor to the front. The identifier is computed from the fields as they stand, so
 * it is meaningful only once they are filled.
 */
#include "Platform/X11/RandrMonitor.hpp"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

namespace {

// xcb allocates replies with malloc, so they have to be released with free, not delete.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// FNV-1a: the identifier needs to be stable and spread, not secret.
std::uint64_t fnv1a(const std::string& bytes, std::uint64_t basis) {
    std::uint64_t hash = basis;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

bool serverHasMonitors(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!extension || !extension->present) return false;
    auto version = owned(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5), nullptr));
    return version && (version->major_version > 1 || version->minor_version >= 5);
}

// Waits for the reply. An output without the property answers with format 0, so it gives an empty
// vector just like a failed request.
std::vector<std::uint8_t> edidOf(xcb_connection_t* connection, xcb_randr_get_output_property_cookie_t cookie) {
    auto reply = owned(xcb_randr_get_output_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8) return {};
    const auto* data = xcb_randr_get_output_property_data(reply.get());
    return {data, data + xcb_randr_get_output_property_data_length(reply.get())};
}

}  // namespace

// With an EDID the position plays no part, so moving the monitor keeps its identifier, while
// another name changes it. Any change to how the key is built changes the identifiers of all
// monitors.
UUID RandrMonitor::uuid() const {
    std::string key = name;
    // The zero byte separates the name from what follows, so a longer name cannot produce the same
    // key as a shorter one with more data.
    key.push_back('\0');
    if (!edid.empty()) {
        key.append(edid.begin(), edid.end());
    } else {
        key += std::to_string(rootFrame.minX()) + "," + std::to_string(rootFrame.minY()) + "," +
               std::to_string(rootFrame.width()) + "x" + std::to_string(rootFrame.height());
    }
    // The same key hashed from two different starting values supplies the two halves of the
    // sixteen bytes.
    const std::uint64_t high = fnv1a(key, 0xCBF29CE484222325ULL);
    const std::uint64_t low = fnv1a(key, 0x84222325CBF29CE4ULL);
    UUID uuid;
    for (int index = 0; index < 8; ++index) {
        // The highest byte goes first: index 0 shifts by 56, index 7 by 0. This keeps the bytes
        // the same on every machine.
        uuid.bytes[index] = static_cast<std::uint8_t>(high >> (56 - 8 * index));
        uuid.bytes[8 + index] = static_cast<std::uint8_t>(low >> (56 - 8 * index));
    }
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x80);  // version 8: made by us
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

// None means the monitors could not be asked for; an empty vector means the server answered and
// listed none.
std::optional<std::vector<RandrMonitor>> readRandrMonitors(X11Connection& connection) {
    xcb_connection_t* raw = connection.raw();
    if (!serverHasMonitors(raw)) return std::nullopt;
    // The last argument asks for active monitors only.
    auto reply = owned(xcb_randr_get_monitors_reply(raw, xcb_randr_get_monitors(raw, connection.root(), 1), nullptr));
    if (!reply) return std::nullopt;

    const xcb_atom_t edidAtom = connection.atom("EDID");
    // A monitor still being filled, together with the requests whose replies it waits for.
    struct Pending {
        RandrMonitor monitor;
        xcb_get_atom_name_cookie_t name{};
        std::vector<xcb_randr_get_output_property_cookie_t> edids;
    };
    std::vector<Pending> pending;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& info = *it.data;
        Pending entry;
        entry.monitor.nameAtom = info.name;
        entry.monitor.rootFrame = Rect(info.x, info.y, info.width, info.height);
        entry.monitor.primary = info.primary != 0;
        entry.name = xcb_get_atom_name(raw, info.name);
        const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(it.data);
        for (int index = 0; index < xcb_randr_monitor_info_outputs_length(it.data); ++index) {
            // The length counts 32-bit units, so 128 allows up to 512 bytes of EDID.
            entry.edids.push_back(xcb_randr_get_output_property(raw, outputs[index], edidAtom, XCB_GET_PROPERTY_TYPE_ANY,
                                                                0, 128, 0, 0));
        }
        pending.push_back(std::move(entry));
    }

    std::vector<RandrMonitor> monitors;
    for (auto& entry : pending) {
        // If the reply fails, the name stays empty and the monitor is still reported.
        if (auto name = owned(xcb_get_atom_name_reply(raw, entry.name, nullptr))) {
            entry.monitor.name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        }
        // The loop goes on after an EDID is found so that each reply is collected and freed; the
        // first one that is not empty is kept.
        for (auto cookie : entry.edids) {
            auto edid = edidOf(raw, cookie);
            if (entry.monitor.edid.empty()) entry.monitor.edid = std::move(edid);
        }
        monitors.push_back(std::move(entry.monitor));
    }
    std::stable_partition(monitors.begin(), monitors.end(), [](const RandrMonitor& monitor) { return monitor.primary; });
    return monitors;
}

}  // namespace ovra::x11
