// The engine in this process on a real X desktop (Xvfb, openbox, xterms), built on the X11
// system as the application builds it, with what the process asks of the X server counted
// (XcbTraffic): the requests and round trips of each animation tick of the frame pass while 10
// xterms scroll, and the engine's start() with 5 and with 50 windows. Prints its figures.
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/Engine/WindowManagerEngine.hpp"
#include "Ovra/Interface/OverlayCoordinator.hpp"
#include "Ovra/Preferences/PreferencesStore.hpp"
#include "Ovra/Shell/X11System.hpp"
#include "Platform/EngineLog.hpp"
#include "Platform/DistributedNotificationCenter.hpp"
#include "Platform/PollRunLoop.hpp"
#include "Platform/SerialQueue.hpp"
#include "Platform/UserDefaults.hpp"
#include "Support/OffscreenGuiApplication.hpp"
#include "X11/Support/X11Desktop.hpp"
#include "X11Desktop/XcbTraffic.hpp"

namespace {

using namespace ovra;
using namespace ovra::benchmarks;
using test::X11Desktop;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The calling thread's processor time, in milliseconds.
double threadMilliseconds() {
    // Time spent blocked, for example on a reply, does not advance this clock. As it belongs to
    // one thread, both readings of a difference must be taken on the same thread. 2 s and 500000
    // ns come out as 2000.5 ms.
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1000 + static_cast<double>(time.tv_nsec) / 1e6;
}

// Settings, logs, the layout archive and the notification sockets in a folder of the run's own,
// so that nothing touches the user's.
const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovra-x11-engine-XXXXXX").string();
        const std::filesystem::path made = mkdtemp(pattern.data()) ? pattern : "/tmp";
        // These replace values the user's session has set. The lambda runs once, on the first
        // call, so that call must come before anything looks up its folders through the
        // environment.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            setenv(variable, made.c_str(), 1);
        }
        return made;
    }();
    return folder;
}

// The engine's log, in the run's folder.
const std::shared_ptr<platform::EngineLog>& scratchLog() {
    // Made on the first call and then shared: the X11 system, the preferences store and the
    // overlays of every run in this process get the same log.
    static const auto log = std::make_shared<platform::EngineLog>(
        scratchFolder() / "engine.log", platform::SystemClock::shared(), std::make_unique<platform::ManualSerialQueue>());
    return log;
}

// A desktop of its own with `count` xterms managed by openbox.
struct Xterms {
    X11Desktop desktop{{.width = 1280, .height = 800}};

    bool start(int count) {
        if (!desktop.isReady()) return false;
        for (int index = 0; index < count; ++index) {
            if (!desktop.start("xterm", {"-T", "xterm " + std::to_string(index), "-e", "cat"})) return false;
        }
        // The xterms are started all at once and awaited together, by the number of clients the
        // desktop reports. Which window belongs to which process does not matter here.
        return X11Desktop::waitUntil(X11Desktop::deadlineAfter(120),
                                     [&] { return desktop.clients().size() >= static_cast<std::size_t>(count); });
    }
};

// The application's X11 system, settings and engine (with its overlays), in this process.
struct InProcessOvra {
    platform::PollRunLoop loop;
    platform::DistributedNotificationCenter notifications{loop, scratchFolder() / "notifications"};
    std::unique_ptr<X11System> system;
    std::unique_ptr<PreferencesStore> store;
    std::unique_ptr<WindowManagerEngine> engine;

    // The system and its first read of the window manager's clients.
    bool open(const std::string& display) {
        std::string error;
        system = X11System::open(display, loop, notifications, scratchLog(), &error);
        if (!system) {
            std::printf("cannot open the X11 system: %s\n", error.c_str());
            return false;
        }
        // The loop belongs to this thread and runs only when it is turned, so the wait is given a
        // way to turn it for a millisecond at a time.
        return system->waitUntilClientsAreRead(60, [this] { turn(0.001); });
    }

    // The scroll is measured once in each mode, so the difference between the two reports is the
    // traffic the overlays add.
    enum class Overlays { shown, recordedOnly };

