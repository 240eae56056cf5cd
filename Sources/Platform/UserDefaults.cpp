/*
 * Holds a domain's typed values in a map and mirrors the whole map to one JSON file. Opening goes
 * through a process-wide registry of weak pointers, under whose lock a new instance reads and
 * decodes its file once; lookups then use the map alone. Setting a value changes the map first,
 * encodes all of it and writes the text, under one hold of the instance's mutex, and takes the
 * change back if encoding fails. What `encoded` writes, `decoded` must accept, so the two change
 * together.
 */
#include "Platform/UserDefaults.hpp"

#include <cmath>
#include <system_error>
#include <utility>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Platform/AtomicFile.hpp"
#include "Platform/FileContents.hpp"
#include "Platform/Paths.hpp"
#include "Platform/UnreadableFile.hpp"

namespace ovra::platform {
namespace {

// With ".json" and ".unreadable" added, the longest file name has 216 characters, below the 255
// bytes that Linux file systems commonly allow.
constexpr std::size_t maximumDomainLength = 200;
// Reading and saving share this limit, so a save is refused rather than leaving a file too large
// to open again.
constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;
constexpr int maximumFileDepth = 64;
// A document kept as JSON sits inside the file's object and its value's object.
constexpr int maximumDocumentDepth = maximumFileDepth - 2;

// On disk every value is an object with one key naming its type. Data that is a JSON document
// is kept as that document, so that people can read and edit it; other data is kept as base64
// so that any bytes survive. Files of earlier versions hold every data value as base64.
constexpr const char* jsonKey = "json";
// The type names are part of the file format: after renaming one, `decoded` would refuse entries
// stored under the old name, and a single refused entry sets the whole file aside.
constexpr const char* dataKey = "data";
constexpr const char* textKey = "text";
constexpr const char* numberKey = "number";
constexpr const char* booleanKey = "boolean";

constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters of six bits each. A shorter tail is padded with "=": "Man"
// gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==".
std::string base64Encoded(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t index = 0;
    for (; index + 2 < bytes.size(); index += 3) {
        // The casts matter where char is signed: a byte such as 0xFF would otherwise widen to a
        // negative number and overwrite the bits of its neighbours.
        const auto chunk = (static_cast<unsigned char>(bytes[index]) << 16) |
                           (static_cast<unsigned char>(bytes[index + 1]) << 8) |
                           static_cast<unsigned char>(bytes[index + 2]);
        out.push_back(base64Alphabet[(chunk >> 18) & 63]);
        out.push_back(base64Alphabet[(chunk >> 12) & 63]);
        out.push_back(base64Alphabet[(chunk >> 6) & 63]);
        out.push_back(base64Alphabet[chunk & 63]);
    }
    const std::size_t rest = bytes.size() - index;
    if (rest > 0) {
        auto chunk = static_cast<unsigned char>(bytes[index]) << 16;
        if (rest == 2) chunk |= static_cast<unsigned char>(bytes[index + 1]) << 8;
        out.push_back(base64Alphabet[(chunk >> 18) & 63]);
        out.push_back(base64Alphabet[(chunk >> 12) & 63]);
        out.push_back(rest == 2 ? base64Alphabet[(chunk >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Gives -1 for "=" too, so the decoder has to deal with padding before it asks here.
int base64Value(char character) {
    if (character >= 'A' && character <= 'Z') return character - 'A';
    if (character >= 'a' && character <= 'z') return character - 'a' + 26;
    if (character >= '0' && character <= '9') return character - '0' + 52;
    if (character == '+') return 62;
    if (character == '/') return 63;
    return -1;
}

// Accepts no line breaks or spaces and no missing padding. Empty text gives empty bytes, which is
// distinct from none.
std::optional<std::string> base64Decoded(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t index = 0; index < text.size(); index += 4) {
        const bool last = index + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int offset = 0; offset < 4; ++offset) {
            const char character = text[index + offset];
            // Padding counts only in the last two places of the last group; elsewhere "=" falls
            // through and is refused.
            if (character == '=' && last && offset >= 2) {
                values[offset] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after padding
            values[offset] = base64Value(character);
            if (values[offset] < 0) return std::nullopt;
        }
        // For "TQ==" the values 19, 16, 0 and 0 make 0x4D0000. With two paddings only the top
        // byte, 0x4D or "M", is put out.
        const int chunk = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
        out.push_back(static_cast<char>((chunk >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((chunk >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(chunk & 0xFF));
    }
    return out;
}

// The JSON document the bytes hold, when writing it again gives exactly these bytes: only then
// can the file hold the document itself and still give back the very bytes it was handed.
std::optional<Json> jsonDocument(const std::string& bytes) {
    auto parsed = parseJson(bytes, {maximumFileBytes, maximumDocumentDepth});
    // Spacing or number forms that the writer would not reproduce send the bytes to base64. The
    // comparison has to use the same writer options as `decoded`, or the bytes handed back could
    // differ.
    if (!parsed.value || writeJson(*parsed.value) != bytes) return std::nullopt;
    return std::move(parsed.value);
}

Json encoded(const UserDefaults::Value& value) {
    if (auto* data = std::get_if<UserDefaults::Data>(&value)) {
        if (auto document = jsonDocument(data->bytes)) return Json{{jsonKey, std::move(*document)}};
        return Json{{dataKey, base64Encoded(data->bytes)}};
    }
    if (auto* text = std::get_if<std::string>(&value)) return Json{{textKey, *text}};
    if (auto* number = std::get_if<double>(&value)) return Json{{numberKey, *number}};
    // A new alternative in Value needs its own branch above, since std::get throws for anything
    // but a bool here.
    return Json{{booleanKey, std::get<bool>(value)}};
}

// An entry looks like {"number": 0.5}. Exactly one key is required, and its content must match the
// type it names; only "json" takes content of every kind, null included.
std::optional<UserDefaults::Value> decoded(const Json& stored) {
    if (!stored.is_object() || stored.size() != 1) return std::nullopt;
    const auto entry = stored.begin();
    const std::string& type = entry.key();
    const Json& content = entry.value();
    // The document is written afresh, so the indentation it has inside the file does not reach the
    // caller.
    if (type == jsonKey) return UserDefaults::Data{writeJson(content)};
    if (type == dataKey && content.is_string()) {
        auto bytes = base64Decoded(content.get<std::string>());
        if (!bytes) return std::nullopt;
        return UserDefaults::Data{std::move(*bytes)};
    }
    if (type == textKey && content.is_string()) return content.get<std::string>();
    // Whole numbers pass this test as well, so a hand-written 3 is read as 3.0.
    if (type == numberKey && content.is_number()) return content.get<double>();
    if (type == booleanKey && content.is_boolean()) return content.get<bool>();
    return std::nullopt;
}

// The domains open in this process, by file: a second open of a domain gets the first's
// instance, since each write replaces the whole file.
std::mutex openDomainsMutex;
// Call it with `openDomainsMutex` held. The pointers are weak so that the registry itself keeps no
// domain open.
std::map<std::filesystem::path, std::weak_ptr<UserDefaults>>& openDomains() {
    static std::map<std::filesystem::path, std::weak_ptr<UserDefaults>> domains;
    return domains;
}

// Relative and dotted spellings of one path have to give the same key, or one file would get two
// instances that overwrite each other's values. If no absolute path can be formed, the path as
// given is used.
std::filesystem::path domainKey(const std::filesystem::path& fileURL) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(fileURL, error);
    return (error ? fileURL : absolute).lexically_normal();
}

}  // namespace

bool UserDefaults::isValidDomainName(std::string_view domain) {
    // The emptiness test comes first because front() is undefined on an empty view.
    if (domain.empty() || domain.size() > maximumDomainLength || domain.front() == '.') return false;
    for (char character : domain) {
        const bool plain = (character >= 'a' && character <= 'z') ||
                           (character >= 'A' && character <= 'Z') ||
                           (character >= '0' && character <= '9') || character == '.' ||
                           character == '-' || character == '_';
        if (!plain) return false;
    }
    return true;
}

std::filesystem::path UserDefaults::defaultDirectory() { return Paths::configDirectory(); }

std::shared_ptr<UserDefaults> UserDefaults::open(std::string_view domain,
                                                 std::filesystem::path directory) {
    if (!isValidDomainName(domain)) return nullptr;
    auto fileURL = directory / (std::string(domain) + ".json");
    const auto key = domainKey(fileURL);
    // Held until the new instance is registered, so two threads opening the same domain cannot
    // both build one.
    std::lock_guard lock(openDomainsMutex);
    auto& domains = openDomains();
    // Indexing adds an empty pointer for an unknown key, which fails to lock just as an expired
    // one does.
    if (auto open = domains[key].lock()) return open;
    // Reached only when nobody in this process holds the domain, so none of its own saves can be
    // under way here.
    removeStaleTemporaryFiles(fileURL);
    auto defaults = std::make_shared<UserDefaults>(PrivateToken{}, std::string(domain), std::move(fileURL));
    // No other thread can see the instance yet, so `read` does without the instance's mutex.
    defaults->read();
    domains[key] = defaults;
    // Drops domains that nobody holds any more; the new entry stays because `defaults` still owns
    // it.
    std::erase_if(domains, [](const auto& entry) { return entry.second.expired(); });
    return defaults;
}

// Public so that make_shared can call it, while the token, which only this class can create, keeps
// others out.
UserDefaults::UserDefaults(PrivateToken, std::string domain, std::filesystem::path fileURL)
    : domain_(std::move(domain)), fileURL_(std::move(fileURL)) {}

void UserDefaults::read() {
    const auto contents = FileContents::read(fileURL_, maximumFileBytes);
    // A domain that was never saved is no problem: it starts empty and nothing is recorded.
    if (contents.status == FileContents::Status::missing) return;
    if (contents.status == FileContents::Status::unreadable) return setAside(contents.problem);
    auto parsed = parseJson(contents.bytes, {maximumFileBytes, maximumFileDepth});
    if (!parsed.value) return setAside(parsed.error);
    if (!parsed.value->is_object()) return setAside("not a JSON object");
    // Filled on the side and moved over at the end, so a bad entry halfway through leaves the
    // domain empty instead of half loaded.
    std::map<std::string, Value> values;
    for (const auto& [key, stored] : parsed.value->items()) {
        auto value = decoded(stored);
        // One damaged entry makes the file unreadable as a whole.
        if (!value) return setAside("the entry " + key + " holds no value of a known type");
        values.emplace(key, std::move(*value));
    }
    values_ = std::move(values);
}

void UserDefaults::setAside(const std::string& problem) {
    unreadableFile_ = UnreadableFile::setAside(fileURL_, problem);
}

// Returns a copy made under the lock, since a reference into the map could change during another
// thread's `set`.
std::optional<UserDefaults::Value> UserDefaults::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::optional<UserDefaults::Data> UserDefaults::data(const std::string& key) const {
    // `value` does the locking; taking the mutex here as well would deadlock, as it is not
    // recursive.
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (auto* data = std::get_if<Data>(&*stored)) return *data;
    return std::nullopt;
}

bool UserDefaults::set(const std::string& key, Value value) {
    // JSON has no number for infinity or NaN, so these are turned away before anything changes.
    if (auto* number = std::get_if<double>(&value); number && !std::isfinite(*number)) return false;
    // Kept through the disk write, so that files are replaced in the order in which the map
    // changed. `encodedFile` and `write` rely on this lock and take none themselves.
    std::lock_guard lock(mutex_);
    // try_emplace leaves `value` alone when the key is already there.
    auto [entry, inserted] = values_.try_emplace(key, std::move(value));
    // Stays empty for a new key, which tells the undo below whether to restore the old value or
    // erase the entry.
    std::optional<Value> previous;
    if (!inserted) previous = std::exchange(entry->second, std::move(value));
    auto text = encodedFile();
    if (!text) {
        // Never stored, in memory or on disk: a file the next start cannot read would lose the
        // whole domain, and every later save would fail on it too.
        if (previous) entry->second = std::move(*previous);
        else values_.erase(entry);
        return false;
    }
    // The text holds the whole map, so a later successful save also stores values whose own write
    // failed.
    return write(*text);
}

std::optional<std::string> UserDefaults::encodedFile() const {
    Json document = Json::object();
    for (const auto& [key, value] : values_) document[key] = encoded(value);
    std::string text;
    try {
        text = writeJson(document, {.indent = 2}) + "\n";
    } catch (const std::exception&) {
        // Turns a value the writer cannot express into a refusal, which lets `set` undo its
        // change.
        return std::nullopt;
    }
    // Measured with indentation and the final newline, as the reader's limit applies to the file's
    // full size.
    if (text.size() > maximumFileBytes) return std::nullopt;
    return text;
}

bool UserDefaults::write(const std::string& text) const {
    const auto directory = fileURL_.parent_path();
    // The parent is empty for a bare file name in the current directory, where there is no folder
    // to create.
    if (!directory.empty() && !Paths::createPrivateDirectories(directory)) return false;
    return writeFileAtomically(fileURL_, text, 0600);
}

}  // namespace ovra::platform
