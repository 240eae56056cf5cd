// A small X client for the tests of the X11 desktop: one window (and, if asked, a dialog of
// it) with the title, hints, type and misbehaviour given on the command line, painted in one
// colour. It prints "window 0x..." for each window it made and then "ready", and serves
// events until it is ended by a signal.
//
//   --title TEXT            _NET_WM_NAME and WM_NAME (default "Test client")
//   --title-bytes N         a title of N bytes instead (a hostile 1 MB title: 1048576)
//   --invalid-utf8          the title carries bytes that are not UTF-8
//   --class NAME            WM_CLASS instance and class (default "OvraTestClient")
//   --size WxH              initial size (default 400x300)
//   --position X,Y          initial position, which may be negative or huge (asks the
//                           window manager to keep it: USPosition)
//   --min-size WxH          WM_NORMAL_HINTS minimum size
//   --increments WxH        WM_NORMAL_HINTS resize increments (with the minimum as base)
//   --type normal|dialog|utility|dock   _NET_WM_WINDOW_TYPE
//   --transient-for ID      WM_TRANSIENT_FOR
//   --dialog TITLE          a second window, a dialog transient for the first
//   --pid N | --no-pid      _NET_WM_PID (default: the client's own pid)
//   --pid-of-other-user     _NET_WM_PID of a live process of another user
//   --client-leader         WM_CLIENT_LEADER pointing at the first window
//   --moves-back            moves itself back whenever it is moved
//   --colour RRGGBB         the colour it paints itself (default 3366cc)

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Arguments {
    std::string title = "Test client";
    std::optional<std::size_t> titleBytes;
    bool invalidUtf8 = false;
    std::string className = "OvraTestClient";
    int width = 400, height = 300;
    std::optional<std::pair<int, int>> position;
    std::optional<std::pair<int, int>> minimumSize;
    std::optional<std::pair<int, int>> increments;
    std::string type = "normal";
    xcb_window_t transientFor = XCB_WINDOW_NONE;
    std::optional<std::string> dialogTitle;
    std::optional<std::uint32_t> pid = static_cast<std::uint32_t>(getpid());
    bool pidOfOtherUser = false;
    bool clientLeader = false;
    bool movesBack = false;
    std::uint32_t colour = 0x3366cc;
};

[[noreturn]] void usage(const std::string& problem) {
    std::fprintf(stderr, "X11TestClient: %s\n", problem.c_str());
    std::exit(64);
}

std::pair<int, int> pair(const std::string& text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string::npos) usage("expected two numbers in " + text);
    return {std::atoi(text.substr(0, at).c_str()), std::atoi(text.substr(at + 1).c_str())};
}

Arguments parse(int count, char** values) {
    Arguments arguments;
    for (int index = 1; index < count; ++index) {
        const std::string name = values[index];
        auto next = [&]() -> std::string {
            if (index + 1 >= count) usage(name + " needs a value");
            return values[++index];
        };
        if (name == "--title") arguments.title = next();
        else if (name == "--title-bytes") arguments.titleBytes = std::strtoull(next().c_str(), nullptr, 10);
        else if (name == "--invalid-utf8") arguments.invalidUtf8 = true;
        else if (name == "--class") arguments.className = next();
        else if (name == "--size") std::tie(arguments.width, arguments.height) = pair(next(), 'x');
        else if (name == "--position") arguments.position = pair(next(), ',');
        else if (name == "--min-size") arguments.minimumSize = pair(next(), 'x');
        else if (name == "--increments") arguments.increments = pair(next(), 'x');
        else if (name == "--type") arguments.type = next();
        else if (name == "--transient-for") arguments.transientFor = std::strtoul(next().c_str(), nullptr, 0);
        else if (name == "--dialog") arguments.dialogTitle = next();
        else if (name == "--pid") arguments.pid = std::strtoul(next().c_str(), nullptr, 10);
        else if (name == "--no-pid") arguments.pid.reset();
        else if (name == "--pid-of-other-user") arguments.pidOfOtherUser = true;
        else if (name == "--client-leader") arguments.clientLeader = true;
        else if (name == "--moves-back") arguments.movesBack = true;
        else if (name == "--colour") arguments.colour = std::strtoul(next().c_str(), nullptr, 16);
        else usage("unknown argument " + name);
    }
    return arguments;
}

// A process of another user that lives as long as this client: a child that gives up root
// (when we have it) and waits. Without root, pid 1 belongs to another user already.
std::uint32_t processOfOtherUser() {
    if (getuid() != 0) return 1;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
        // Set after the change of user, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        for (;;) pause();
    }
    return static_cast<std::uint32_t>(child);
}

class Client {
public:
    explicit Client(Arguments arguments) : arguments_(std::move(arguments)) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) usage("cannot connect to the X server");
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    }
    ~Client() { xcb_disconnect(connection_); }

    void run() {
        std::optional<std::uint32_t> pid = arguments_.pid;
        if (arguments_.pidOfOtherUser) pid = processOfOtherUser();
        main_ = makeWindow(title(), arguments_.type, arguments_.transientFor, pid);
        if (arguments_.dialogTitle) dialog_ = makeWindow(*arguments_.dialogTitle, "dialog", main_, pid);
        if (arguments_.clientLeader) {
            for (xcb_window_t window : {main_, dialog_}) {
                if (window) setCardinals(window, "WM_CLIENT_LEADER", XCB_ATOM_WINDOW, {main_});
            }
        }
        for (xcb_window_t window : {main_, dialog_}) {
            if (window) xcb_map_window(connection_, window);
        }
        xcb_flush(connection_);
        for (xcb_window_t window : {main_, dialog_}) {
            if (window) std::printf("window 0x%x\n", window);
        }
        std::printf("ready\n");
        std::fflush(stdout);
        serve();
    }

