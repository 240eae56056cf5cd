/*
 * Checks a map from bundle identifier to column width that is loaded from the settings, published
 * to observers and saved as JSON when it changes. An equal width or a missing identifier causes no
 * save. A map that cannot be read counts as empty and is replaced by the next recorded width, and
 * one that cannot be written still stays in memory.
 */
#include <limits>

#include "Ovra/Preferences/ApplicationWidthMemory.hpp"
#include "SettingsFixture.hpp"

namespace ovra {
namespace {

using ApplicationWidthMemoryTests = SettingsFixture;

TEST_F(ApplicationWidthMemoryTests, RecordsAWidthOnceAndReplacesItWhenTheCaseDiffers) {
    ApplicationWidthMemory memory(defaults);
    std::vector<ApplicationWidthMemory::Widths> published;
    auto subscription = memory.widthsPublisher().sink([&](const auto& widths) { published.push_back(widths); });

    memory.record(ColumnWidth::proportion(0.5), "com.apple.Safari");
    EXPECT_EQ(stored("applicationWidths"), R"({"com.apple.Safari":{"proportion":{"_0":0.5}}})");
    // The file is deleted because a write would create it again: its absence afterwards shows that
    // nothing was saved.
    std::filesystem::remove(defaults->fileURL());
    memory.record(ColumnWidth::proportion(0.5), "com.apple.Safari");
    EXPECT_FALSE(std::filesystem::exists(defaults->fileURL())) << "an equal width was written again";

    // The number is the same but the case is not: a share of 0.5 against a fixed 0.5. Comparing
    // numbers alone would miss this change.
    memory.record(ColumnWidth::fixed(0.5), "com.apple.Safari");
    EXPECT_EQ(memory.width("com.apple.Safari"), ColumnWidth::fixed(0.5));
    ApplicationWidthMemory loaded(reopened());
    EXPECT_EQ(loaded.widths(), (ApplicationWidthMemory::Widths{{"com.apple.Safari", ColumnWidth::fixed(0.5)}}));
    EXPECT_EQ(published.size(), 3u);  // the current value, then two changes
}

TEST_F(ApplicationWidthMemoryTests, ObserversHearOfAChangeBeforeItIsStoredOrSaved) {
    ApplicationWidthMemory memory(defaults);
    memory.record(ColumnWidth::proportion(0.5), "a");
    std::vector<std::size_t> heldWhenPublished;
    std::vector<std::string> savedWhenPublished;
    // The callback looks back at the memory while a change is under way. It runs on subscribing,
    // with a held; then for b, with one entry still held; then for forgetAll(), with two.
    auto subscription = memory.widthsPublisher().sink([&](const auto&) {
        heldWhenPublished.push_back(memory.widths().size());
        savedWhenPublished.push_back(stored("applicationWidths"));
    });
    memory.record(ColumnWidth::fixed(640), "b");
    memory.forgetAll();
    EXPECT_EQ(heldWhenPublished, (std::vector<std::size_t>{1, 1, 2}));
    const std::string one = R"({"a":{"proportion":{"_0":0.5}}})";
    const std::string two = R"({"a":{"proportion":{"_0":0.5}},"b":{"fixed":{"_0":640}}})";
    EXPECT_EQ(savedWhenPublished, (std::vector<std::string>{one, one, two}));
    EXPECT_EQ(stored("applicationWidths"), "{}");
}

TEST_F(ApplicationWidthMemoryTests, NoBundleIdentifierDoesNothing) {
    ApplicationWidthMemory memory(defaults);
    memory.record(ColumnWidth::fixed(640), std::nullopt);
    EXPECT_TRUE(memory.widths().empty());
    EXPECT_FALSE(memory.width(std::nullopt));
    EXPECT_FALSE(memory.width("com.apple.Safari"));
    EXPECT_FALSE(std::filesystem::exists(defaults->fileURL()));
}

TEST_F(ApplicationWidthMemoryTests, ADamagedStoredMapStartsEmptyAndIsOverwritten) {
    // In the first text a is sound, but b names two cases at once, and the whole map is dropped
    // with it. The others have text for a number, a case without its _0 object, an array for the
    // map, and no JSON at all.
    const char* damaged[] = {
        R"({"a":{"proportion":{"_0":0.5}},"b":{"proportion":{"_0":0.5},"fixed":{"_0":640}}})",
        R"({"a":{"fixed":{"_0":"wide"}}})",
        R"({"a":{"proportion":0.5}})",
        R"([{"proportion":{"_0":0.5}}])",
        "not json",
    };
    for (const char* text : damaged) {
        store("applicationWidths", text);
        ApplicationWidthMemory memory(defaults);
        EXPECT_TRUE(memory.widths().empty()) << text;
        memory.record(ColumnWidth::fixed(640), "com.apple.Terminal");
        EXPECT_EQ(stored("applicationWidths"), R"({"com.apple.Terminal":{"fixed":{"_0":640}}})") << text;
    }
    // Data of another type is no map either.
    ASSERT_TRUE(defaults->set("applicationWidths", std::string(R"({"a":{"fixed":{"_0":640}}})")));
    EXPECT_TRUE(ApplicationWidthMemory(defaults).widths().empty());
    // Damage is passed over in silence: neither the loads nor the overwriting logs a message.
    EXPECT_TRUE(loggedMessages().empty());
}

TEST_F(ApplicationWidthMemoryTests, ForgettingAllStoresAnEmptyObject) {
    store("applicationWidths", R"({"a":{"proportion":{"_0":0.25}},"b":{"fixed":{"_0":800}}})");
    ApplicationWidthMemory memory(defaults);
    EXPECT_EQ(memory.widths().size(), 2u);
    EXPECT_EQ(memory.width("b"), ColumnWidth::fixed(800));
    memory.forgetAll();
    EXPECT_TRUE(memory.widths().empty());
    EXPECT_FALSE(memory.width("a"));
    EXPECT_EQ(stored("applicationWidths"), "{}");
    EXPECT_EQ(reopened()->data("applicationWidths")->bytes, "{}");
}

TEST_F(ApplicationWidthMemoryTests, AWidthThatIsNotFiniteIsNeverWritten) {
    ApplicationWidthMemory memory(defaults);
    memory.record(ColumnWidth::proportion(0.5), "a");
    // JSON has no infinity, so this map cannot be encoded: the stored text keeps its earlier state
    // while the memory holds both widths.
    memory.record(ColumnWidth::fixed(std::numeric_limits<double>::infinity()), "b");
    EXPECT_EQ(stored("applicationWidths"), R"({"a":{"proportion":{"_0":0.5}}})");
    EXPECT_EQ(memory.widths().size(), 2u);
}

}  // namespace
}  // namespace ovra
