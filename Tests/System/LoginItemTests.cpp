/*
 * Checks that the login item is switched on and off by writing and removing an autostart desktop
 * entry, and that a failed change is both returned and logged. The fixture builds a LoginItem over
 * an XdgAutostartEntry in a temporary folder and keeps hold of the entry, so a test can compare
 * the item's answers with the file on disk. The log is recorded as well: successful changes must
 * leave it empty, and each failure adds one message.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Ovra/System/LoginItem.hpp"
#include "Platform/XdgAutostartEntry.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::XdgAutostartEntry;

// Reads the file byte for byte, so line ends are compared too; a file that cannot be opened gives
// an empty string.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class LoginItemTests : public ::testing::Test {
protected:
    // The entry is shared with the item and kept in the fixture, where tests ask it for
    // `fileURL()`. A further call replaces it, so `entry` belongs to the item made last.
    LoginItem makeItem(fs::path executable, fs::path directory) {
        entry = std::make_shared<XdgAutostartEntry>(std::move(executable), std::move(directory));
        return LoginItem(entry, log);
    }

    test::TemporaryDirectory temporary;
    test::RecordedEngineLog log;
    // Neither this folder nor its parent exists at the start, so enabling has to create both.
    fs::path autostart = temporary.path() / "config" / "autostart";
    std::shared_ptr<XdgAutostartEntry> entry;
};

TEST(XdgAutostartEntryTests, TheExecValueIsQuotedByTheDesktopEntryRules) {
    struct Case {
        const char* path;
        const char* value;
    };
    // The value stands in double quotes even when nothing in the path needs them. A percent sign
    // is doubled because a single one starts a field code in an Exec line, so `100%` becomes
    // `100%%`. An apostrophe means nothing inside double quotes and stays as it is.
    const Case cases[] = {
        {"/opt/Ovra.app/Contents/MacOS/Ovra", R"("/opt/Ovra.app/Contents/MacOS/Ovra")"},
        {"/home/a b/Ovra", R"("/home/a b/Ovra")"},
        // A quote, a backtick and a dollar are escaped once for the quoting, and that escape
        // once more for the string; a backslash ends up as four.
        {R"(/x/"q"/Ovra)", R"("/x/\\"q\\"/Ovra")"},
        {"/x/`$HOME`/Ovra", R"("/x/\\`\\$HOME\\`/Ovra")"},
        {R"(/x/back\slash/Ovra)", R"("/x/back\\\\slash/Ovra")"},
        {"/x/100%/Ovra", R"("/x/100%%/Ovra")"},
        {"/x/it's/Ovra", R"("/x/it's/Ovra")"},
    };
    for (const auto& item : cases) EXPECT_EQ(XdgAutostartEntry::execValue(item.path), item.value) << item.path;
}

TEST_F(LoginItemTests, EnablingWritesTheEntryAndDisablingRemovesIt) {
    auto item = makeItem("/opt/Ovra Apps/Ovra.app/Contents/MacOS/Ovra", autostart);
    EXPECT_FALSE(item.isEnabled());

    // An empty optional means success; a failure would carry its message.
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(contents(entry->fileURL()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ovra\n"
              "Exec=\"/opt/Ovra Apps/Ovra.app/Contents/MacOS/Ovra\"\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(entry->fileURL().filename(), "com.tolvanix.Ovra.agent.desktop");
    struct stat status {};
    ASSERT_EQ(::stat(entry->fileURL().c_str(), &status), 0);
    // The mask drops the file type and keeps the permission bits: a regular file with mode 0100644
    // gives 0644, readable by all and writable only by its owner.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    // Enabling again rewrites the same entry; no temporary file is left behind.
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    // Counts every name in the folder, so a leftover under any other name would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(autostart), fs::directory_iterator()), 1);

    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(fs::exists(entry->fileURL()));
    EXPECT_EQ(item.setEnabled(false), std::nullopt) << "nothing to remove is no failure";
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(LoginItemTests, AChangeThatFailsReturnsItsErrorAndLogsIt) {
    // A file where the autostart folder belongs: the folder cannot be made, even as root.
    fs::create_directories(autostart.parent_path());
    // With a plain file at this path, creating the folder fails for every user. Taking away
    // permissions would not stop root.
    std::ofstream(autostart) << "in the way";
    auto item = makeItem("/opt/Ovra.app/Contents/MacOS/Ovra", autostart);
    const auto error = item.setEnabled(true);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "The folder " + autostart.string() + " could not be created: Not a directory.");
    EXPECT_FALSE(item.isEnabled());
    // The log holds the returned text behind a fixed beginning, so the user and the log are told
    // the same reason.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Could not change the login item: " + *error}));
}

TEST_F(LoginItemTests, AFolderInPlaceOfTheEntryCannotBeRemoved) {
    auto item = makeItem("/opt/Ovra.app/Contents/MacOS/Ovra", autostart);
    // This also makes the autostart folder above it. The entry's path now exists but is no file,
    // and the item must still count as disabled.
    fs::create_directories(entry->fileURL());
    EXPECT_FALSE(item.isEnabled());
    const auto error = item.setEnabled(false);
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "The login item could not be removed: " + entry->fileURL().string() + " is a folder.");
    // The folder stays in place; disabling removes a file but never a folder.
    EXPECT_TRUE(fs::is_directory(entry->fileURL()));
    EXPECT_EQ(log.messages().size(), 1u);
}

TEST_F(LoginItemTests, ALocationTheEntryCannotNameIsRefused) {
    struct Case {
        const char* path;
        const char* error;
    };
    // A line break, a tab and a byte that is never valid in UTF-8 share one message. The relative
    // path has its own, which repeats the path.
    const Case cases[] = {
        {"/opt/Ovra\n.app/Ovra", "The application's location holds characters a login item cannot name."},
        {"/opt/Ovra\t.app/Ovra", "The application's location holds characters a login item cannot name."},
        {"/opt/Ovra\xff.app/Ovra", "The application's location holds characters a login item cannot name."},
        {"Ovra.app/Ovra", "The application's location Ovra.app/Ovra is not an absolute path."},
    };
    for (const auto& item : cases) {
        auto loginItem = makeItem(item.path, autostart);
        EXPECT_EQ(loginItem.setEnabled(true), std::optional<std::string>(item.error));
        // The location is checked before the folder is made, so a refusal leaves no trace on disk.
        // Each case relies on that, as they all share one folder.
        EXPECT_FALSE(fs::exists(autostart)) << "nothing is written";
    }
    // All four cases log to the same fixture, one message for each refusal.
    EXPECT_EQ(log.messages().size(), 4u);
}

}  // namespace
}  // namespace ovra
