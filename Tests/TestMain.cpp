// The main of every test program. Tests never touch the user's own settings, logs or data:
// the XDG folders point into the build tree before any test runs, and views draw offscreen.
// The runtime folder (sockets, locks) is a fresh one in the temporary folder, so that no test
// reaches a running instance of the application or another test program running at the same
// time.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const std::string home = OVRA_TEST_HOME;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    setenv("OVRA_TEST_OUTPUT", OVRA_TEST_OUTPUT_DIR, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime = (std::filesystem::temp_directory_path() / "ovra-runtime-XXXXXX").string();
    const bool ownRuntime = mkdtemp(runtime.data()) != nullptr;
    if (ownRuntime) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (ownRuntime) std::filesystem::remove_all(runtime, ignored);
    return result;
}
