/*
 * Checks how window layouts are turned into an archive, written as JSON, read back and kept on
 * disk. The small helpers build live windows, strips and JSON text; LiveScene and earlierEntries()
 * together supply the data behind the golden file. The first tests work in memory, comparing
 * encoded text or decoded values, while the later ones save and read inside a temporary directory
 * of their own. Those cover file permissions, unreadable files, leftover temporary files and a
 * process killed while saving.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonReader.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Ovra/Engine/LayoutArchive.hpp"
#include "Support/DiscardedLog.hpp"
#include "Support/Fifo.hpp"
#include "Support/RecordedEngineLog.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

using test::RecordedEngineLog;
using test::TemporaryDirectory;

// Serves as the fallback for a width that is out of range or not finite, both when decoding and
// when archiving live strips.
constexpr ColumnWidth defaultWidth = ColumnWidth::proportion(0.5);
// 1.8e9 Unix seconds and a half, on the archive's own reference date.
constexpr ArchiveDate now = 821'692'800.5;

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string golden() { return contents(std::filesystem::path(OVRA_SOURCE_DIR) / "Tests/LayoutArchive/layout.golden.json"); }

// A DecodingError passes straight through to the caller, which the tests of bad input rely on.
LayoutArchive decode(const std::string& text) {
    return decodeJson(text, [](const JsonReader& reader) { return LayoutArchive::fromJson(reader, defaultWidth); });
}

// Gives the JSON text without touching the disk, so tests can compare archives as exact text.
std::string encode(const LayoutArchive& archive) { return writeJson(archive.toJson()); }

mode_t permissions(const std::filesystem::path& path) {
    struct stat status {};
    // A path that is missing gives 0, which matches none of the modes the tests expect.
    if (::stat(path.c_str(), &status) != 0) return 0;
    return status.st_mode & 07777;
}

// The engine identifier and the window number are separate values. LiveScene makes them differ (1
// and 41, 2 and 42), so a mix-up of the two in the archive shows.
std::shared_ptr<ManagedWindow> window(std::uint32_t identifier, std::optional<std::uint32_t> number,
                                      std::optional<std::string> bundle, std::string title) {
    auto record = std::make_shared<ManagedWindow>(WindowIdentifier(identifier), AccessibilityElement{}, 500,
                                                  std::move(bundle), false, std::move(title));
    record->windowNumber = number;
    return record;
}

// A window's JSON object with only the keys a test cares about.
std::string windowObject(const std::string& extra) { return R"({"title":"T","heightShare":1)" + extra + "}"; }

// Leaves out the workspace, which then reads as 0, and gives the caller's column as the only one
// of the only strip.
std::string fileWithColumn(const std::string& column) {
    return R"({"strips":[{"key":{"displayUUID":"D","space":1},"columns":[)" + column + "]}]}";
}

// The live part of the golden file: one strip of two columns on display A, focused on the
// window whose engine identifier is 2 and whose window number is 42.
struct LiveScene {
    LayoutArchive::Windows windows;
    std::map<StripKey, Strip> strips;

    LiveScene() {
        // The third window has neither a number nor a bundle, to cover the archive's optional
        // values.
        for (auto record : {window(1, 41, "com.example.Editor", "Notes"), window(2, 42, "com.example.Editor", "Drafts"),
                            window(3, std::nullopt, std::nullopt, "Scratch")}) {
            windows.emplace(record->identifier, record);
        }
        Strip strip;
        // The active index 1 picks engine window 2, whose number 42 is what the archive records as
        // the focused window.
        strip.columns.push_back(Column({WindowIdentifier(1), WindowIdentifier(2)}, {0.25, 0.75}, 1,
                                       ColumnWidth::proportion(0.5), false, ColumnPresentation::tabbed));
        strip.columns.push_back(Column(WindowIdentifier(3), ColumnWidth::fixed(640), true, ColumnPresentation::stacked));
        strips.emplace(StripKey{"display-A", 1, 0}, strip);
        // An empty strip is left out.
        strips.emplace(StripKey{"display-A", 1, 1}, Strip());
    }
};

// Entries of an earlier file: strip 3 of that file held a Mail column (window 52 focused, 53
// active) and a column whose active window is gone; window 42 is live again.
std::vector<PendingArchivedWindow> earlierEntries() {
    const StripKey key{"display-B", 7, 2};
    ArchivedColumn mail{ColumnWidth::proportion(0.75), false, ColumnPresentation::stacked, 2, {}};
    // Only the second and third of these are returned as pending entries. The third has no
    // last-seen date, which the golden file must keep as missing.
    mail.windows = {{50, "com.example.Mail", "Gone", 0.2, 1000},
                    {51, "com.example.Mail", "Inbox", 0.5, 1000},
                    {52, "com.example.Mail", "Sent", 0.5, std::nullopt}};
    ArchivedColumn orphan{ColumnWidth::fixed(300), false, ColumnPresentation::stacked, 1, {}};
    // The active index 1 points at the second window, for which no entry is returned, so the first
    // has to be archived without the active window of its column.
    orphan.windows = {{std::nullopt, std::nullopt, "Orphan", 1, 2000}, {60, std::nullopt, "Claimed", 1, 2000}};
    ArchivedColumn editor{ColumnWidth::proportion(0.5), false, ColumnPresentation::stacked, 0, {}};
    editor.windows = {{42, "com.example.Editor", "Drafts", 1, 1000}};
    // The entries are deliberately out of order: column 1 comes before column 0, and window 2
    // before window 1. A position reads as strip and column, then window.
    return {
        {key, {{3, 1}, 0}, orphan, orphan.windows[0], false},
        {key, {{3, 0}, 2}, mail, mail.windows[2], true},
        {key, {{3, 0}, 1}, mail, mail.windows[1], false},
        {{"display-A", 1, 0}, {{1, 0}, 0}, editor, editor.windows[0], false},
    };
}

TEST(LayoutArchiveTests, TheArchiveOfLiveAndPendingWindowsIsTheGoldenFile) {
    const LiveScene scene;
    const LayoutArchive archive(scene.strips, scene.windows, earlierEntries(), now, defaultWidth);
    // The comparison is of the whole text, so a change in key order, spacing or number format
    // fails here too, and not just a change of content.
    EXPECT_EQ(encode(archive), golden());
}

TEST(LayoutArchiveTests, TheGoldenFileReadsBackAsWritten) {
    const auto archive = decode(golden());
    EXPECT_EQ(encode(archive), golden());
    ASSERT_EQ(archive.strips.size(), 2u);
    // "identifier" and "focusedWindow" are window numbers, never engine identifiers.
    EXPECT_EQ(archive.strips[0].focusedWindow, 42u);
    EXPECT_EQ(archive.strips[0].columns[0].windows[1].windowNumber, 42u);
    EXPECT_FALSE(archive.strips[0].columns[1].windows[0].windowNumber.has_value());
    // This is the Mail window at index 2 in the earlier file. It follows the one at index 1
    // although its entry was passed first, so the stored positions decide the order.
    EXPECT_FALSE(archive.strips[1].columns[0].windows[1].lastSeen.has_value());
}

TEST(LayoutArchiveTests, NothingToArchiveStillWritesAnEmptyList) {
    EXPECT_EQ(encode(LayoutArchive({}, {}, {}, now, defaultWidth)), R"({"strips":[]})");
}

TEST(LayoutArchiveTests, PendingWindowsArePrunedAfterSevenDaysAndKeepTheirIndices) {
    const std::string text = R"({"strips":[{"key":{"displayUUID":"D","space":1},"focusedWindow":3,"columns":[)"
                             R"({"width":{"fixed":{"_0":500}},"isFullWidth":false,"presentation":"stacked",)"
                             R"("activeWindowIndex":0,"windows":[)"
                             R"({"identifier":1,"title":"Old","heightShare":0.3,"lastSeen":1000},)"
                             R"({"identifier":2,"title":"Week","heightShare":0.3,"lastSeen":1000.5},)"
                             R"({"identifier":3,"title":"Never","heightShare":0.4,"lastSeen":null}]}]}]})";
    // The clock is set so that the window seen at 1000.5 is exactly as old as the limit and stays.
    // The one seen at 1000 is half a second older and is dropped, while the one without a date is
    // kept.
    const auto pending = decode(text).pendingWindows(1000.5 + LayoutArchive::retentionPeriod);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].window.title, "Week");  // seen exactly seven days ago
    // The index is still 1 although the window before it was pruned: positions refer to the file,
    // not to the remaining list.
    EXPECT_EQ(pending[0].position, (ArchivedPosition{{0, 0}, 1}));
    EXPECT_FALSE(pending[0].isFocused);
    EXPECT_EQ(pending[1].window.title, "Never");
    EXPECT_EQ(pending[1].position, (ArchivedPosition{{0, 0}, 2}));
    EXPECT_TRUE(pending[1].isFocused);
    EXPECT_EQ(pending[1].stripKey, (StripKey{"D", 1, 0}));
    // Each entry carries its column as it was in the file, with the pruned window still in it.
    EXPECT_EQ(pending[1].column.windows.size(), 3u);
}

TEST(LayoutArchiveTests, DecodingFailsAsAWholeOnlyForMissingOrMistypedValues) {
    const std::string column = R"({"width":{"fixed":{"_0":500}},"isFullWidth":false,"presentation":"stacked",)"
                               R"("activeWindowIndex":0,"windows":[{"title":"T","heightShare":1}]})";
    struct Case {
        const char* name;
        std::string text;
        bool decodes;
    };
    // The good cases show that a missing workspace and unknown keys are accepted. Each of the
    // others has one wrong or missing value deep inside, and that one value must make the whole
    // decode throw.
    const std::vector<Case> cases = {
        {"no workspace", R"({"strips":[{"key":{"displayUUID":"D","space":4},"columns":[)" + column + "]}]}", true},
        {"unknown keys", R"({"strips":[],"version":3})", true},
        {"no space", R"({"strips":[{"key":{"displayUUID":"D"},"columns":[]}]})", false},
        {"no strips", R"({})", false},
        {"both widths", fileWithColumn(R"({"width":{"fixed":{"_0":5},"proportion":{"_0":0.5}},"isFullWidth":false,)"
                                       R"("presentation":"stacked","activeWindowIndex":0,"windows":[]})"),
         false},
        {"no title", fileWithColumn(R"({"width":{"fixed":{"_0":5}},"isFullWidth":false,"presentation":"stacked",)"
                                    R"("activeWindowIndex":0,"windows":[{"heightShare":1}]})"),
         false},
        {"negative number", fileWithColumn(R"({"width":{"fixed":{"_0":5}},"isFullWidth":false,)"
                                           R"("presentation":"stacked","activeWindowIndex":0,"windows":[)" +
                                           windowObject(R"(,"identifier":-4)") + "]}"),
         false},
        {"unknown presentation", fileWithColumn(R"({"width":{"fixed":{"_0":5}},"isFullWidth":false,)"
                                                R"("presentation":"fanned","activeWindowIndex":0,"windows":[]})"),
         false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.decodes) {
            EXPECT_NO_THROW(decode(entry.text));
        } else {
            EXPECT_THROW(decode(entry.text), DecodingError);
        }
    }
    // Reads the first case again, so that case has to stay at the head of the list. Its missing
    // workspace becomes 0.
    EXPECT_EQ(decode(cases[0].text).strips[0].key, (StripKey{"D", 4, 0}));
}

TEST(LayoutArchiveTests, ValuesOutOfRangeReadAsMissingOnes) {
    struct Case {
        const char* name;
        // Width and shares are kept as JSON text, so each case reaches the decoder exactly as
        // written.
        std::string width;
        std::string shares[2];
        int active;
        ColumnWidth expectedWidth;
        double expectedShares[2];
        int expectedActive;
    };
    // One bad share resets both windows to equal shares: 0 and 0.75 become 0.5 and 0.5, not 0.5
    // and 0.75. A bad width becomes the default, and an active index of 2 or -1 in a column of two
    // becomes 0.
    const std::vector<Case> cases = {
        {"in range", R"({"fixed":{"_0":400}})", {"0.25", "0.75"}, 1, ColumnWidth::fixed(400), {0.25, 0.75}, 1},
        {"zero width", R"({"fixed":{"_0":0}})", {"0.25", "0.75"}, 0, defaultWidth, {0.25, 0.75}, 0},
        {"negative proportion", R"({"proportion":{"_0":-0.5}})", {"0.5", "0.5"}, 0, defaultWidth, {0.5, 0.5}, 0},
        {"zero share", R"({"fixed":{"_0":400}})", {"0", "0.75"}, 0, ColumnWidth::fixed(400), {0.5, 0.5}, 0},
        {"negative share", R"({"fixed":{"_0":400}})", {"0.5", "-2"}, 0, ColumnWidth::fixed(400), {0.5, 0.5}, 0},
        {"active past the end", R"({"fixed":{"_0":400}})", {"0.5", "0.5"}, 2, ColumnWidth::fixed(400), {0.5, 0.5}, 0},
        {"negative active", R"({"fixed":{"_0":400}})", {"0.5", "0.5"}, -1, ColumnWidth::fixed(400), {0.5, 0.5}, 0},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto text = fileWithColumn(R"({"width":)" + entry.width +
                                         R"(,"isFullWidth":false,"presentation":"stacked","activeWindowIndex":)" +
                                         std::to_string(entry.active) + R"(,"windows":[)" +
                                         R"({"title":"A","heightShare":)" + entry.shares[0] + "}," +
                                         R"({"title":"B","heightShare":)" + entry.shares[1] + "}]}");
        const auto column = decode(text).strips.at(0).columns.at(0);
        EXPECT_EQ(column.width, entry.expectedWidth);
        EXPECT_DOUBLE_EQ(column.windows[0].heightShare, entry.expectedShares[0]);
        EXPECT_DOUBLE_EQ(column.windows[1].heightShare, entry.expectedShares[1]);
        EXPECT_EQ(column.activeWindowIndex, entry.expectedActive);
    }
}

// The archive is built from strips that still name windows missing from the window table, so each
// such window has to be skipped.
TEST(LayoutArchiveTests, WindowsNoLongerManagedAreLeftOut) {
    LiveScene scene;
    scene.windows.erase(WindowIdentifier(1));
    scene.windows.erase(WindowIdentifier(3));
    const auto archive = LayoutArchive(scene.strips, scene.windows, now, defaultWidth);
    ASSERT_EQ(archive.strips.size(), 1u);
    // The column of the closed window 3 is gone; Drafts stays the active window of its column.
    ASSERT_EQ(archive.strips[0].columns.size(), 1u);
    const auto& column = archive.strips[0].columns[0];
    ASSERT_EQ(column.windows.size(), 1u);
    EXPECT_EQ(column.windows[0].title, "Drafts");
    // Drafts was at index 1. With Notes gone it is at 0, so the index must follow the window and
    // not keep its old number.
    EXPECT_EQ(column.activeWindowIndex, 0);

    // With no window left the columns and then the strip itself go, so nothing empty is written.
    scene.windows.clear();
    EXPECT_TRUE(LayoutArchive(scene.strips, scene.windows, now, defaultWidth).strips.empty());
}

TEST(LayoutArchiveTests, AValueThatIsNotFiniteCostsOnlyItselfAndTheRestIsSaved) {
    TemporaryDirectory directory;
    LiveScene scene;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The filled strip has to be the first in the map; the other one has no columns to change.
    Strip& strip = scene.strips.begin()->second;
    strip.columns[0].heightShares = {nan, 0.75};
    strip.columns[1].width = ColumnWidth::fixed(std::numeric_limits<double>::infinity());

    const auto file = directory.path() / "Ovra" / "layout.json";
    // JSON has no form for NaN or infinity, so the save can succeed only if the values are
    // replaced while the archive is built from the live strips.
    ASSERT_TRUE(LayoutArchive(scene.strips, scene.windows, now, defaultWidth).save(file));
    const auto saved = decode(contents(file));
    const auto& columns = saved.strips.at(0).columns;
    // The NaN share takes its neighbour's 0.75 with it: both windows get an equal half.
    EXPECT_DOUBLE_EQ(columns[0].windows[0].heightShare, 0.5);
    EXPECT_DOUBLE_EQ(columns[0].windows[1].heightShare, 0.5);
    EXPECT_EQ(columns[1].width, defaultWidth);
    EXPECT_EQ(columns[1].windows[0].title, "Scratch");
}

TEST(LayoutArchiveTests, SavingMakesAPrivateFolderEachTimeAndWritesAPrivateFile) {
    TemporaryDirectory directory;
    const auto folder = directory.path() / "data" / "Ovra";
    const auto file = folder / "layout.json";
    const LiveScene scene;
    const LayoutArchive archive(scene.strips, scene.windows, now, defaultWidth);

    ASSERT_TRUE(archive.save(file));
    // Only the owner may enter the folder or read the file, which holds window titles.
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(permissions(file), 0600u);
    // Equality covers the dates too, so the half second in `now` has to survive the trip through
    // text.
    EXPECT_EQ(decode(contents(file)), archive);

    // A folder removed while the application runs is made again by the next save.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(LayoutArchive().save(file));
    EXPECT_EQ(permissions(folder), 0700u);
    EXPECT_EQ(contents(file), R"({"strips":[]})");
}

TEST(LayoutArchiveTests, AnArchiveThatCannotBeEncodedLeavesThePreviousFile) {
    TemporaryDirectory directory;
    const auto file = directory.path() / "layout.json";
    ASSERT_TRUE(LayoutArchive().save(file));
    ArchivedColumn column;
    // The archived column is filled in directly, so the NaN is not replaced as it would be for a
    // live strip, and encoding has to fail.
    column.windows = {{1, std::nullopt, "T", std::numeric_limits<double>::quiet_NaN(), now}};
    const LayoutArchive broken({ArchivedStrip{{"D", 1, 0}, std::nullopt, {column}}});
    EXPECT_FALSE(broken.save(file));
    // The save must have finished encoding before it touches the target; otherwise the earlier
    // content would be lost.
    EXPECT_EQ(contents(file), R"({"strips":[]})");
}

TEST(LayoutArchiveTests, AMissingFileReadsAsEmptyWithoutAWord) {
    RecordedEngineLog log;
    TemporaryDirectory directory;
    // A missing file is the normal state of a first start, so it gives an empty archive and no log
    // entry.
    EXPECT_EQ(LayoutArchive::read(directory.path() / "layout.json", defaultWidth, *log), LayoutArchive());
    EXPECT_TRUE(log.messages().empty());
}

TEST(LayoutArchiveTests, AFileThatCannotBeReadIsSetAsideOnceAndLogged) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // The reasons are fragments looked for inside the log message. The padding alone is as long as
    // the size limit, so the JSON around it takes the file over.
    const std::vector<Case> cases = {
        {"not JSON", "{\"strips\": [", "not valid JSON"},
        {"missing key", R"({"strips":[{"columns":[]}]})", "strips.Index 0"},
        // Both would decode without the limits: the extra key is ignored.
        {"too deep", R"({"strips":[],"extra":)" + std::string(20, '[') + std::string(20, ']') + "}", "nested deeper"},
        {"too large", R"({"strips":[],"padding":")" + std::string(LayoutArchive::maximumFileSize, 'x') + "\"}",
         "larger than"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The log and the directory are new for each case, so the count of messages starts at zero
        // and no earlier copy is in the way.
        RecordedEngineLog log;
        TemporaryDirectory directory;
        const auto file = directory.path() / "layout.json";
        write(file, entry.text);

        EXPECT_EQ(LayoutArchive::read(file, defaultWidth, *log), LayoutArchive());
        EXPECT_FALSE(std::filesystem::exists(file));
        // The copy must hold the very bytes that failed, so that nothing of the user's layout is
        // lost.
        EXPECT_EQ(contents(directory.path() / "layout.json.unreadable"), entry.text);
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(entry.reason), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("set aside as layout.json.unreadable"), std::string::npos) << messages[0];

        // The next start finds no file, says nothing more and keeps what was set aside.
        EXPECT_EQ(LayoutArchive::read(file, defaultWidth, *log), LayoutArchive());
        EXPECT_EQ(log.messages().size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(directory.path() / "layout.json.unreadable"));
    }
}

// A save killed before its rename leaves its temporary file behind; a hundred kills left nine.
TEST(LayoutArchiveTests, ReadingRemovesTheTemporaryFilesOfKilledSaves) {
    TemporaryDirectory directory;
    const auto file = directory.path() / "layout.json";
    ASSERT_TRUE(LayoutArchive().save(file));
    // The first two are leftovers to be removed. The third will be locked, and the fourth belongs
    // to a different file name.
    for (const char* name : {".layout.json.Ab3xYz", ".layout.json.000000", ".layout.json.InUse0", ".other.json.Ab3xYz"}) {
        write(directory.path() / name, "partial");
    }
    // A save in progress in another process holds its temporary file locked.
    const int inUse = ::open((directory.path() / ".layout.json.InUse0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    // An flock belongs to the open file description, so a lock held here also conflicts when
    // read() opens the same file in this process. The descriptor has to stay open until that call
    // returns.
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    EXPECT_EQ(LayoutArchive::read(file, defaultWidth, *test::discardedLog()), LayoutArchive());
    ::close(inUse);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / ".layout.json.Ab3xYz"));
    EXPECT_FALSE(std::filesystem::exists(directory.path() / ".layout.json.000000"));
    EXPECT_TRUE(std::filesystem::exists(directory.path() / ".layout.json.InUse0"));
    EXPECT_TRUE(std::filesystem::exists(directory.path() / ".other.json.Ab3xYz"));
    EXPECT_EQ(contents(file), R"({"strips":[]})");
}

// The first copy holds what the user had before things went wrong.
TEST(LayoutArchiveTests, ACopySetAsideBeforeIsNeverReplaced) {
    RecordedEngineLog log;
    TemporaryDirectory directory;
    const auto file = directory.path() / "layout.json";
    write(directory.path() / "layout.json.unreadable", "first");
    write(file, "second");

    EXPECT_EQ(LayoutArchive::read(file, defaultWidth, *log), LayoutArchive());
    EXPECT_EQ(contents(directory.path() / "layout.json.unreadable"), "first");
    // The full text is compared because it has to tell the user that this file, unlike the earlier
    // copy, will not be kept.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"The layout archive could not be read (The text is not "
                                                       "valid JSON.); an earlier copy is kept as layout.json."
                                                       "unreadable, so this one is replaced at the next save"});
    // The unreadable file is still in place after the read, and the save must be able to replace
    // it.
    ASSERT_TRUE(LayoutArchive().save(file));
    EXPECT_EQ(contents(file), R"({"strips":[]})");
}

// Opening a FIFO for reading waits for a writer: the start would hang for ever.
TEST(LayoutArchiveTests, AFifoInPlaceOfTheFileIsSetAsideAtOnce) {
    RecordedEngineLog log;
    TemporaryDirectory directory;
    const test::Fifo fifo(directory.path() / "layout.json");
    ASSERT_TRUE(fifo.created());

    // Starts with one strip, so the comparison with an empty archive also proves that the read ran
    // and assigned its result.
    LayoutArchive archive({ArchivedStrip{{"D", 1, 0}, std::nullopt, {}}});
    // The read runs under a time limit, so a blocking open fails the test and does not hang the
    // whole run.
    EXPECT_TRUE(fifo.returnsWithin(5, [&] { archive = LayoutArchive::read(fifo.path(), defaultWidth, *log); }));
    EXPECT_EQ(archive, LayoutArchive());
    // The thing set aside is still a FIFO, so it was moved under the new name and not copied by
    // reading it.
    EXPECT_EQ(std::filesystem::status(directory.path() / "layout.json.unreadable").type(),
              std::filesystem::file_type::fifo);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"The layout archive could not be read (not a regular "
                                                       "file); it was set aside as layout.json.unreadable"});
}

// A save killed at any moment leaves a file that reads as either archive, never a broken one.
TEST(LayoutArchiveTests, ASaveKilledMidwayLeavesTheOldFileOrTheNewOne) {
    TemporaryDirectory directory;
    const auto file = directory.path() / "Ovra" / "layout.json";
    const LiveScene scene;
    const LayoutArchive first(scene.strips, scene.windows, now, defaultWidth);
    LayoutArchive second = first;
    // The second archive has 201 strips against one, which makes its file far longer. A partial
    // write or a mix of both would then match neither.
    for (int copy = 0; copy < 200; ++copy) second.strips.push_back(first.strips[0]);
    ASSERT_TRUE(first.save(file));

    for (int round = 0; round < 5; ++round) {
        // The child uses this pipe to tell the parent that it is saving, so the kill does not land
        // before the first save.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Saves without end, the second archive on even counts and the first on odd ones, so
            // the kill is likely to land inside a save. The child never leaves this loop and so
            // never returns into the test framework.
            for (long count = 0;; ++count) {
                (count % 2 ? first : second).save(file);
                // The signal goes out once, after round + 1 saves: in round 0 the last finished
                // one is the second archive, in round 1 the first. The odd cast discards the
                // result of write without a compiler warning.
                if (count == round) (void)!::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // Waits for the child's byte. The parent has closed its own writing end, so a child that
        // died early gives 0 here and not an endless wait.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it has ended before the file is read. The status then
        // confirms that the signal ended it and not an exit of its own.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const auto text = contents(file);
        // A cut-off file would throw here and fail the test before the comparison.
        const auto read = decode(text);
        EXPECT_TRUE(read == first || read == second);
    }
}

}  // namespace
}  // namespace ovra
