/*
 * Checks how directory paths are derived from HOME and the XDG variables, and how private
 * directories are created or refused. Each test points the process environment at known values
 * through a guard object that restores them at scope end, then calls the static functions, which
 * read the environment anew on each call. The directory tests work inside a temporary directory
 * and compare the exact permission bits on disk. Environment and umask belong to the whole
 * process, so a test must put both back before the next one runs.
 */
#include "Platform/Paths.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "Support/TemporaryDirectory.hpp"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    void set(const char* name, std::optional<std::string> value) {
        // Only the first call for a name saves its old value. A second set() of HOME in the same
        // test must not overwrite the saved original with the test's own value.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from an empty string, so the
            // destructor can unset it again instead of leaving it empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

mode_t modeOf(const fs::path& path) {
    // lstat does not follow a symbolic link, so the bits belong to the path itself. The mask keeps
    // the permission, set-id and sticky bits and drops the file type.
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(PathsTests, XdgMappingWithDefaultsBelowHome) {
    struct Case {
        const char* variable;
        std::optional<std::string> value;
        fs::path (*read)();
        fs::path expected;
    };
    // An absolute value is taken as it is. Unset, empty and relative values all give the default
    // below HOME, so "relative/c" leads to /home/u/.config.
    const Case cases[] = {
        {"XDG_CONFIG_HOME", std::nullopt, Paths::configDirectory, "/home/u/.config"},
        {"XDG_CONFIG_HOME", "/c", Paths::configDirectory, "/c"},
        {"XDG_CONFIG_HOME", "", Paths::configDirectory, "/home/u/.config"},
        {"XDG_CONFIG_HOME", "relative/c", Paths::configDirectory, "/home/u/.config"},
        {"XDG_DATA_HOME", std::nullopt, Paths::applicationSupportDirectory, "/home/u/.local/share"},
        {"XDG_DATA_HOME", "/d", Paths::applicationSupportDirectory, "/d"},
        {"XDG_STATE_HOME", std::nullopt, Paths::logsDirectory, "/home/u/.local/state"},
        {"XDG_STATE_HOME", "/s", Paths::logsDirectory, "/s"},
        {"XDG_STATE_HOME", "./s", Paths::logsDirectory, "/home/u/.local/state"},
    };
    for (const auto& example : cases) {
        // Constructed inside the loop, so each row's changes are undone before the next row
        // starts.
        Environment environment;
        environment.set("HOME", "/home/u");
        environment.set(example.variable, example.value);
        EXPECT_EQ(example.read(), example.expected) << example.variable << "=" << example.value.value_or("(unset)");
    }
}

TEST(PathsTests, HomeFallsBackToThePasswordDatabase) {
    Environment environment;
    // A relative HOME counts as unusable, just like a missing one, and the result must still be
    // absolute.
    environment.set("HOME", "not/absolute");
    EXPECT_TRUE(Paths::homeDirectory().is_absolute());
    environment.set("HOME", std::nullopt);
    EXPECT_TRUE(Paths::homeDirectory().is_absolute());
}

TEST(PathsTests, RuntimeDirectoryIsCreatedPrivateEvenUnderARestrictiveUmask) {
    test::TemporaryDirectory temporary;
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", temporary.path().string());
    // Under this mask a plain mkdir with 0700 would give 0700 & ~0277 = 0500, without owner write.
    // The expected 0700 therefore needs the mode to be set apart from the umask.
    const mode_t oldMask = umask(0277);
    const auto runtime = Paths::runtimeDirectory();
    // Restored before the assertions, because a failing ASSERT returns from the test and would
    // leave the mask in force for later tests.
    umask(oldMask);
    ASSERT_TRUE(runtime);
    EXPECT_EQ(*runtime, temporary.path() / "ovra");
    EXPECT_EQ(modeOf(*runtime), 0700u);
    // Checked again, and accepted, on the next call.
    EXPECT_EQ(Paths::runtimeDirectory(), runtime);

    // A relative value is not used; the directory falls back to one named after the effective
    // user, such as /tmp/ovra-1000 for user 1000.
    environment.set("XDG_RUNTIME_DIR", "relative");
    const auto fallback = Paths::runtimeDirectory();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(*fallback, fs::path("/tmp/ovra-" + std::to_string(geteuid())));
}

TEST(PathsTests, RuntimeDirectoryIsRefusedWhenNotPrivate) {
    test::TemporaryDirectory temporary;
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", temporary.path().string());
    const fs::path runtime = temporary.path() / "ovra";

    // Too open: refused and left as it was.
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    // chmod sets exactly 0755, whereas the mode given to mkdir is cut down by the umask and could
    // come out private.
    chmod(runtime.c_str(), 0755);
    EXPECT_FALSE(Paths::runtimeDirectory());
    EXPECT_EQ(modeOf(runtime), 0755u);
    rmdir(runtime.c_str());

    // A symbolic link to a private directory.
    const fs::path elsewhere = temporary.path() / "elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // The target has the right owner and mode, so the refusal has to come from looking at the link
    // itself and not at what it points to.
    ASSERT_EQ(symlink(elsewhere.c_str(), runtime.c_str()), 0);
    EXPECT_FALSE(Paths::runtimeDirectory());
    unlink(runtime.c_str());

    // Not a directory at all.
    {
        std::FILE* file = std::fopen(runtime.c_str(), "w");
        ASSERT_TRUE(file);
        std::fclose(file);
    }
    EXPECT_FALSE(Paths::runtimeDirectory());
    unlink(runtime.c_str());

    // Someone else's; only root can arrange that.
    if (geteuid() == 0) {
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        // The mode stays 0700, so only the owner can be the reason for the refusal.
        ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(Paths::runtimeDirectory());
        rmdir(runtime.c_str());
    }

    // A parent that does not exist.
    environment.set("XDG_RUNTIME_DIR", (temporary.path() / "missing").string());
    EXPECT_FALSE(Paths::runtimeDirectory());
}

TEST(PathsTests, PrivateDirectoriesAreMadePrivateWhateverTheUmask) {
    test::TemporaryDirectory temporary;
    // A mode other than 0700 makes it visible at the end of the test if the existing parent was
    // changed too.
    ASSERT_EQ(chmod(temporary.path().c_str(), 0755), 0);
    // The two extremes: mask 0 removes nothing, while 0777 makes mkdir produce mode 0000, so each
    // level needs its mode set before an ordinary user can create the next one inside it.
    for (const mode_t mask : {mode_t(0), mode_t(0777)}) {
        const fs::path base = temporary.path() / ("mask" + std::to_string(mask));
        const mode_t oldMask = umask(mask);
        const bool created = Paths::createPrivateDirectories(base / "a" / "b");
        // Again, on folders that exist now.
        const bool again = Paths::createPrivateDirectories(base / "a" / "b");
        umask(oldMask);
        ASSERT_TRUE(created) << mask;
        EXPECT_TRUE(again) << mask;
        for (const fs::path& folder : {base, base / "a", base / "a" / "b"}) {
            EXPECT_EQ(modeOf(folder), 0700u) << folder << " under umask " << mask;
        }
    }
    // A folder that already existed keeps its mode.
    EXPECT_EQ(modeOf(temporary.path()), 0755u);

    // A file in the way.
    { std::ofstream(temporary.path() / "file") << "x"; }
    // The file is first the last component and then a parent; neither may be reported as success.
    EXPECT_FALSE(Paths::createPrivateDirectories(temporary.path() / "file"));
    EXPECT_FALSE(Paths::createPrivateDirectories(temporary.path() / "file" / "below"));
}

}  // namespace
}  // namespace ovra::platform