private:
    std::string title() const {
        std::string text = arguments_.titleBytes ? std::string(*arguments_.titleBytes, 'x') : arguments_.title;
        if (arguments_.invalidUtf8) text += " \xff\xfe\xc3 end";
        return text;
    }

    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    void setCardinals(xcb_window_t window, const char* property, xcb_atom_t type, std::vector<std::uint32_t> values) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
    }

    void setText(xcb_window_t window, const char* property, xcb_atom_t type, const std::string& text) {
        // A property longer than the largest request is sent in pieces.
        const std::size_t piece = 128 * 1024;
        for (std::size_t at = 0; at == 0 || at < text.size(); at += piece) {
            const auto length = static_cast<std::uint32_t>(std::min(piece, text.size() - at));
            xcb_change_property(connection_, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, window,
                                atom(property), type, 8, length, text.data() + at);
            if (text.empty()) break;
        }
    }

    void setSizeHints(xcb_window_t window) {
        enum : std::uint32_t { userPosition = 1, programSize = 8, minimumSize = 16, increments = 64, baseSize = 256,
                               windowGravity = 512 };
        constexpr std::uint32_t staticGravity = 10;
        std::uint32_t hints[18] = {};
        hints[0] = programSize;
        hints[3] = static_cast<std::uint32_t>(arguments_.width);
        hints[4] = static_cast<std::uint32_t>(arguments_.height);
        if (arguments_.position) {
            hints[0] |= userPosition;
            hints[1] = static_cast<std::uint32_t>(arguments_.position->first);
            hints[2] = static_cast<std::uint32_t>(arguments_.position->second);
        }
        if (arguments_.minimumSize) {
            hints[0] |= minimumSize | baseSize;
            hints[5] = hints[15] = static_cast<std::uint32_t>(arguments_.minimumSize->first);
            hints[6] = hints[16] = static_cast<std::uint32_t>(arguments_.minimumSize->second);
        }
        if (arguments_.increments) {
            hints[0] |= increments;
            hints[9] = static_cast<std::uint32_t>(arguments_.increments->first);
            hints[10] = static_cast<std::uint32_t>(arguments_.increments->second);
        }
        if (arguments_.movesBack) {
            // Its own position, not its frame's, is what it asks for again.
            hints[0] |= windowGravity;
            hints[17] = staticGravity;
        }
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    }

    xcb_window_t makeWindow(const std::string& text, const std::string& type, xcb_window_t transientFor,
                            std::optional<std::uint32_t> pid) {
        const xcb_window_t window = xcb_generate_id(connection_);
        const std::uint32_t values[] = {arguments_.colour,
                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE};
        const int x = arguments_.position ? arguments_.position->first : 0;
        const int y = arguments_.position ? arguments_.position->second : 0;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen_->root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(arguments_.width),
                          static_cast<std::uint16_t>(arguments_.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        const xcb_atom_t utf8 = atom("UTF8_STRING");
        setText(window, "_NET_WM_NAME", utf8, text);
        setText(window, "WM_NAME", XCB_ATOM_STRING, text);
        const std::string wmClass = arguments_.className + '\0' + arguments_.className + '\0';
        setText(window, "WM_CLASS", XCB_ATOM_STRING, wmClass);
        setSizeHints(window);
        const std::string typeName = type == "dialog"    ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                     : type == "utility" ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                     : type == "dock"    ? "_NET_WM_WINDOW_TYPE_DOCK"
                                                         : "_NET_WM_WINDOW_TYPE_NORMAL";
        setCardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom(typeName.c_str())});
        if (transientFor) setCardinals(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, {transientFor});
        if (pid) setCardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, {*pid});
        return window;
    }

    // The window's position on the root, inside the manager's frame.
    std::optional<std::pair<int, int>> rootPosition(xcb_window_t window) {
        auto* reply = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr);
        if (!reply) return std::nullopt;
        std::pair<int, int> position{reply->dst_x, reply->dst_y};
        std::free(reply);
        return position;
    }

    void moveBackIfMoved() {
        auto position = rootPosition(main_);
        if (!position) return;
        if (!home_) {
            home_ = position;
            return;
        }
        if (*position == *home_) return;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(home_->first),
                                        static_cast<std::uint32_t>(home_->second)};
        xcb_configure_window(connection_, main_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(connection_);
    }

    void serve() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const auto type = event->response_type & 0x7f;
            // The home position is taken once the manager has placed the mapped window.
            if (arguments_.movesBack && (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY) &&
                (type == XCB_CONFIGURE_NOTIFY || !home_)) {
                moveBackIfMoved();
            }
            std::free(event);
        }
    }

    Arguments arguments_;
    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_window_t main_ = XCB_WINDOW_NONE;
    xcb_window_t dialog_ = XCB_WINDOW_NONE;
    std::optional<std::pair<int, int>> home_;
};

}  // namespace

int main(int count, char** values) {
    Client client(parse(count, values));
    client.run();
    return 0;
}
