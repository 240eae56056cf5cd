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

#include "Platform/UnreadableFile.hpp"

namespace ovra::platform {

// A preference domain: typed values by key, kept in one JSON file per domain. The file is read
// once when the domain is opened and written again, atomically and with mode 0600, on every
// change. A file that cannot be read is set aside as "<domain>.json.unreadable" (unless an
// earlier copy is there already) when the domain is opened, and the domain starts empty.
// Within a process every opening of one domain gets one shared instance, since each write
// replaces the whole file; the file is read again only once nobody holds the domain any more.
// Opening also removes the temporary files that saves killed before their rename left behind.
class UserDefaults {
public:
    // An opaque byte string, such as encoded JSON. The file holds a JSON document as that
    // JSON, for people to read and edit, when writing the document again gives these very
    // bytes; any other bytes as base64.
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Value = std::variant<Data, std::string, double, bool>;

    // The domain's instance in this process, opened when nobody holds it. None when the domain
    // name is not a plain name (letters, digits, ".", "-", "_"; not starting with "."; at most
    // 200 characters), so that it can never name another path. Missing folders are created
    // at the first write, with mode 0700.
    static std::shared_ptr<UserDefaults> open(std::string_view domain,
                                              std::filesystem::path directory = defaultDirectory());
    static bool isValidDomainName(std::string_view domain);
    // $XDG_CONFIG_HOME, else ~/.config.
    static std::filesystem::path defaultDirectory();

    const std::string& domain() const { return domain_; }
    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The file that could not be read when the domain was opened, and what became of it, for
    // the caller to log; none when it was read or there was none.
    const std::optional<UnreadableFile>& unreadableFile() const { return unreadableFile_; }

    std::optional<Value> value(const std::string& key) const;
    // The value of the key when it is a data value.
    std::optional<Data> data(const std::string& key) const;

    // Stores the value and writes the domain. A number that is not finite, or a value that
    // would make the file larger than a reader takes (16 MiB), is refused and changes nothing.
    // False when the value was refused or the file could not be written (a value that was not
    // refused is kept in memory then, as the platform does).
    bool set(const std::string& key, Value value);

private:
    class PrivateToken {
        explicit PrivateToken() = default;
        friend class UserDefaults;
    };

public:
    // For `open` only, which keeps one instance a domain.
    UserDefaults(PrivateToken, std::string domain, std::filesystem::path fileURL);

private:
    void read();
    void setAside(const std::string& problem);
    std::optional<std::string> encodedFile() const;
    bool write(const std::string& text) const;

    std::string domain_;
    std::filesystem::path fileURL_;
    mutable std::mutex mutex_;
    std::map<std::string, Value> values_;
    std::optional<UnreadableFile> unreadableFile_;
};

}  // namespace ovra::platform
