/*
 * Reads real files, links, folders and a FIFO through FileContents::read and checks the status,
 * bytes and problem text. A path that leads nowhere is missing and has no problem text, while
 * something present but unusable is unreadable and says why.
 */
#include "Platform/FileContents.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Support/Fifo.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;
using Status = FileContents::Status;

// A file of exactly this size is still accepted; one more byte is too many.
constexpr std::size_t limit = 100'000;  // above one read's worth, so the limit is met mid-file

// The stream empties an existing file and closes at the end of the statement, so the next read
// sees exactly this text.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(FileContentsTests, ARegularFileIsReadWholeUpToTheLimit) {
    test::TemporaryDirectory directory;
    // The explicit length of 9 keeps the NUL and the ff byte: seven characters of JSON and these
    // two. Without it the string would end at the NUL.
    const std::string cases[] = {"", std::string("{\"a\":1}\0\xff", 9), std::string(limit, 'x')};
    for (const auto& text : cases) {
        write(directory.path() / "file", text);
        const auto contents = FileContents::read(directory.path() / "file", limit);
        EXPECT_EQ(contents.status, Status::read) << text.size();
        EXPECT_EQ(contents.bytes, text);
    }
    // Through a link too: the user's own folders may hold links to their files.
    fs::create_symlink(directory.path() / "file", directory.path() / "link");
    // The loop wrote the same file each time, so the link now leads to the last case.
    EXPECT_EQ(FileContents::read(directory.path() / "link", limit).bytes, cases[2]);

    // A file over the limit is refused whole, not cut to the limit.
    write(directory.path() / "file", std::string(limit + 1, 'x'));
    const auto tooLarge = FileContents::read(directory.path() / "file", limit);
    EXPECT_EQ(tooLarge.status, Status::unreadable);
    EXPECT_EQ(tooLarge.problem, "larger than 100000 bytes");
    EXPECT_TRUE(tooLarge.bytes.empty());
}

TEST(FileContentsTests, NothingAtThePathIsMissing) {
    test::TemporaryDirectory directory;
    write(directory.path() / "file", "x");
    // The last name is absent, then a folder above it, then a regular file stands where a folder
    // is needed. The system reports the last differently, yet it counts as missing too.
    for (const fs::path& path : {directory.path() / "absent", directory.path() / "absent" / "file",
                                 directory.path() / "file" / "below"}) {
        const auto contents = FileContents::read(path, limit);
        EXPECT_EQ(contents.status, Status::missing) << path;
        EXPECT_TRUE(contents.problem.empty()) << path;
    }
}

// Opening a FIFO for reading would wait for a writer for ever.
TEST(FileContentsTests, AnythingButARegularFileIsRefusedAtOnce) {
    test::TemporaryDirectory directory;
    const test::Fifo fifo(directory.path() / "fifo");
    ASSERT_TRUE(fifo.created());
    fs::create_directory(directory.path() / "folder");
    fs::create_symlink(fifo.path(), directory.path() / "link-to-fifo");
    // The link itself exists, so it is unreadable with the system's message, although its target
    // is absent.
    fs::create_symlink(directory.path() / "nowhere", directory.path() / "dangling");
    const struct {
        fs::path path;
        const char* problem;
    } cases[] = {
        {fifo.path(), "not a regular file"},
        {directory.path() / "link-to-fifo", "not a regular file"},
        {directory.path() / "folder", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {directory.path() / "dangling", "No such file or directory"},
    };
    for (const auto& example : cases) {
        FileContents contents;
        // The bound of five turns a read that blocks on the FIFO into a failed check instead of a
        // hung run.
        EXPECT_TRUE(fifo.returnsWithin(5, [&] { contents = FileContents::read(example.path, limit); }))
            << example.path;
        EXPECT_EQ(contents.status, Status::unreadable) << example.path;
        EXPECT_EQ(contents.problem, example.problem) << example.path;
    }
}

}  // namespace
}  // namespace ovra::platform