    // Builds the engine without starting it, so that a caller can take its readings right before
    // start(). The archive file is set here too, ahead of that start.
    void makeEngine(const std::string& archiveName, Overlays overlays = Overlays::shown) {
        const auto services = system->services();
        store = std::make_unique<PreferencesStore>(services.defaults, scratchLog());
        engine = std::make_unique<WindowManagerEngine>(*store, services.engine);
        // Without them, the engine only records what it would show.
        if (overlays == Overlays::shown) {
            engine->useOverlays(std::make_unique<OverlayCoordinator>(
                OverlayCoordinator::Services{*services.engine.ownWindows, *services.engine.displayList,
                                             *services.engine.workspace, services.engine.mainRunLoop, scratchLog()}));
        }
        engine->archiveRestoration().useArchiveFile(scratchFolder() / archiveName);
    }

    // Runs the loop for about `seconds` and handles whatever falls due meanwhile. The stop has to
    // be posted first, because run() does not return until something stops the loop.
    void turn(double seconds) {
        loop.postAfter(seconds, [this] { loop.stop(); });
        loop.run();
    }

    // The engine is stopped while everything it uses still exists, and the loop is turned for 0.2
    // s so that work posted by the stop can run. Then engine, store and system go in that order,
    // each before what it was built on. Without an engine, as after a failed open(), only the
    // resets remain.
    ~InProcessOvra() {
        if (engine) {
            engine->stop();
            turn(0.2);
        }
        engine.reset();
        store.reset();
        system.reset();
    }
};

// One round trip on the main thread must count as one request, one reply and one round trip,
// or the figures below mean nothing.
bool countingWorks(const std::string& display) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // Taken after connecting, so that the connection's setup is not part of the difference.
    const auto before = XcbTraffic::on(XcbThread::main);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const auto counted = XcbTraffic::on(XcbThread::main) - before;
    xcb_disconnect(connection);
    const bool works = counted.requests == 1 && counted.awaitedReplies == 1 && counted.blockingWaits == 1;
    if (!works) {
        std::printf("the X traffic is not counted (%llu requests, %llu replies, %llu blocking waits for one round "
                    "trip)\n",
                    static_cast<unsigned long long>(counted.requests),
                    static_cast<unsigned long long>(counted.awaitedReplies),
                    static_cast<unsigned long long>(counted.blockingWaits));
    }
    return works;
}

// Sums over all ticks, divided by `ticks` only when printed, beside the highest values of a single
// tick. An average can hide one slow tick; the maxima and `ticksThatWaited` show it.
struct TickFigures {
    int ticks = 0;
    std::uint64_t changedFrames = 0;
    XcbTraffic mainThread;
    std::uint64_t mostRequestsInATick = 0;
    std::uint64_t mostBlockingWaitsInATick = 0;
    int ticksThatWaited = 0;
};

