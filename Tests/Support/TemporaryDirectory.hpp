#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ovra::test {

// A fresh private directory (mode 0700) under the tests' output folder, removed afterwards.
// Its path is short, as sockets inside it need.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        const char* output = std::getenv("OVRA_TEST_OUTPUT");
        std::filesystem::path base = output && *output ? output : "/tmp";
        std::error_code error;
        std::filesystem::create_directories(base, error);
        std::string pattern = (base / "tmp-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ovra::test
