/*
 * Runs an Xvfb server on a display of its own, decodes its frame buffer file into a QImage, and
 * finds windows and presses keys through xdotool processes. The constructor starts the server and
 * learns the display number, which each later xdotool call passes on as DISPLAY. Errors are not
 * thrown but left in `failure_`, which picture() and each xdotool call clear first, so a start
 * failure must be read before those calls.
 */
#include "DesktopWindowScreen/VirtualScreen.hpp"

#include <signal.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace ovra::test {

namespace {

// Also limits how long the destructor waits for the server to end.
constexpr double serverStartSeconds = 20;
constexpr double clientSeconds = 20;

// The header of an XWD file: 25 big-endian 32-bit fields, then the window's name.
enum HeaderField {
    // The values are positions in the header, so the order must stay: `redMask` is 14 and is read
    // from byte 56.
    headerSize,
    fileVersion,
    pixmapFormat,
    pixmapDepth,
    pixmapWidth,
    pixmapHeight,
    xOffset,
    byteOrder,
    bitmapUnit,
    bitmapBitOrder,
    bitmapPad,
    bitsPerPixel,
    bytesPerLine,
    visualClass,
    redMask,
    greenMask,
    blueMask,
    bitsPerRgb,
    colormapEntries,
    colorCount,
    // Fields 20 to 24 have no name here but still count towards the 100 bytes.
    headerFieldCount = 25,
};
constexpr std::uint32_t zPixmap = 2;
constexpr std::uint32_t lsbFirst = 0;
constexpr std::size_t colorEntrySize = 12;

std::uint32_t readBigEndian(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    // Without the cast, a byte such as 0xFF could be sign-extended and overwrite the higher bits.
    // Callers make sure that four bytes exist at `offset`.
    for (std::size_t index = 0; index < 4; ++index) value = value << 8 | static_cast<unsigned char>(bytes[offset + index]);
    return value;
}

std::uint32_t readPixel(const std::string& bytes, std::size_t offset, bool littleEndian) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        // Takes the most significant byte first in either order: 33 22 11 00 in little-endian
        // gives 0x00112233.
        const auto byte = static_cast<unsigned char>(bytes[offset + (littleEndian ? 3 - index : index)]);
        value = value << 8 | byte;
    }
    return value;
}

// The 8-bit channel under an 8-bit mask.
int channel(std::uint32_t pixel, std::uint32_t mask) { return static_cast<int>((pixel & mask) >> std::countr_zero(mask)); }

}  // namespace

// Checks the whole layout before reading a pixel, so a short or unsupported file gives a null
// image.
QImage pictureFromWindowDump(const std::string& bytes) {
    if (bytes.size() < headerFieldCount * 4) return {};
    std::uint32_t header[headerFieldCount];
    for (int field = 0; field < headerFieldCount; ++field) header[field] = readBigEndian(bytes, field * 4u);
    const std::uint32_t masks[] = {header[redMask], header[greenMask], header[blueMask]};
    for (const auto mask : masks) {
        // Accepts eight adjacent bits only: 0x00FF0000 shifts down to 0xFF, while 0x0F0F0000 gives
        // 0x0F0F and is refused. The bit count comes first because a zero mask would mean a shift
        // by 32, which is undefined.
        if (std::popcount(mask) != 8 || mask >> std::countr_zero(mask) != 0xFF) return {};
    }
    // 64 bits keep the size products below from wrapping.
    const std::uint64_t width = header[pixmapWidth];
    const std::uint64_t height = header[pixmapHeight];
    const std::uint64_t lineLength = header[bytesPerLine];
    // Pixels follow the header, whose size includes the name, and the colour table: 160 bytes and
    // 256 colours put them at 3232.
    const std::uint64_t pixels = std::uint64_t{header[headerSize]} + header[colorCount] * colorEntrySize;
    // The last condition keeps every later pixel read within `bytes`.
    if (header[fileVersion] != 7 || header[pixmapFormat] != zPixmap || header[bitsPerPixel] != 32 || width == 0 ||
        height == 0 || width > 16384 || height > 16384 || lineLength < width * 4 ||
        bytes.size() < pixels + lineLength * height) {
        return {};
    }
    const bool littleEndian = header[byteOrder] == lsbFirst;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (std::uint64_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::uint64_t x = 0; x < width; ++x) {
            // Rows are `lineLength` apart, which may exceed `width * 4`; the padding is skipped.
            const auto pixel = readPixel(bytes, pixels + y * lineLength + x * 4, littleEndian);
            // With mask 0x00FF0000, pixel 0x00112233 gives red 0x11.
            line[x] = qRgb(channel(pixel, masks[0]), channel(pixel, masks[1]), channel(pixel, masks[2]));
        }
    }
    return image;
}

