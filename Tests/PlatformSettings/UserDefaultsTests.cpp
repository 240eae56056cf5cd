/*
 * Exercises a settings store that keeps one JSON file for each domain, using real files in a
 * folder made fresh for the running test. Many tests set values, release the store and open it
 * again to see what reached the disk. The release matters: openings of the same domain and folder
 * share one instance while somebody holds it, so a second opening would otherwise answer from
 * memory. Others put damaged files, a FIFO, stale temporary files or oversized values in the way
 * and check what is kept, refused and reported.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "Platform/UserDefaults.hpp"
#include "Support/Fifo.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTests : public ::testing::Test {
protected:
    // Uses a folder named after the running test, below OVRA_TEST_OUTPUT when that is set and the
    // system's temporary folder otherwise. Leftovers of an earlier run are removed first; nothing
    // here cleans up afterwards.
    void SetUp() override {
        const char* output = std::getenv("OVRA_TEST_OUTPUT");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory = fs::path(output ? output : fs::temp_directory_path().string()) /
                    "UserDefaults" / info->name();
        fs::remove_all(directory);
        fs::create_directories(directory);
    }

    std::shared_ptr<UserDefaults> open() { return UserDefaults::open(domain, directory); }
    fs::path file() const { return directory / (domain + ".json"); }
    void writeFile(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    static std::string contents(const fs::path& path) {
        std::ifstream stream(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    }

    const std::string domain = "com.tolvanix.Ovra";
    fs::path directory;
};

TEST_F(UserDefaultsTests, ValuesKeepTheirTypesAcrossOpenings) {
    // The length is given because the NUL would end a plain literal: 7 bytes of JSON, the NUL, 2
    // bytes that are not UTF-8 and 7 of text make 17.
    const std::string bytes("{\"a\":1}\0\xff\xfe binary", 17);
    {
        auto defaults = open();
        ASSERT_TRUE(defaults);
        EXPECT_FALSE(defaults->value("preferences"));
        EXPECT_TRUE(defaults->set("preferences", UserDefaults::Data{bytes}));
        EXPECT_TRUE(defaults->set("name", std::string("Ovra")));
        EXPECT_TRUE(defaults->set("count", 2.5));
        EXPECT_TRUE(defaults->set("enabled", true));
        EXPECT_TRUE(defaults->set("name", std::string("Ovra 2")));
    }
    auto reopened = open();
    EXPECT_EQ(reopened->data("preferences"), UserDefaults::Data{bytes});
    EXPECT_EQ(reopened->value("name"), UserDefaults::Value(std::string("Ovra 2")));
    EXPECT_EQ(reopened->value("count"), UserDefaults::Value(2.5));
    EXPECT_EQ(reopened->value("enabled"), UserDefaults::Value(true));
    // A value of another type is not data.
    EXPECT_FALSE(reopened->data("name"));
}

// Settings are JSON: the file shows them as JSON, for people to read and edit.
TEST_F(UserDefaultsTests, DataThatIsAJsonDocumentIsWrittenAsThatJson) {
    auto defaults = open();
    // The document is already compact with its keys in order, so writing it as JSON loses nothing.
    // The two bytes 00 FF set next are not JSON and become the base64 text AP8=. The file sorts
    // its keys too: binary comes first although it was set second.
    ASSERT_TRUE(defaults->set("preferences", UserDefaults::Data{R"({"bindings":{},"innerGap":8,"name":"Øvra"})"}));
    ASSERT_TRUE(defaults->set("binary", UserDefaults::Data{std::string("\0\xff", 2)}));
    EXPECT_EQ(contents(file()), R"({
  "binary": {
    "data": "AP8="
  },
  "preferences": {
    "json": {
      "bindings": {},
      "innerGap": 8,
      "name": "Øvra"
    }
  }
}
)");
}

// Whatever form the file gives a value, it reads back as the very bytes that were stored.
TEST_F(UserDefaultsTests, EveryDataValueReadsBackByteForByte) {
    // nested(2) gives [[]]. The file wraps a value in two objects, the domain's and the one naming
    // its type, so nested(62) makes 64 levels and nested(63) makes 65.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // A value can be shown as JSON if writing it out again gives the same bytes. 10.0 would come
    // back as 10, so it has to be kept as base64; the largest unsigned 64-bit number must come
    // through without rounding.
    const std::string values[] = {
        R"({"a":[1,0.35,-2],"b":null,"c":"x/y"})",
        R"("text")", "null", "18446744073709551615",
        // JSON that the writer would write otherwise: kept as base64.
        R"({"b":1, "a":2})", R"({"b":1,"a":2})", "1e2", "10.0", R"("\u00e9")", R"("x\/y")", "{\"a\":1}\n",
        "not json", "", std::string("\xff\xfe", 2),
        // Around the deepest document the file can hold inside its two own levels.
        nested(61), nested(62), nested(63),
    };
    {
        auto defaults = open();
        for (std::size_t index = 0; index < std::size(values); ++index) {
            ASSERT_TRUE(defaults->set("value" + std::to_string(index), UserDefaults::Data{values[index]})) << index;
        }
    }
    auto reopened = open();
    EXPECT_FALSE(reopened->unreadableFile());
    for (std::size_t index = 0; index < std::size(values); ++index) {
        EXPECT_EQ(reopened->data("value" + std::to_string(index)), UserDefaults::Data{values[index]}) << values[index];
    }
}

// Files of earlier versions, and the one scripts/run seeds, hold data as base64.
TEST_F(UserDefaultsTests, Base64DataOfEarlierFilesStillReadsAndAHandEditedDocumentReadsAsItsJson) {
    writeFile("{\n  \"preferences\": {\n    \"data\": \"eyJtb2RlbENvbnRleHRTZXJ2ZXJFbmFibGVkIjp0cnVlfQ==\"\n  }\n}\n");
    {
        auto defaults = open();
        EXPECT_EQ(defaults->data("preferences"), UserDefaults::Data{R"({"modelContextServerEnabled":true})"});
        // Setting an unrelated key rewrites the whole file, which also turns the old base64 entry
        // into readable JSON.
        ASSERT_TRUE(defaults->set("other", true));
    }
    EXPECT_NE(contents(file()).find(R"("json": {
      "modelContextServerEnabled": true
    })"), std::string::npos) << contents(file());

    // The earlier instance is gone by now, so open() reads this text. The bytes returned are the
    // compact form, not the ones typed: keys sorted, spaces dropped, 10.0 written as 10.
    writeFile(R"({"preferences": {"json": {"outerGap": 10.0, "innerGap" : [ 4 ] }}})");
    EXPECT_EQ(open()->data("preferences"), UserDefaults::Data{R"({"innerGap":[4],"outerGap":10})"});
}

TEST_F(UserDefaultsTests, WritesAPrivateFileAtomically) {
    auto defaults = open();
    ASSERT_TRUE(defaults->set("key", std::string("value")));
    struct stat attributes {};
    ASSERT_EQ(::stat(file().c_str(), &attributes), 0);
    EXPECT_EQ(attributes.st_mode & 0777, 0600u);
    // Only the domain's file remains: the temporary file was renamed over it.
    std::size_t entries = 0;
    // The iterator also lists names that begin with a dot, so a forgotten temporary file would be
    // counted.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(UserDefaultsTests, CreatesMissingFoldersPrivateWhateverTheUmask) {
    auto defaults = UserDefaults::open(domain, directory / "nested" / "folder");
    // With a umask of 0 the system removes no permission bits, so a folder is 0700 only if the
    // code asks for that. The result is asserted after the mask is restored: the mask belongs to
    // the process, and a failed ASSERT would leave the test with it changed.
    const mode_t oldMask = ::umask(0);
    const bool saved = defaults->set("key", true);
    ::umask(oldMask);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(fs::exists(directory / "nested" / "folder" / (domain + ".json")));
    for (const fs::path& folder : {directory / "nested", directory / "nested" / "folder"}) {
        struct stat attributes {};
        ASSERT_EQ(::stat(folder.c_str(), &attributes), 0) << folder;
        EXPECT_EQ(attributes.st_mode & 07777, 0700u) << folder;
    }
}

// Replacing it unseen at the next write would lose every setting the user had.
TEST_F(UserDefaultsTests, AnUnreadableFileIsSetAsideOnceAndTheDomainStartsEmpty) {
    // One bad entry condemns the file: in the seventh text the sound value ok is lost along with
    // bad, so the domain starts empty, not half filled.
    const std::string damaged[] = {
        "not json",
        "[1, 2]",
        "{\"key\": 3}",                                  // a value without its type
        "{\"key\": {\"data\": \"not base64!\"}}",
        "{\"key\": {\"data\": 5}}",
        "{\"key\": {\"number\": \"3\"}}",
        "{\"ok\": {\"boolean\": true}, \"bad\": {\"colour\": 1}}",
        std::string("{\"key\": {\"text\": \"\xff\"}}"),  // invalid UTF-8
    };
    const fs::path aside = directory / (domain + ".json.unreadable");
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        // Without this the second round would find the copy of the first and end as
        // earlierCopyKept.
        fs::remove(aside);
        writeFile(text);
        auto defaults = open();
        ASSERT_TRUE(defaults);
        EXPECT_FALSE(defaults->value("key"));
        EXPECT_FALSE(defaults->value("ok"));
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_EQ(contents(aside), text);
        ASSERT_TRUE(defaults->unreadableFile());
        EXPECT_EQ(defaults->unreadableFile()->outcome, UnreadableFile::Outcome::setAside);

        ASSERT_TRUE(defaults->set("fresh", 1.0));
        defaults.reset();
        EXPECT_EQ(open()->value("fresh"), UserDefaults::Value(1.0));
        EXPECT_FALSE(open()->unreadableFile());
    }
    // The copy set aside first is the one kept: the file damaged later is replaced instead.
    writeFile("damaged again");
    // The loop left its last text at the aside path, so this damage stays where it is until the
    // next set() overwrites it.
    auto defaults = open();
    EXPECT_EQ(contents(aside), damaged[std::size(damaged) - 1]);
    EXPECT_EQ(contents(file()), "damaged again");
    ASSERT_TRUE(defaults->unreadableFile());
    EXPECT_EQ(defaults->unreadableFile()->outcome, UnreadableFile::Outcome::earlierCopyKept);
    ASSERT_TRUE(defaults->set("fresh", 2.0));
    defaults.reset();
    EXPECT_EQ(open()->value("fresh"), UserDefaults::Value(2.0));
}

// Opening a FIFO for reading waits for a writer: the start would hang for ever.
TEST_F(UserDefaultsTests, AFifoInPlaceOfTheFileIsSetAsideAtOnce) {
    const test::Fifo fifo(file());
    ASSERT_TRUE(fifo.created());
    std::shared_ptr<UserDefaults> defaults;
    EXPECT_TRUE(fifo.returnsWithin(5, [&] { defaults = open(); }));
    ASSERT_TRUE(defaults);
    // status() asks for the type without opening the file; reading it with contents() could itself
    // wait for a writer.
    EXPECT_EQ(fs::status(directory / (domain + ".json.unreadable")).type(), fs::file_type::fifo);
    ASSERT_TRUE(defaults->set("fresh", 1.0));
    defaults.reset();
    EXPECT_EQ(open()->value("fresh"), UserDefaults::Value(1.0));
}

TEST_F(UserDefaultsTests, ANumberThatIsNotFiniteIsRefused) {
    auto defaults = open();
    ASSERT_TRUE(defaults->set("gap", 8.0));
    EXPECT_FALSE(defaults->set("gap", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(defaults->set("gap", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(defaults->value("gap"), UserDefaults::Value(8.0));
    defaults.reset();
    EXPECT_EQ(open()->value("gap"), UserDefaults::Value(8.0));
}

TEST_F(UserDefaultsTests, AFailedWriteIsReportedAndTheValueStaysInMemory) {
    fs::create_directories(directory / "blocked");
    std::ofstream(directory / "blocked" / "file") << "x";
    // The folder given here is an ordinary file, so nothing can be created inside it, whoever runs
    // the test. Opening still succeeds. Unlike a refused value, one whose write failed remains
    // readable from this instance, and the false from set() is the sign that it was not saved.
    auto defaults = UserDefaults::open(domain, directory / "blocked" / "file");
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->set("key", true));
    EXPECT_EQ(defaults->value("key"), UserDefaults::Value(true));
}

// Whatever is saved must read back at the next start, or the whole domain is lost then.
TEST_F(UserDefaultsTests, AValueThatWouldMakeTheFileTooLargeToReadIsRefused) {
    constexpr std::size_t readingLimit = 16 * 1024 * 1024;
    std::size_t overhead = 0;
    {
        auto defaults = open();
        ASSERT_TRUE(defaults->set("big", std::string("x")));
        // An x needs no escaping and adds one byte, so the file size less the single x is the
        // fixed cost of the JSON around the text.
        overhead = fs::file_size(file()) - 1;
    }
    const std::string largest(readingLimit - overhead, 'x');
    {
        auto defaults = open();
        ASSERT_TRUE(defaults->set("big", largest));
        EXPECT_EQ(fs::file_size(file()), readingLimit);
    }
    ASSERT_EQ(open()->value("big"), UserDefaults::Value(largest));

    ASSERT_TRUE(open()->set("big", std::string("small")));
    const auto savedFile = fs::file_size(file());
    auto defaults = open();
    struct Case {
        const char* key;
        UserDefaults::Value value;
    };
    // The two texts fill the limit alone, and the JSON around them goes over it. The last value is
    // smaller, 12582912 bytes, but base64 turns 3 bytes into 4 characters, which is 16777216
    // before the JSON is added.
    const Case refused[] = {
        {"big", std::string(readingLimit, 'x')},       // replacing a value
        {"other", std::string(readingLimit, 'x')},     // a new key
        {"other", UserDefaults::Data{std::string(readingLimit / 4 * 3, '\0')}},  // data grows as base64
    };
    for (const auto& example : refused) {
        EXPECT_FALSE(defaults->set(example.key, example.value)) << example.key;
        // A refusal leaves the memory as it was, too. The whole domain is written at once, so a
        // huge value left there would make later saves fail as well.
        EXPECT_EQ(defaults->value("big"), UserDefaults::Value(std::string("small"))) << example.key;
        EXPECT_FALSE(defaults->value("other")) << example.key;
        EXPECT_EQ(fs::file_size(file()), savedFile) << example.key;
    }
    // Later saves are not held up by what was refused.
    EXPECT_TRUE(defaults->set("other", true));
    defaults.reset();
    EXPECT_EQ(open()->value("big"), UserDefaults::Value(std::string("small")));
    EXPECT_EQ(open()->value("other"), UserDefaults::Value(true));
}

TEST_F(UserDefaultsTests, EveryOpeningOfADomainInAProcessSharesOneInstance) {
    {
        auto first = open();
        auto second = UserDefaults::open(domain, directory / "." / "inner" / "..");
        EXPECT_EQ(first, second);
        ASSERT_TRUE(first->set("a", true));
        // Two separate instances would write their own picture of the domain, and this save would
        // drop a.
        ASSERT_TRUE(second->set("b", true));
        EXPECT_EQ(first->value("b"), UserDefaults::Value(true));
        // Another domain, or the same name in another folder, is another instance.
        EXPECT_NE(UserDefaults::open("com.tolvanix.Other", directory), first);
        fs::create_directories(directory / "elsewhere");
        EXPECT_NE(UserDefaults::open(domain, directory / "elsewhere"), first);
    }
    // Once nobody holds it, the next opening reads the file: both keys were saved.
    auto reopened = open();
    EXPECT_EQ(reopened->value("a"), UserDefaults::Value(true));
    EXPECT_EQ(reopened->value("b"), UserDefaults::Value(true));
}

// A save killed between writing its temporary file and the rename leaves that file behind.
TEST_F(UserDefaultsTests, OpeningRemovesOnlyTheDomainsStaleTemporaryFiles) {
    // A temporary name is this prefix and six letters or digits, such as Ab3xYz. Five or seven
    // characters, or a hyphen, do not match.
    const std::string prefix = "." + domain + ".json.";
    const auto writeAt = [&](const std::string& name) { std::ofstream(directory / name) << "partial"; };
    writeFile("{\"key\": {\"boolean\": true}}");
    writeAt(prefix + "Ab3xYz");
    writeAt(prefix + "000000");
    const std::string kept[] = {
        domain + ".json",
        prefix + "Ab3xY",                          // not what a save writes
        prefix + "Ab3xYz7",
        prefix + "Ab-xYz",
        "." + domain + ".json.json.Ab3xYz",        // the domain "<domain>.json"
        ".com.tolvanix.Other.json.Ab3xYz",         // another domain
        domain + ".json.Ab3xYz",
    };
    for (const auto& name : kept) {
        // The domain's own file already holds a value that is checked below; writing partial into
        // it would make it unreadable.
        if (name != domain + ".json") writeAt(name);
    }
    // A link in the pattern goes nowhere, and neither does what it points to.
    fs::create_directories(directory / "outside");
    std::ofstream(directory / "outside" / "target") << "keep";
    // Link00, Folder and InUse0 fit the pattern by name, so it has to be the file type or the lock
    // that saves them.
    fs::create_symlink(directory / "outside" / "target", directory / (prefix + "Link00"));
    fs::create_directory(directory / (prefix + "Folder"));
    // A save in progress in another process holds its temporary file locked.
    writeAt(prefix + "InUse0");
    const int inUse = ::open((directory / (prefix + "InUse0")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    // flock() locks belong to the open file description, not the process. A second open of the
    // same file by the store therefore meets this lock as it would meet that of another process.
    // It has to be held until open() returns.
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

    auto defaults = open();
    ::close(inUse);
    EXPECT_EQ(defaults->value("key"), UserDefaults::Value(true));
    EXPECT_FALSE(fs::exists(directory / (prefix + "Ab3xYz")));
    EXPECT_FALSE(fs::exists(directory / (prefix + "000000")));
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(directory / name)) << name;
    EXPECT_TRUE(fs::is_symlink(directory / (prefix + "Link00")));
    EXPECT_TRUE(fs::exists(directory / "outside" / "target"));
    EXPECT_TRUE(fs::is_directory(directory / (prefix + "Folder")));
    EXPECT_TRUE(fs::exists(directory / (prefix + "InUse0")));
}

TEST(UserDefaultsDomainTests, OnlyPlainNamesBecomePaths) {
    const fs::path directory = fs::temp_directory_path();
    for (const char* name : {"com.tolvanix.Ovra", "com.apple.dock", "a-b_c.1"}) {
        EXPECT_TRUE(UserDefaults::open(name, directory)) << name;
    }
    const std::string refused[] = {"", ".", "..", "../escape", "a/b", "/etc/passwd", ".hidden",
                                   "with space", "tab\tname", std::string("nul\0x", 5),
                                   std::string(201, 'a'), "caf\xc3\xa9"};
    for (const auto& name : refused) {
        EXPECT_FALSE(UserDefaults::open(name, directory)) << name;
    }
    EXPECT_TRUE(UserDefaults::isValidDomainName(std::string(200, 'a')));
}

}  // namespace
}  // namespace ovra::platform
