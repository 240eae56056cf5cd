/*
 * Tests the two steps from an address to a command: CommandURL::parse splits the text into scheme,
 * host and path or refuses it, and CommandChannel::commandFromURL looks the result up as an
 * identifier. The first tests fix what parsing keeps, decodes and refuses. The last one runs a
 * table of addresses through both steps and then every command in its two address forms.
 */
#include <gtest/gtest.h>

#include "CommandInterface/CommandChannel.hpp"
#include "CommandInterface/CommandURL.hpp"

namespace ovra {

void PrintTo(const Command& command, std::ostream* out);

namespace {

ColumnNumber column(std::int64_t value) { return ColumnNumber::make(value).value(); }

TEST(CommandURLTests, KeepsLetterCaseAndSplitsTheGenericParts) {
    // User, port, query and fragment are accepted but not kept. Letter case stays as written,
    // which matters later because the lookup is exact, and %20 in the path becomes a space.
    const auto url = CommandURL::parse("Ovra://User@Focus-Left:80/Some%20Path?q=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "Ovra");
    EXPECT_EQ(url->host, "Focus-Left");
    EXPECT_EQ(url->path, "/Some Path");

    EXPECT_EQ(CommandURL::parse("ovra:focus-left"), (CommandURL{"ovra", std::nullopt, "focus-left"}));
    // An empty host between the slashes counts as no host, so the path is what remains to be
    // looked up.
    EXPECT_EQ(CommandURL::parse("ovra:///x"), (CommandURL{"ovra", std::nullopt, "/x"}));
    EXPECT_EQ(CommandURL::parse("ovra://[::1]:7/"), (CommandURL{"ovra", "::1", "/"}));
    EXPECT_EQ(CommandURL::parse("focus-left"), (CommandURL{std::nullopt, std::nullopt, "focus-left"}));
    EXPECT_EQ(CommandURL::parse("//focus-left"), (CommandURL{std::nullopt, "focus-left", ""}));
    EXPECT_EQ(CommandURL::parse(""), (CommandURL{}));
}

TEST(CommandURLTests, RefusesTextThatIsNotAURL) {
    // The literal after \xa9 is split because the f that follows is a hexadecimal digit and would
    // be read as part of the escape.
    for (const char* text : {"ovra://focus left", "ovra://focus-left\n", "ovra://focus-l\xc3\xa9" "ft", "ovra://<x>",
                             "ovra://focus%2", "ovra://focus%zzleft", "ovra:focus-left%", "ovra://focus-left:8a",
                             "ovra://[::1", "ovra://a]b", "1ovra:focus-left", "ovra\\://focus-left"}) {
        EXPECT_EQ(CommandURL::parse(text), std::nullopt) << text;
    }
    // The 17 visible characters plus the NUL make 18, so the NUL is part of the text being parsed.
    EXPECT_EQ(CommandURL::parse(std::string_view("ovra://focus-left\0", 18)), std::nullopt);
    const std::string longest = "ovra://" + std::string(CommandURL::maximumLength - 7, 'a');
    EXPECT_TRUE(CommandURL::parse(longest));
    EXPECT_EQ(CommandURL::parse(longest + "a"), std::nullopt);
}

// Adds to the suite of the same name in CommandChannelTests.cpp, so test names must differ between
// the two files.
TEST(CommandChannelTests, ReadsTheCommandOfAnOvraURL) {
    struct Case {
        const char* url;
        std::optional<Command> command;
    };
    const Case cases[] = {
        // Host or path.
        {"ovra://toggle-overview", Command::toggleOverview},
        {"ovra:toggle-overview", Command::toggleOverview},
        {"ovra://move-to-column-4", Command::moveToColumn(column(4))},
        {"ovra://focus-left/extra", Command::focusLeft},
        {"ovra://focus-left/", Command::focusLeft},
        {"ovra://focus-left?x=1#y", Command::focusLeft},
        {"ovra://user@focus-left:9", Command::focusLeft},
        {"ovra://nothing/focus-left", std::nullopt},
        // Slashes around a path without host; inner ones stay.
        {"ovra:/focus-right/", Command::focusRight},
        {"ovra:///focus-right", Command::focusRight},
        {"ovra:////focus-right////", Command::focusRight},
        {"ovra:focus/right", std::nullopt},
        {"ovra:/", std::nullopt},
        {"ovra:", std::nullopt},
        {"ovra://", std::nullopt},
        {"ovra:///", std::nullopt},
        // Scheme: present, exactly "ovra".
        {"toggle-overview", std::nullopt},
        {"//toggle-overview", std::nullopt},
        {"/toggle-overview", std::nullopt},
        {"OVRA://toggle-overview", std::nullopt},
        {"Ovra:toggle-overview", std::nullopt},
        {"http://toggle-overview", std::nullopt},
        {"ovras://toggle-overview", std::nullopt},
        // Letter case of the identifier counts.
        {"ovra://Toggle-Overview", std::nullopt},
        {"ovra:TOGGLE-OVERVIEW", std::nullopt},
        // Percent-encoding is decoded before the lookup; bad escapes refuse the URL.
        {"ovra://toggle%2Doverview", Command::toggleOverview},
        {"ovra:%2Ftoggle-overview%2F", Command::toggleOverview},
        {"ovra://toggle%2doverview", Command::toggleOverview},
        {"ovra://toggle-overview%20", std::nullopt},
        {"ovra://toggle-overview%", std::nullopt},
        {"ovra://toggle%2Xoverview", std::nullopt},
        {"ovra://%00", std::nullopt},
        // Not a URL at all.
        {"ovra:// toggle-overview", std::nullopt},
        {"ovra://toggle-overview ", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandChannel::commandFromURL(c.url), c.command) << c.url;
    }
    // Both forms must work for every command, as the host in the first and as the path in the
    // second.
    for (const Command& command : Command::allCases()) {
        EXPECT_EQ(CommandChannel::commandFromURL("ovra://" + command.identifier()), command);
        EXPECT_EQ(CommandChannel::commandFromURL("ovra:" + command.identifier()), command);
    }
}

}  // namespace
}  // namespace ovra
