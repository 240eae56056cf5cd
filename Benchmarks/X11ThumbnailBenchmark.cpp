// Thumbnails on a real X server (Xvfb): reading one 800×600 window's picture through its named
// pixmap with GetImage and with MIT-SHM, scaling it to a tile, one whole frame through the
// capturer (a change reported by Damage until the frame is handed out) and the share of one
// core the capturer's thread takes for 10 windows that change 60 times a second, each with the
// capturer's two ways of reading.
#include <benchmark/benchmark.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/composite.h>
#include <xcb/shm.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "Platform/X11/FitScaling.hpp"
#include "Platform/X11/X11WindowCapturer.hpp"
#include "Support/BenchmarkX11Desktop.hpp"

namespace {

using namespace ovra;

constexpr int windowWidth = 800, windowHeight = 600;
// A tile of the overview at its usual size.
constexpr int tileWidth = 266, tileHeight = 200;

// The server and a connection to it, for the whole program.
struct Server {
    BenchmarkX11Desktop desktop;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;

    Server() {
        connection = xcb_connect(desktop.display().c_str(), nullptr);
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto* reply = xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4),
                                                         nullptr);
        std::free(reply);
    }
    ~Server() { xcb_disconnect(connection); }

    // A mapped 800×600 window at (x, y), painted.
    xcb_window_t window(int x, int y) {
        const xcb_window_t window = xcb_generate_id(connection);
        const std::uint32_t background = 0x3366cc;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, x, y, windowWidth, windowHeight, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
        xcb_map_window(connection, window);
        paint(window, 0x22aa44);
        return window;
    }

    void paint(xcb_window_t window, std::uint32_t colour) {
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, window, XCB_GC_FOREGROUND, &colour);
        const xcb_rectangle_t rectangle{0, 0, windowWidth, windowHeight / 2};
        xcb_poly_fill_rectangle(connection, window, gc, 1, &rectangle);
        xcb_free_gc(connection, gc);
        xcb_flush(connection);
    }

    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
};

Server& server() {
    static Server instance;
    return instance;
}

