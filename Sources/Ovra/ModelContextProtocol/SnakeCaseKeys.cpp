#include "Ovra/ModelContextProtocol/SnakeCaseKeys.hpp"

#include <functional>
#include <map>
#include <vector>

namespace ovra {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

char lower(char c) { return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string snakeCased(std::string_view key) {
    if (key.empty()) return {};
    // Word boundaries: before an upper-case letter that follows a lower-case run, and before
    // the last capital of a run of capitals that a lower-case letter follows.
    std::vector<std::string_view> words;
    std::size_t wordStart = 0;
    std::size_t search = 1;
    while (true) {
        std::size_t upper = search;
        while (upper < key.size() && !isUpper(key[upper])) ++upper;
        if (upper >= key.size()) break;
        words.push_back(key.substr(wordStart, upper - wordStart));
        std::size_t lowerAt = upper;
        while (lowerAt < key.size() && !isLower(key[lowerAt])) ++lowerAt;
        if (lowerAt >= key.size()) {
            wordStart = upper;
            search = key.size();
            break;
        }
        if (lowerAt == upper + 1) {
            wordStart = upper;
        } else {
            words.push_back(key.substr(upper, lowerAt - 1 - upper));
            wordStart = lowerAt - 1;
        }
        search = lowerAt + 1;
    }
    words.push_back(key.substr(wordStart));
    std::string result;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (index > 0) result += '_';
        for (const char c : words[index]) result += lower(c);
    }
    return result;
}

namespace {

bool hasUpper(std::string_view key) {
    for (const char c : key) {
        if (isUpper(c)) return true;
    }
    return false;
}

// Documents repeat a handful of keys many times.
const std::string& convertedKey(const std::string& key) {
    thread_local std::map<std::string, std::string, std::less<>> converted;
    auto found = converted.find(key);
    if (found == converted.end()) {
        if (converted.size() > 4096) converted.clear();
        found = converted.emplace(key, snakeCased(key)).first;
    }
    return found->second;
}

void convertKeys(Json& value) {
    if (value.is_array()) {
        for (auto& element : value) convertKeys(element);
        return;
    }
    if (!value.is_object()) return;
    auto& members = value.get_ref<Json::object_t&>();
    bool renames = false;
    for (auto& [key, member] : members) {
        renames = renames || hasUpper(key);
        convertKeys(member);
    }
    if (!renames) return;
    // The members move over with their keys renamed, nothing copied. Where two keys meet
    // (fooBar and foo_bar) the later one in key order wins.
    Json::object_t renamed;
    while (!members.empty()) {
        auto node = members.extract(members.begin());
        if (hasUpper(node.key())) node.key() = convertedKey(node.key());
        auto placed = renamed.insert(std::move(node));
        if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
    }
    members.swap(renamed);
}

}  // namespace

Json withSnakeCaseKeys(Json value) {
    convertKeys(value);
    return value;
}

}  // namespace ovra
