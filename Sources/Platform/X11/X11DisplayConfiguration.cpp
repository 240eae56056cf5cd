/*
 * Answers questions about displays from the RandR monitors and rearranges them by moving CRTCs. A
 * display is identified by its monitor's name atom, and the first monitor listed is the primary
 * one, whose top-left corner is the origin of global coordinates. beginConfiguration returns a
 * change that gathers origins; completing it calls apply, which turns them into root coordinates
 * and passes them to moveCrtcs. The first apply also remembers the positions it found, and
 * restorePermanentConfiguration moves the CRTCs back to them.
 */
#include "Platform/X11/X11DisplayConfiguration.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "Platform/X11/RandrMonitor.hpp"
#include "Platform/X11/X11Connection.hpp"

namespace ovra::x11 {

namespace {

// Mode, rotation and outputs are kept because setting a CRTC's configuration sends all of them
// again, even when only its position changes.
struct Crtc {
    xcb_randr_crtc_t crtc = 0;
    Rect rect;
    xcb_randr_mode_t mode = 0;
    std::uint16_t rotation = 0;
    std::vector<xcb_randr_output_t> outputs;
};

struct Crtcs {
    xcb_timestamp_t configTimestamp = 0;
    // Only those that show something.
    std::vector<Crtc> active;
};

// Sends every CRTC query before waiting for the first reply, so the cost is not one round trip per
// CRTC. The "current" request returns what the server already knows without probing the hardware.
std::optional<Crtcs> readCrtcs(xcb_connection_t* raw, xcb_window_t root) {
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        raw, xcb_randr_get_screen_resources_current(raw, root), nullptr);
    if (!resources) return std::nullopt;
    // Kept for moveCrtcs: the server rejects a CRTC change whose configuration timestamp is out of
    // date.
    Crtcs result{resources->config_timestamp, {}};
    const xcb_randr_crtc_t* ids = xcb_randr_get_screen_resources_current_crtcs(resources);
    std::vector<xcb_randr_get_crtc_info_cookie_t> cookies;
    for (int index = 0; index < xcb_randr_get_screen_resources_current_crtcs_length(resources); ++index)
        cookies.push_back(xcb_randr_get_crtc_info(raw, ids[index], resources->config_timestamp));
    for (std::size_t index = 0; index < cookies.size(); ++index) {
        auto* info = xcb_randr_get_crtc_info_reply(raw, cookies[index], nullptr);
        // A CRTC without a mode or outputs is switched off. A failed query gives a null reply,
        // which is skipped here and which free accepts.
        if (info && info->mode != 0 && info->num_outputs > 0) {
            const auto* outputs = xcb_randr_get_crtc_info_outputs(info);
            result.active.push_back({ids[index], Rect(info->x, info->y, info->width, info->height), info->mode,
                                     info->rotation, {outputs, outputs + info->num_outputs}});
        }
        std::free(info);
    }
    // Not before this point, since ids points into this reply.
    std::free(resources);
    return result;
}

// Links a monitor to its CRTC by an exactly equal rectangle in root coordinates. When several
// CRTCs show the same area, the first in the server's order is taken.
const Crtc* crtcShowing(const RandrMonitor& monitor, const Crtcs& crtcs) {
    for (const auto& crtc : crtcs.active) {
        if (crtc.rect == monitor.rootFrame) return &crtc;
    }
    return nullptr;
}

// The result points into the given vector, so callers must keep that vector alive while they use
// it.
const RandrMonitor* monitorNamed(const std::vector<RandrMonitor>& monitors, std::uint32_t display) {
    for (const auto& monitor : monitors) {
        if (monitor.nameAtom == display) return &monitor;
    }
    return nullptr;
}

// Collects the requested origins without sending anything until complete. It holds a plain
// reference, so the configuration must outlive it.
class X11Change final : public platform::DisplayConfiguration::Change {
public:
    explicit X11Change(X11DisplayConfiguration& configuration) : configuration_(configuration) {}
    void setOrigin(std::uint32_t display, std::int32_t x, std::int32_t y) override {
        // Setting the same display twice keeps the later origin.
        origins_.insert_or_assign(display, Point{double(x), double(y)});
    }
    // Every option lasts until the server ends: X keeps no arrangement of its own.
    std::int32_t complete(platform::DisplayConfigurationOption) override { return configuration_.apply(origins_); }

private:
    X11DisplayConfiguration& configuration_;
    std::map<std::uint32_t, Point> origins_;
};

}  // namespace

