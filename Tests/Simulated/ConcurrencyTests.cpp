/*
 * Lets four worker threads move and read windows while the main thread lists windows, launches
 * applications and runs the loop on the same Desktop. Each worker owns one window, so its final
 * position is known whatever the interleaving. The positions are compared after the threads have
 * been joined.
 */
#include <thread>

#include "DesktopTestSupport.hpp"

namespace ovra::sim::testing {
namespace {

using platform::AXCopyOptions;
using platform::AXValue;

// Request queues write and read from worker threads while the main thread scripts the
// desktop and runs the loop; every call must see a consistent desktop.
TEST(ConcurrencyTests, WorkerThreadsAndTheMainThreadShareOneDesktop) {
    platform::ManualRunLoop loop;
    Desktop desktop(loop);
    desktop.addDisplay({"Display", Rect(0, 0, 1440, 900), std::nullopt});
    std::vector<platform::AXUIElement> windows;
    std::vector<std::uint32_t> numbers;
    for (int index = 0; index < 4; ++index) {
        const auto application = desktop.launchApplication({"com.example.App" + std::to_string(index), "App"});
        WindowSpec spec;
        spec.frame = Rect(0, 30, 300, 300);
        numbers.push_back(desktop.createWindow(application, spec));
        windows.push_back(desktop.windowElement(numbers.back()));
    }

    std::vector<std::thread> workers;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        // The index is captured by value because the loop changes it while the thread is starting.
        // The vectors are shared by reference and are not modified once the workers run.
        workers.emplace_back([&, index] {
            for (int step = 1; step <= 200; ++step) {
                windows[index].setAttributeValue("AXPosition", AXValue::point({double(step), 40}));
                windows[index].copyMultipleAttributeValues({"AXTitle", "AXPosition", "AXSize"}, AXCopyOptions::none);
            }
        });
    }
    for (int step = 0; step < 200; ++step) {
        desktop.windowList()->copyWindowInfo(platform::WindowListOption::onScreenOnly);
        desktop.launchApplication({"com.example.Extra", "Extra"});
        loop.runUntilIdle();
    }
    for (auto& worker : workers) worker.join();
    loop.runUntilIdle();

    // Step 200 is the last write of each worker, so every window must end at (200, 40); another
    // origin means a lost or misdirected write.
    for (auto number : numbers) EXPECT_EQ(desktop.window(number)->frame.origin, (Point{200, 40}));
}

}  // namespace
}  // namespace ovra::sim::testing