// Wraps the animator's update callback to count the X traffic of each tick, runs the focus
// commands while turning the loop, and then divides the totals by the ticks. The run is given up
// early if the desktop, the counting, the X11 system or the engine is not ready.
void animationTicksWhile10XtermsScroll(InProcessOvra::Overlays overlays) {
    Xterms xterms;
    if (!xterms.start(10)) {
        std::printf("scroll: the desktop could not be prepared: %s\n", xterms.desktop.failure().c_str());
        return;
    }
    if (!countingWorks(xterms.desktop.display())) return;
    InProcessOvra ovra;
    if (!ovra.open(xterms.desktop.display())) return;
    ovra.makeEngine("scroll-layout.json", overlays);
    ovra.engine->start();
    // The loop gets a second to carry out what start() left to it before the windows are counted.
    ovra.turn(1.0);
    if (ovra.engine->session->windows().size() < 10) {
        std::printf("scroll: the engine manages %zu of the 10 xterms\n", ovra.engine->session->windows().size());
        return;
    }
    const xcb_atom_t moveResize = xterms.desktop.atom("_NET_MOVERESIZE_WINDOW");
    // The counter needs the message type before the first snapshot of it is taken below.
    XcbTraffic::countClientMessagesOfType(moveResize);

    // Each tick of the animation, measured around the engine's own frame pass.
    TickFigures figures;
    auto& engine = *ovra.engine;
    // Every frame the engine applied, as seen before and after each tick, command and turn of the
    // run loop (also those of the commands' own frame passes).
    std::map<WindowIdentifier, std::optional<Rect>> lastSeen;
    std::uint64_t framesSeenChanging = 0;
    // Counts the windows whose applied frame differs from the one seen last, and remembers the new
    // one. Two changes of a window between two looks count as one, which is why it is called
    // around every step that may move windows.
    auto look = [&] {
        std::uint64_t changed = 0;
        for (const auto& [identifier, window] : engine.session->windows()) {
            auto& seen = lastSeen[identifier];
            changed += seen != window->appliedFrame;
            seen = window->appliedFrame;
        }
        framesSeenChanging += changed;
        return changed;
    };
    look();
    // The engine's own callback is kept: the wrapper calls it to do the real work, and it is put
    // back after the measurement.
    const auto framePass = engine.animator().onUpdate;
    engine.animator().onUpdate = [&] {
        // Takes in changes made since the last look, so that the look after the pass returns only
        // what this tick changed.
        look();
        // The two snapshots enclose nothing but the engine's pass, so the benchmark's own
        // bookkeeping stays outside the tick's figures.
        const auto before = XcbTraffic::on(XcbThread::main);
        framePass();
        const auto tick = XcbTraffic::on(XcbThread::main) - before;
        figures.changedFrames += look();
        ++figures.ticks;
        figures.mainThread = figures.mainThread + tick;
        figures.mostRequestsInATick = std::max(figures.mostRequestsInATick, tick.requests);
        figures.mostBlockingWaitsInATick = std::max(figures.mostBlockingWaitsInATick, tick.blockingWaits);
        // Adds 1 for a tick that awaited at least one reply, however many it awaited.
        figures.ticksThatWaited += tick.awaitedReplies > 0;
    };

    // Across the strip and back: every command starts a scroll of the view.
    const auto queuesBefore = XcbTraffic::on(XcbThread::other);
    const auto readsBefore = XcbTraffic::on(XcbThread::clientReads);
    const auto messagesBefore = XcbTraffic::clientMessagesOfType();
    // Ten windows in a row have nine steps from the first to the last, so nine commands go across
    // and nine come back, 18 in all.
    std::vector<Command> commands(9, Command::focusRight);
    commands.insert(commands.end(), 9, Command::focusLeft);
    for (const auto& command : commands) {
        look();
        engine.perform(command);
        look();
        // The engine lives on this thread, so its animation advances only while the loop is
        // turned. Each command gets up to 5 s to come to rest before the next one; the short turns
        // of 2 ms keep the looks close together.
        X11Desktop::waitUntil(X11Desktop::deadlineAfter(5), [&] { return !engine.animator().isTicking(); }, [&] {
            ovra.turn(0.002);
            look();
        });
    }
    // The condition is never true, so this runs for the full 0.3 s. Requests and reads that other
    // threads make after the last tick still fall into the totals taken below.
    X11Desktop::waitUntil(X11Desktop::deadlineAfter(0.3), [] { return false; }, [&] {
        ovra.turn(0.002);
        look();
    });
    const auto queues = XcbTraffic::on(XcbThread::other) - queuesBefore;
    const auto reads = XcbTraffic::on(XcbThread::clientReads) - readsBefore;
    const auto frameMessages = XcbTraffic::clientMessagesOfType() - messagesBefore;
    // The wrapper refers to local variables of this function and must not stay installed once they
    // are gone.
    engine.animator().onUpdate = framePass;

    // At least 1, so that a run without any tick prints zeros instead of dividing by zero. With 60
    // ticks, 90 requests print as 1.50 per tick.
    const double ticks = std::max(figures.ticks, 1);
    auto perTick = [ticks](std::uint64_t count) { return static_cast<double>(count) / ticks; };
    std::printf("scroll of 10 xterms, 18 focus commands, animated, %s: %d ticks, %.2f frames changed per tick\n",
                overlays == InProcessOvra::Overlays::shown ? "with the overlays shown on X" : "without overlays",
                figures.ticks, perTick(figures.changedFrames));
    std::printf("  the frame pass (main thread), per tick: %.2f requests (at most %llu), %.2f replies awaited, "
                "%.2f blocking waits (at most %llu); %d ticks waited on a reply\n",
                perTick(figures.mainThread.requests), static_cast<unsigned long long>(figures.mostRequestsInATick),
                perTick(figures.mainThread.awaitedReplies), perTick(figures.mainThread.blockingWaits),
                static_cast<unsigned long long>(figures.mostBlockingWaitsInATick), figures.ticksThatWaited);
    std::printf("  the applications' queues and other threads, per tick: %.2f requests, %.2f blocking waits; in "
                "all %llu _NET_MOVERESIZE_WINDOW for %llu frames the engine was seen changing (%.2f a frame)\n",
                perTick(queues.requests), perTick(queues.blockingWaits), static_cast<unsigned long long>(frameMessages),
                static_cast<unsigned long long>(framesSeenChanging),
                framesSeenChanging ? static_cast<double>(frameMessages) / static_cast<double>(framesSeenChanging)
                                   : 0.0);
    std::printf("  the client reads that follow (worker thread), per tick: %.2f requests, %.2f blocking waits, "
                "%.3f ms waited\n",
                perTick(reads.requests), perTick(reads.blockingWaits), reads.waitedMilliseconds() / ticks);
}