VirtualScreen::VirtualScreen() {
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server takes the first free display number and tells it on standard
    // output, so no number is guessed and two runs at once never meet.
    server_ = ToolProcess::program("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-fbdir",
                                            frameBuffer_.path().string(), "-nolisten", "tcp"});
    // On either early return `display_` stays empty, which is how isRunning() tells.
    if (!server_->started()) {
        failure_ = "Xvfb could not be started; scripts/install-dependencies installs it (Debian's xvfb)";
        return;
    }
    const auto number = server_->readLine(serverStartSeconds);
    // An empty line needs its own test, since the search for a non-digit finds nothing in it.
    if (!number || number->empty() || number->find_first_not_of("0123456789") != std::string::npos) {
        failure_ = "Xvfb did not tell its display number: " + server_->errors;
        return;
    }
    display_ = ":" + *number;
}

VirtualScreen::~VirtualScreen() {
    if (!server_ || !server_->started()) return;
    ::kill(server_->pid(), SIGTERM);
    // Waiting here keeps the frame buffer's directory until the server has ended or the wait runs
    // out, as members are destroyed after this body.
    server_->finish(serverStartSeconds);
}

QImage VirtualScreen::picture() {
    failure_.clear();
    std::ifstream file(frameBuffer_.path() / "Xvfb_screen0", std::ios::binary);
    std::stringstream bytes;
    // If the file cannot be opened, `bytes` stays empty and the decoder returns null.
    bytes << file.rdbuf();
    QImage image = pictureFromWindowDump(bytes.str());
    if (image.isNull()) failure_ = "the frame buffer of Xvfb could not be read";
    return image;
}

std::optional<std::string> VirtualScreen::xdotool(std::vector<std::string> arguments) {
    failure_.clear();
    // Taken before `arguments` is moved away; the list must not be empty.
    const std::string command = "xdotool " + arguments.front();
    auto client = ToolProcess::program("xdotool", std::move(arguments), {{"DISPLAY", display_}});
    if (!client->started()) {
        failure_ = "xdotool could not be started; scripts/install-dependencies installs it";
        return std::nullopt;
    }
    const auto status = client->finish(clientSeconds);
    // A missing status also differs from 0, so it counts as failure.
    if (status != 0) {
        failure_ = command + " failed: " + client->errors;
        return std::nullopt;
    }
    return client->output;
}

std::optional<VirtualScreen::Window> VirtualScreen::visibleWindow(const std::string& title) {
    // A regular expression to xdotool; the titles looked for have no special characters.
    const auto found = xdotool({"search", "--onlyvisible", "--name", title});
    if (!found) return std::nullopt;
    std::istringstream identifiers(*found);
    Window window;
    // xdotool prints one identifier a line; with several matches the first is taken.
    if (!(identifiers >> window.id)) return std::nullopt;
    const auto geometry = xdotool({"getwindowgeometry", "--shell", window.id});
    if (!geometry) return std::nullopt;
    std::istringstream lines(*geometry);
    int fields = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        // Lines look like `WIDTH=1440`. Names other than these four are skipped.
        int* target = name == "X" ? &window.x : name == "Y" ? &window.y : name == "WIDTH" ? &window.width
                    : name == "HEIGHT" ? &window.height : nullptr;
        if (!target) continue;
        try {
            *target = std::stoi(line.substr(equals + 1));
            ++fields;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // Fewer than four values would leave some at their default of 0.
    if (fields != 4 || window.width <= 0 || window.height <= 0) return std::nullopt;
    return window;
}

// The keys are sent only if focusing succeeded; `--sync` waits for the focus to arrive first.
bool VirtualScreen::pressKeys(const Window& window, const std::string& keys) {
    // Without a window manager nobody else hands out the focus; the keys then go through the
    // XTEST extension, as from a keyboard, not as events sent to one window.
    return xdotool({"windowfocus", "--sync", window.id}) && xdotool({"key", keys});
}

}  // namespace ovra::test
