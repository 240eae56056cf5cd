#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "Platform/UserDefaults.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTests : public ::testing::Test {
protected:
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

    const std::string domain = "com.tolvanix.Ovra";
    fs::path directory;
};

TEST_F(UserDefaultsTests, ValuesKeepTheirTypesAcrossOpenings) {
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

TEST_F(UserDefaultsTests, WritesAPrivateFileAtomically) {
    auto defaults = open();
    ASSERT_TRUE(defaults->set("key", std::string("value")));
    struct stat attributes {};
    ASSERT_EQ(::stat(file().c_str(), &attributes), 0);
    EXPECT_EQ(attributes.st_mode & 0777, 0600u);
    // Only the domain's file remains: the temporary file was renamed over it.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(UserDefaultsTests, CreatesAMissingFolder) {
    auto defaults = UserDefaults::open(domain, directory / "nested" / "folder");
    ASSERT_TRUE(defaults->set("key", true));
    EXPECT_TRUE(fs::exists(directory / "nested" / "folder" / (domain + ".json")));
}

TEST_F(UserDefaultsTests, AnUnreadableFileIsAnEmptyDomainAndIsReplacedAtTheNextWrite) {
    const std::string damaged[] = {
        "not json",
        "[1, 2]",
        "{\"key\": 3}",                                  // a value without its type
        "{\"key\": {\"data\": \"not base64!\"}}",
        "{\"key\": {\"number\": \"3\"}}",
        "{\"ok\": {\"boolean\": true}, \"bad\": {\"colour\": 1}}",
        std::string("{\"key\": {\"text\": \"\xff\"}}"),  // invalid UTF-8
    };
    for (const auto& text : damaged) {
        writeFile(text);
        auto defaults = open();
        ASSERT_TRUE(defaults) << text;
        EXPECT_FALSE(defaults->value("key")) << text;
        EXPECT_FALSE(defaults->value("ok")) << text;
        ASSERT_TRUE(defaults->set("fresh", 1.0));
        EXPECT_EQ(open()->value("fresh"), UserDefaults::Value(1.0)) << text;
    }
}

TEST_F(UserDefaultsTests, ANumberThatIsNotFiniteIsRefused) {
    auto defaults = open();
    ASSERT_TRUE(defaults->set("gap", 8.0));
    EXPECT_FALSE(defaults->set("gap", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(defaults->set("gap", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(defaults->value("gap"), UserDefaults::Value(8.0));
    EXPECT_EQ(open()->value("gap"), UserDefaults::Value(8.0));
}

TEST_F(UserDefaultsTests, AFailedWriteIsReportedAndTheValueStaysInMemory) {
    fs::create_directories(directory / "blocked");
    std::ofstream(directory / "blocked" / "file") << "x";
    auto defaults = UserDefaults::open(domain, directory / "blocked" / "file");
    ASSERT_TRUE(defaults);
    EXPECT_FALSE(defaults->set("key", true));
    EXPECT_EQ(defaults->value("key"), UserDefaults::Value(true));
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