// The figures of one start in two stages: opening the X11 system with its first read of the
// clients, then the engine's start(). `firstReadOfClients` is the share of `firstRead` made by the
// client reads.
struct StartFigures {
    double firstReadMilliseconds = 0;
    XcbTraffic firstRead;
    XcbTraffic firstReadOfClients;
    double startMilliseconds = 0;
    double startProcessorMilliseconds = 0;
    XcbTraffic startOnMainThread;
    std::size_t managed = 0;
};

// Every call builds a new system and engine on the same desktop, and takes them down again when
// `ovra` leaves the scope. Empty when the system cannot be opened or its clients are not read.
std::optional<StartFigures> measureStart(const std::string& display, int repetition) {
    StartFigures figures;
    InProcessOvra ovra;
    const auto readBegan = Clock::now();
    const auto trafficBefore = XcbTraffic::onAllThreads();
    const auto clientReadsBefore = XcbTraffic::on(XcbThread::clientReads);
    if (!ovra.open(display)) return std::nullopt;
    figures.firstReadMilliseconds = millisecondsSince(readBegan);
    figures.firstRead = XcbTraffic::onAllThreads() - trafficBefore;
    figures.firstReadOfClients = XcbTraffic::on(XcbThread::clientReads) - clientReadsBefore;
    // The repetition is part of the name, so the starts repeated on one desktop do not share a
    // layout archive.
    ovra.makeEngine("start-layout-" + std::to_string(repetition) + ".json");

    // Building the engine is already done, so these readings cover start() alone. The processor
    // clock is read last before it and first after it, which keeps the other readings out of that
    // figure.
    const auto mainBefore = XcbTraffic::on(XcbThread::main);
    const auto began = Clock::now();
    const double processorBefore = threadMilliseconds();
    ovra.engine->start();
    figures.startProcessorMilliseconds = threadMilliseconds() - processorBefore;
    figures.startMilliseconds = millisecondsSince(began);
    figures.startOnMainThread = XcbTraffic::on(XcbThread::main) - mainBefore;
    // The loop is not turned between start() and here, so this counts the windows managed by the
    // time start() returned. Work it left to the loop is in none of the figures.
    figures.managed = ovra.engine->session->windows().size();
    return figures;
}

