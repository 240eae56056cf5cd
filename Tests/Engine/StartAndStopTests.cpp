#include <gtest/gtest.h>

#include "Support/EngineFixture.hpp"

namespace ovra::test {
namespace {

using StartAndStopTests = EngineFixture;

TEST_F(StartAndStopTests, StartAdmitsTheWindowsOfEveryRegularApplication) {
    const auto editor = launch("com.example.Editor");
    const auto terminal = launch("com.example.Terminal");
    const auto notes = open(editor, "Notes", Rect(100, 100, 600, 500));
    const auto shell = open(terminal, "Shell", Rect(200, 150, 700, 500));
    start();
    EXPECT_TRUE(engine().isRunning);
    ASSERT_TRUE(managed(notes));
    ASSERT_TRUE(managed(shell));
    EXPECT_EQ(activeColumns(), (std::vector<std::vector<std::uint32_t>>{{notes}, {shell}}));
}

}  // namespace
}  // namespace ovra::test
