/*
 * Tests the desktop entry that makes the program the handler of its address scheme: its text, the
 * paths it refuses, its location and how it is written. desktopEntry() gives the text, or nullopt
 * for a path it cannot hold; install() writes that text to the given file and returns nullopt on
 * success or a message on failure. The install tests work in a temporary directory, so only the
 * location test has to change XDG_DATA_HOME.
 */
#include "Ovra/System/UrlSchemeRegistration.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

// A file that cannot be opened gives an empty string, which then fails the comparison with a real
// entry.
std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(UrlSchemeRegistrationTests, EntryDeclaresTheSchemeHandlerAndStartsTheProgramWithTheAddress) {
    // The dollar sign gets one backslash for the quotes, which the string value doubles: two in
    // the file, four in this literal.
    EXPECT_EQ(UrlSchemeRegistration::desktopEntry("/opt/Ovra $1/Ovra.app/Contents/MacOS/Ovra"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ovra\n"
              "Exec=\"/opt/Ovra \\\\$1/Ovra.app/Contents/MacOS/Ovra\" %u\n"
              "MimeType=x-scheme-handler/ovra;\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
    // Quoted whole and escaped twice (for the quotes, then for the string value).
    const auto quoting = UrlSchemeRegistration::desktopEntry("/a\"b`c\\d%e/Ovra");
    ASSERT_TRUE(quoting.has_value());
    // In the file a quote or backquote carries two backslashes, a single backslash has become
    // four, and the percent sign is doubled because it would otherwise start a field code such as
    // %u.
    EXPECT_NE(quoting->find("Exec=\"/a\\\\\"b\\\\`c\\\\\\\\d%%e/Ovra\" %u\n"), std::string::npos) << *quoting;
}

TEST(UrlSchemeRegistrationTests, PathsAnEntryCannotHoldAreRefused) {
    // In order: a relative path, a line feed that would start a key of its own, a tab, a NUL, a
    // DEL and a byte that is not valid UTF-8. The explicit length 8 keeps the NUL and the b after
    // it; without it the string would end after 6 characters.
    const std::string paths[] = {"Ovra.app/Contents/MacOS/Ovra", "/opt/a\nExec=evil/Ovra", "/opt/a\tb/Ovra",
                                 std::string("/opt/a\0b", 8), "/opt/\x7f/Ovra", "/opt/bad\xff/Ovra"};
    for (const auto& path : paths) EXPECT_EQ(UrlSchemeRegistration::desktopEntry(path), std::nullopt) << path;
}

TEST(UrlSchemeRegistrationTests, EntryLivesInTheApplicationsFolderOfTheDataHome) {
    test::TemporaryDirectory home;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv() may invalidate the pointer getenv() returned.
    const std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    const auto url = UrlSchemeRegistration::desktopEntryURL();
    setenv("XDG_DATA_HOME", previous.c_str(), 1);
    EXPECT_EQ(url, home.path() / "applications" / "com.tolvanix.Ovra.desktop");
}

TEST(UrlSchemeRegistrationTests, InstallWritesTheEntryReplacingAnOlderOneAndLeavesNothingElse) {
    test::TemporaryDirectory home;
    const auto entry = home.path() / "applications" / "com.tolvanix.Ovra.desktop";
    ASSERT_EQ(UrlSchemeRegistration::install("/old/Ovra", entry), std::nullopt);
    ASSERT_EQ(UrlSchemeRegistration::install("/new/Ovra", entry), std::nullopt);

    EXPECT_EQ(contentsOf(entry), UrlSchemeRegistration::desktopEntry("/new/Ovra"));
    struct stat status = {};
    ASSERT_EQ(stat(entry.c_str(), &status), 0);
    // The mask drops the file type but keeps the special bits, so the mode must be exactly 0644.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    // A temporary file left over from writing would make this 2.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(entry.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(UrlSchemeRegistrationTests, FailuresAreReportedAndLeaveTheOldEntry) {
    test::TemporaryDirectory home;
    const auto entry = home.path() / "applications" / "com.tolvanix.Ovra.desktop";
    ASSERT_EQ(UrlSchemeRegistration::install("/old/Ovra", entry), std::nullopt);

    const auto unusable = UrlSchemeRegistration::install("relative/Ovra", entry);
    ASSERT_TRUE(unusable.has_value());
    EXPECT_EQ(*unusable, "The program's path cannot be written into a desktop entry: relative/Ovra");
    EXPECT_EQ(contentsOf(entry), UrlSchemeRegistration::desktopEntry("/old/Ovra"));

    // A file where the folder should be.
    std::ofstream(home.path() / "blocked") << "x";
    EXPECT_TRUE(UrlSchemeRegistration::install("/new/Ovra", home.path() / "blocked" / "entry.desktop").has_value());
}

}  // namespace
}  // namespace ovra