void BM_NamedPixmapGetImage800x600(benchmark::State& state) {
    Server& x = server();
    const xcb_window_t window = x.window(100, 100);
    xcb_composite_redirect_window(x.connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    x.sync();
    for (auto _ : state) {
        const xcb_pixmap_t pixmap = xcb_generate_id(x.connection);
        xcb_composite_name_window_pixmap(x.connection, window, pixmap);
        auto* image = xcb_get_image_reply(
            x.connection,
            xcb_get_image(x.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, windowWidth, windowHeight, ~0u),
            nullptr);
        benchmark::DoNotOptimize(image);
        std::free(image);
        xcb_free_pixmap(x.connection, pixmap);
    }
    xcb_destroy_window(x.connection, window);
    x.sync();
}
BENCHMARK(BM_NamedPixmapGetImage800x600)->Unit(benchmark::kMicrosecond);

void BM_NamedPixmapShmGetImage800x600(benchmark::State& state) {
    Server& x = server();
    const xcb_window_t window = x.window(100, 100);
    xcb_composite_redirect_window(x.connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    const std::size_t bytes = static_cast<std::size_t>(windowWidth) * windowHeight * 4;
    const int segment = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = shmat(segment, nullptr, 0);
    const xcb_shm_seg_t shm = xcb_generate_id(x.connection);
    xcb_shm_attach(x.connection, shm, static_cast<std::uint32_t>(segment), 0);
    x.sync();
    // Marked for removal at once: it goes when both sides detach, also if we crash.
    shmctl(segment, IPC_RMID, nullptr);
    for (auto _ : state) {
        const xcb_pixmap_t pixmap = xcb_generate_id(x.connection);
        xcb_composite_name_window_pixmap(x.connection, window, pixmap);
        auto* reply = xcb_shm_get_image_reply(
            x.connection,
            xcb_shm_get_image(x.connection, pixmap, 0, 0, windowWidth, windowHeight, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              shm, 0),
            nullptr);
        benchmark::DoNotOptimize(static_cast<volatile std::uint32_t*>(memory)[0]);
        std::free(reply);
        xcb_free_pixmap(x.connection, pixmap);
    }
    xcb_shm_detach(x.connection, shm);
    shmdt(memory);
    xcb_destroy_window(x.connection, window);
    x.sync();
}
BENCHMARK(BM_NamedPixmapShmGetImage800x600)->Unit(benchmark::kMicrosecond);

void BM_ScaleToTile800x600(benchmark::State& state) {
    std::vector<std::uint32_t> source(static_cast<std::size_t>(windowWidth) * windowHeight, 0xFF3366CCu);
    for (auto _ : state) {
        auto image = x11::scaledToFit(source.data(), windowWidth, windowHeight, windowWidth, tileWidth, tileHeight);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_ScaleToTile800x600)->Unit(benchmark::kMicrosecond);

// Counts the frames handed out and lets the benchmark wait for the next one.
struct FrameCounter {
    std::mutex mutex;
    std::condition_variable arrived;
    std::size_t frames = 0;

    x11::X11WindowCapturer::FrameHandler handler() {
        return [this](std::shared_ptr<const platform::PixelImage>) {
            std::lock_guard lock(mutex);
            ++frames;
            arrived.notify_all();
        };
    }
    bool waitBeyond(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(2), [&] { return frames > count; });
    }
};

// One frame: the window changes, Damage tells the capturer, it reads and scales the picture,
// through shared memory (argument 0) or in replies (1, as from a server elsewhere).
void BM_ThumbnailFrame800x600(benchmark::State& state) {
    Server& x = server();
    const xcb_window_t window = x.window(100, 100);
    x.sync();
    using Transfer = x11::X11WindowCapturer::Transfer;
    const Transfer transfer = state.range(0) == 0 ? Transfer::sharedMemoryWhereOffered : Transfer::reply;
    auto capturer = x11::X11WindowCapturer::open(x.desktop.display(), nullptr, transfer);
    state.SetLabel(capturer->usesSharedMemory() ? "MIT-SHM" : "GetImage");
    FrameCounter counter;
    // No interval between frames: the frame's own cost is measured.
    capturer->begin(1, {window, tileWidth, tileHeight, 0, counter.handler()});
    counter.waitBeyond(0);
    std::uint32_t colour = 0;
    for (auto _ : state) {
        const std::size_t before = counter.frames;
        x.paint(window, colour++ & 0xFFFFFF);
        if (!counter.waitBeyond(before)) state.SkipWithError("no frame came");
    }
    capturer->end(1);
    xcb_destroy_window(x.connection, window);
    x.sync();
}
BENCHMARK(BM_ThumbnailFrame800x600)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Ten live thumbnails at the overview's rate (at most 60 frames a second each) of windows
// that change 60 times a second: the capturer thread's share of one core, and the frames it
// delivered a second, through shared memory (0) or replies (1). The X server's own work is
// not counted.
void BM_TenLiveThumbnailsCoreShare(benchmark::State& state) {
    Server& x = server();
    std::vector<xcb_window_t> windows;
    for (int index = 0; index < 10; ++index) windows.push_back(x.window(20 * index, 10 * index));
    x.sync();
    using Transfer = x11::X11WindowCapturer::Transfer;
    const Transfer transfer = state.range(0) == 0 ? Transfer::sharedMemoryWhereOffered : Transfer::reply;
    auto capturer = x11::X11WindowCapturer::open(x.desktop.display(), nullptr, transfer);
    state.SetLabel(capturer->usesSharedMemory() ? "MIT-SHM" : "GetImage");
    FrameCounter counter;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        capturer->begin(index + 1, {windows[index], tileWidth, tileHeight, 1.0 / 60, counter.handler()});
    }
    double share = 0, framesPerSecond = 0;
    for (auto _ : state) {
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double painterBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const std::size_t framesBefore = counter.frames;
        const auto start = std::chrono::steady_clock::now();
        std::uint32_t colour = 0;
        // Two seconds of 60 changes a second to every window.
        for (int tick = 0; tick < 120; ++tick) {
            for (xcb_window_t window : windows) x.paint(window, (colour += 0x010203) & 0xFFFFFF);
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667 * (tick + 1)));
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double capturing = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) -
                                 (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - painterBefore);
        share = capturing / wall;
        framesPerSecond = static_cast<double>(counter.frames - framesBefore) / wall;
    }
    state.counters["core_share_percent"] = share * 100;
    state.counters["frames_per_second"] = framesPerSecond;
    for (std::size_t index = 0; index < windows.size(); ++index) capturer->end(index + 1);
    for (xcb_window_t window : windows) xcb_destroy_window(x.connection, window);
    x.sync();
}
BENCHMARK(BM_TenLiveThumbnailsCoreShare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
