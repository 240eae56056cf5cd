/*
 * Tests the desktop entry that makes the system open ovra addresses with the application.
 * DesktopEntry::quotedExecArgument escapes the program's path or refuses it, desktopEntry puts the
 * result into the entry's text, and install writes that text to a file. Refusal is an empty
 * optional in the first two, whereas for install an empty optional means success and a value holds
 * the error message.
 */
#include "Ovra/System/UrlSchemeRegistration.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Ovra/System/DesktopEntry.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(DesktopEntryTest, ExecArgumentsAreQuotedWholeAndEscapedTwice) {
    struct Case {
        std::string argument;
        std::string quoted;
    };
    // Two layers of escaping add up: quoting puts a backslash before a quote, dollar, backtick or
    // backslash, then each backslash is doubled for the file. So a single backslash becomes four
    // and a dollar gets two in front. A percent sign is doubled instead, to keep it from being
    // read as a field code such as %u.
    const Case cases[] = {
        {"/usr/bin/Ovra", R"("/usr/bin/Ovra")"},
        {"/home/me/My Apps/Ovra", R"("/home/me/My Apps/Ovra")"},
        {"/a\"b", R"("/a\\"b")"},
        {"/a$HOME`id`", R"("/a\\$HOME\\`id\\`")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/100%u", R"("/100%%u")"},
        {"/a'b;c&d|e<f>g*h?i#j(k)~l", R"("/a'b;c&d|e<f>g*h?i#j(k)~l")"},
        {"/Programme/Übersicht", R"("/Programme/Übersicht")"},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(DesktopEntry::quotedExecArgument(argument), quoted) << argument;
    }
}

TEST(DesktopEntryTest, TextAnEntryCannotHoldIsRefused) {
    // The explicit length 4 keeps the NUL and the b after it in the string. The last text is not
    // valid UTF-8.
    const std::string arguments[] = {"/a\nExec=evil", "/a\tb", std::string("/a\0b", 4), "/a\x7f", "/bad\xff"};
    for (const auto& argument : arguments) {
        EXPECT_EQ(DesktopEntry::quotedExecArgument(argument), std::nullopt);
    }
}

TEST(UrlSchemeRegistrationTest, EntryDeclaresTheSchemeHandlerAndStartsTheProgramWithTheAddress) {
    // The %u stands outside the quotes, as a field code to be replaced by the address, while the
    // dollar in the path is escaped.
    EXPECT_EQ(UrlSchemeRegistration::desktopEntry("/opt/Ovra $1/Ovra.app/Contents/MacOS/Ovra"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Ovra\n"
              "Exec=\"/opt/Ovra \\\\$1/Ovra.app/Contents/MacOS/Ovra\" %u\n"
              "MimeType=x-scheme-handler/ovra;\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
    EXPECT_EQ(UrlSchemeRegistration::desktopEntry("Ovra.app/Contents/MacOS/Ovra"), std::nullopt);
    EXPECT_EQ(UrlSchemeRegistration::desktopEntry("/opt/a\nb/Ovra"), std::nullopt);
}

TEST(UrlSchemeRegistrationTest, EntryLivesInTheApplicationsFolderOfTheDataHome) {
    test::TemporaryDirectory home;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied because the following setenv may invalidate the pointer.
    const std::string previous = saved ? saved : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    const auto url = UrlSchemeRegistration::desktopEntryURL();
    setenv("XDG_DATA_HOME", previous.c_str(), 1);
    EXPECT_EQ(url, home.path() / "applications" / "com.tolvanix.Ovra.desktop");
}

TEST(UrlSchemeRegistrationTest, InstallWritesTheEntryReplacingAnOlderOneAndLeavesNothingElse) {
    test::TemporaryDirectory home;
    const auto entry = home.path() / "applications" / "com.tolvanix.Ovra.desktop";
    // The applications folder does not exist yet in the fresh directory, so install has to create
    // it.
    ASSERT_EQ(UrlSchemeRegistration::install("/old/Ovra", entry), std::nullopt);
    ASSERT_EQ(UrlSchemeRegistration::install("/new/Ovra", entry), std::nullopt);

    EXPECT_EQ(contentsOf(entry), UrlSchemeRegistration::desktopEntry("/new/Ovra"));
    struct stat status = {};
    ASSERT_EQ(stat(entry.c_str(), &status), 0);
    // The mask drops the file type and keeps the permission and special bits.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(entry.parent_path())) ++files;
    // Nothing but the entry may be left in the folder, such as a temporary file used for writing.
    EXPECT_EQ(files, 1u);
}

TEST(UrlSchemeRegistrationTest, FailuresAreReportedAndLeaveTheOldEntry) {
    test::TemporaryDirectory home;
    const auto entry = home.path() / "applications" / "com.tolvanix.Ovra.desktop";
    ASSERT_EQ(UrlSchemeRegistration::install("/old/Ovra", entry), std::nullopt);

    // A relative path has no valid entry text, so this must fail before the existing file is
    // touched.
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