X11DisplayConfiguration::X11DisplayConfiguration(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

// No value means the monitors could not be read; a capacity of 0 gives an empty list instead.
std::optional<std::vector<std::uint32_t>> X11DisplayConfiguration::activeDisplays(std::uint32_t capacity) const {
    auto monitors = readRandrMonitors(*connection_);
    if (!monitors) return std::nullopt;
    std::vector<std::uint32_t> displays;
    for (const auto& monitor : *monitors) {
        if (displays.size() >= capacity) break;
        displays.push_back(monitor.nameAtom);
    }
    return displays;
}

bool X11DisplayConfiguration::mirrorsAnotherDisplay(std::uint32_t display) const {
    // Two CRTCs showing the same part of the root show the same picture; the first counts.
    auto monitors = readRandrMonitors(*connection_).value_or(std::vector<RandrMonitor>{});
    // Order decides: if A and B both cover 0,0 at 1920x1080 and A is listed first, asking about B
    // meets A and gives true, while asking about A stops at once with false. An unknown display
    // gives false.
    for (const auto& monitor : monitors) {
        if (monitor.nameAtom == display) return false;
        if (const auto* named = monitorNamed(monitors, display); named && named->rootFrame == monitor.rootFrame) return true;
    }
    return false;
}

std::optional<std::string> X11DisplayConfiguration::displayUUID(std::uint32_t display) const {
    auto monitors = readRandrMonitors(*connection_).value_or(std::vector<RandrMonitor>{});
    if (const auto* monitor = monitorNamed(monitors, display)) return monitor->uuid().uuidString();
    return std::nullopt;
}

Rect X11DisplayConfiguration::bounds(std::uint32_t display) const {
    auto monitors = readRandrMonitors(*connection_).value_or(std::vector<RandrMonitor>{});
    const auto* monitor = monitorNamed(monitors, display);
    if (!monitor) return Rect();
    // The list cannot be empty here, as a monitor was found in it. With the primary at 1920,0 in
    // the root, a monitor at 0,0 gets the global origin -1920,0.
    const Rect primary = monitors.front().rootFrame;
    return monitor->rootFrame.offsetBy(-primary.minX(), -primary.minY());
}

std::unique_ptr<platform::DisplayConfiguration::Change> X11DisplayConfiguration::beginConfiguration() {
    if (connection_->hasError()) return nullptr;
    return std::make_unique<X11Change>(*this);
}

// Every origin is matched to a CRTC before anything moves, so returning from the loop leaves the
// arrangement untouched. Displays that are not among the monitors are ignored.
std::int32_t X11DisplayConfiguration::apply(const std::map<std::uint32_t, Point>& origins) {
    auto monitors = readRandrMonitors(*connection_);
    auto crtcs = readCrtcs(connection_->raw(), connection_->root());
    if (!monitors || monitors->empty() || !crtcs) return failure;
    const Point primary = monitors->front().rootFrame.origin;
    std::map<xcb_randr_crtc_t, Point> positions;
    for (const auto& [display, origin] : origins) {
        const auto* monitor = monitorNamed(*monitors, display);
        if (!monitor) continue;
        const Crtc* crtc = crtcShowing(*monitor, *crtcs);
        if (!crtc) return cannotComplete;
        // The reverse of the shift in bounds: with the primary at 1920,0, a requested -1920,0
        // becomes 0,0 in the root.
        positions[crtc->crtc] = Point{origin.x + primary.x, origin.y + primary.y};
    }
    // Only recorded when empty, so after several changes a restore still goes back to the
    // arrangement before the first one.
    if (permanentPositions_.empty()) {
        for (const auto& crtc : crtcs->active) permanentPositions_[crtc.crtc] = crtc.rect.origin;
    }
    return moveCrtcs(positions);
}

void X11DisplayConfiguration::restorePermanentConfiguration() {
    if (permanentPositions_.empty()) return;
    moveCrtcs(permanentPositions_);
    // Emptied whatever the move returned, so the next apply records a fresh starting point.
    permanentPositions_.clear();
}

// Takes positions in root coordinates; active CRTCs not mentioned keep theirs, and requested ones
// that are no longer active are ignored. Returns 0 only after reading the arrangement back and
// finding each CRTC in place.
std::int32_t X11DisplayConfiguration::moveCrtcs(const std::map<xcb_randr_crtc_t, Point>& requested) {
    xcb_connection_t* raw = connection_->raw();
    const xcb_window_t root = connection_->root();
    auto crtcs = readCrtcs(raw, root);
    if (!crtcs) return failure;
    // The root starts at 0,0: the arrangement is shifted so that its top-left corner stays there.
    std::vector<Crtc> placed = crtcs->active;
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    for (auto& crtc : placed) {
        if (auto found = requested.find(crtc.crtc); found != requested.end()) crtc.rect.origin = found->second;
        minX = std::min(minX, crtc.rect.minX());
        minY = std::min(minY, crtc.rect.minY());
    }
    double width = 0, height = 0;
    for (auto& crtc : placed) {
        // If a 1920-wide CRTC is at 0 and a 1280-wide one is asked to go to -1280, minX is -1280:
        // they land at 1280 and 0, and the width becomes 3200.
        crtc.rect = crtc.rect.offsetBy(-minX, -minY);
        width = std::max(width, crtc.rect.maxX());
        height = std::max(height, crtc.rect.maxY());
    }
    auto* range = xcb_randr_get_screen_size_range_reply(raw, xcb_randr_get_screen_size_range(raw, root), nullptr);
    const bool fits = range && width <= range->max_width && height <= range->max_height;
    std::free(range);
    // The last exit before anything is changed. A missing size range counts as not fitting.
    if (placed.empty() || !fits) return failure;

    const xcb_screen_t& screen = connection_->screen();
    auto setSize = [&](double w, double h) {
        // Scales the physical size with the pixels so the density stays as it was at connection
        // time: on a screen of 1920 pixels and 508 mm, a width of 3200 gives 846 mm.
        const auto millimetres = [](double pixels, double screenPixels, double screenMillimetres) {
            return static_cast<std::uint32_t>(screenPixels > 0 ? pixels * screenMillimetres / screenPixels : 0);
        };
        xcb_randr_set_screen_size(raw, root, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                                  millimetres(w, screen.width_in_pixels, screen.width_in_millimeters),
                                  millimetres(h, screen.height_in_pixels, screen.height_in_millimeters));
    };
    // Asked afresh because the screen data from connection setup does not follow later size
    // changes.
    auto* geometry = xcb_get_geometry_reply(raw, xcb_get_geometry(raw, root), nullptr);
    const double currentWidth = geometry ? geometry->width : 0, currentHeight = geometry ? geometry->height : 0;
    std::free(geometry);

    // Held so that no client sees a half-moved arrangement.
    xcb_grab_server(raw);
    // CRTCs must lie inside the screen both before and after the move, so it first grows to cover
    // both arrangements and is trimmed at the end. Going from 1920x2160 to 3840x1080 passes
    // through 3840x2160.
    if (width > currentWidth || height > currentHeight) setSize(std::max(width, currentWidth), std::max(height, currentHeight));
    bool refused = false;
    for (std::size_t index = 0; index < placed.size() && !refused; ++index) {
        const Crtc& crtc = placed[index];
        // placed is a copy in the same order, so an index means the same CRTC in both lists. Those
        // that stay put are not reconfigured.
        if (crtc.rect.origin == crtcs->active[index].rect.origin) continue;
        auto* reply = xcb_randr_set_crtc_config_reply(
            raw,
            xcb_randr_set_crtc_config(raw, crtc.crtc, XCB_CURRENT_TIME, crtcs->configTimestamp,
                                      static_cast<std::int16_t>(crtc.rect.minX()), static_cast<std::int16_t>(crtc.rect.minY()),
                                      crtc.mode, crtc.rotation, static_cast<std::uint32_t>(crtc.outputs.size()),
                                      crtc.outputs.data()),
            nullptr);
        refused = !reply || reply->status != XCB_RANDR_SET_CONFIG_SUCCESS;
        std::free(reply);
    }
    // Skipped after a refusal, because some CRTCs may still be at old positions that the smaller
    // size would cut off.
    if (!refused && (width != currentWidth || height != currentHeight)) setSize(width, height);
    xcb_ungrab_server(raw);
    // The ungrab may still sit in XCB's buffer, and other clients stay blocked until the server
    // receives it. That is why the refusal is only returned afterwards.
    connection_->flush();
    if (refused) return failure;

    // Some servers (Xvfb) accept the request and leave the CRTC where it was.
    auto after = readCrtcs(raw, root);
    if (!after) return failure;
    for (const auto& crtc : placed) {
        const auto same = std::find_if(after->active.begin(), after->active.end(), [&](const Crtc& moved) {
            return moved.crtc == crtc.crtc && moved.rect.origin == crtc.rect.origin;
        });
        // Tells a move that was accepted without taking effect apart from one the server refused,
        // which returns failure.
        if (same == after->active.end()) return cannotComplete;
    }
    return 0;
}

}  // namespace ovra::x11