void startWith5And50Windows() {
    // The machine may be busy with other work: the median and the fastest of several starts.
    constexpr int repetitions = 9;
    const int counts[2] = {5, 50};
    std::optional<double> medians[2], processor[2];
    for (int which = 0; which < 2; ++which) {
        const int count = counts[which];
        // One desktop serves all repetitions of a count, and is closed before the next count
        // begins.
        Xterms xterms;
        if (!xterms.start(count)) {
            std::printf("start with %d xterms: the desktop could not be prepared\n", count);
            continue;
        }
        std::vector<StartFigures> runs;
        for (int repetition = 0; repetition < repetitions; ++repetition) {
            // A repetition that fails is left out, so the median may come from fewer than nine
            // runs; the printed number of runs tells.
            if (auto figures = measureStart(xterms.desktop.display(), repetition)) runs.push_back(*figures);
        }
        if (runs.empty()) {
            std::printf("start with %d xterms: could not be measured\n", count);
            continue;
        }
        std::sort(runs.begin(), runs.end(),
                  [](const auto& left, const auto& right) { return left.startMilliseconds < right.startMilliseconds; });
        // Of 9 sorted runs this is index 4, the fifth; of 8 it is also index 4, the slower of the
        // middle two. The other figures printed are those of this same run, not medians of their
        // own.
        const StartFigures& median = runs[runs.size() / 2];
        medians[which] = median.startMilliseconds;
        processor[which] = median.startProcessorMilliseconds;
        std::printf("start() with %d xterms (median of %zu): %.2f ms (%.2f ms of it on the processor; fastest "
                    "%.2f ms), %zu windows managed; on the main thread %llu requests, %llu replies awaited, %llu "
                    "blocking waits (%.2f ms waited)\n",
                    count, runs.size(), median.startMilliseconds, median.startProcessorMilliseconds,
                    runs.front().startMilliseconds, median.managed,
                    static_cast<unsigned long long>(median.startOnMainThread.requests),
                    static_cast<unsigned long long>(median.startOnMainThread.awaitedReplies),
                    static_cast<unsigned long long>(median.startOnMainThread.blockingWaits),
                    median.startOnMainThread.waitedMilliseconds());
        std::printf("  before it, the X11 system opened and read the %d clients: %.2f ms, %llu requests, %llu blocking "
                    "waits; of them the clients' read (worker thread) %llu requests, %llu replies awaited, %llu "
                    "blocking waits (%.2f a window), %.2f ms waited\n",
                    count, median.firstReadMilliseconds, static_cast<unsigned long long>(median.firstRead.requests),
                    static_cast<unsigned long long>(median.firstRead.blockingWaits),
                    static_cast<unsigned long long>(median.firstReadOfClients.requests),
                    static_cast<unsigned long long>(median.firstReadOfClients.awaitedReplies),
                    static_cast<unsigned long long>(median.firstReadOfClients.blockingWaits),
                    static_cast<double>(median.firstReadOfClients.blockingWaits) / count,
                    median.firstReadOfClients.waitedMilliseconds());
    }
    // Both medians of a count are set together, so checking `medians` covers `processor` too.
    // Medians of 4 ms and 20 ms give 5.00, where growth in proportion to the windows would give
    // 10.
    if (medians[0] && medians[1]) {
        std::printf("start() ratio 50 / 5 windows: %.2f (processor time: %.2f)\n", *medians[1] / *medians[0],
                    *processor[1] / *processor[0]);
    }
}

}  // namespace

// The order matters: the main thread is registered for counting before any X traffic, the scratch
// folder sets the environment before Qt and the engine start, and the Qt application exists before
// the first overlays are made.
int main() {
    XcbTraffic::countMainThread();
    scratchFolder();
    benchmarks::ensureOffscreenGuiApplication();
    animationTicksWhile10XtermsScroll(InProcessOvra::Overlays::shown);
    animationTicksWhile10XtermsScroll(InProcessOvra::Overlays::recordedOnly);
    startWith5And50Windows();
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
    return 0;
}
