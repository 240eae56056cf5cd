#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ovra::platform {

// A preference domain: typed values by key, kept in one JSON file per domain. The file is read
// once when the domain is opened and written again, atomically and with mode 0600, on every
// change. A file that cannot be read is an empty domain (and is replaced at the next write).
// Everyone who uses one domain shares one instance, since each write replaces the whole file.
class UserDefaults {
public:
    // An opaque byte string, such as encoded JSON.
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Value = std::variant<Data, std::string, double, bool>;

    // None when the domain name is not a plain name (letters, digits, ".", "-", "_"; not
    // starting with "."; at most 200 characters), so that it can never name another path.
    static std::shared_ptr<UserDefaults> open(std::string_view domain,
                                              std::filesystem::path directory = defaultDirectory());
    static bool isValidDomainName(std::string_view domain);
    // $XDG_CONFIG_HOME, else ~/.config.
    static std::filesystem::path defaultDirectory();

    const std::string& domain() const { return domain_; }
    const std::filesystem::path& fileURL() const { return fileURL_; }

    std::optional<Value> value(const std::string& key) const;
    // The value of the key when it is a data value.
    std::optional<Data> data(const std::string& key) const;

    // Stores the value and writes the domain. A number that is not finite is refused and
    // changes nothing. False when the value was refused or the file could not be written (the
    // value is kept in memory either way, as the platform does).
    bool set(const std::string& key, Value value);

    UserDefaults(std::string domain, std::filesystem::path fileURL);

private:
    void read();
    bool write() const;

    std::string domain_;
    std::filesystem::path fileURL_;
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
};

}  // namespace ovra::platform
