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

Json withSnakeCaseKeys(const Json& value) {
    if (value.is_object()) {
        // Documents repeat a handful of keys many times.
        thread_local std::map<std::string, std::string, std::less<>> converted;
        Json result = Json::object();
        for (const auto& [key, member] : value.items()) {
            auto found = converted.find(key);
            if (found == converted.end()) {
                if (converted.size() > 4096) converted.clear();
                found = converted.emplace(key, snakeCased(key)).first;
            }
            result[found->second] = withSnakeCaseKeys(member);
        }
        return result;
    }
    if (value.is_array()) {
        Json result = Json::array();
        for (const auto& element : value) result.push_back(withSnakeCaseKeys(element));
        return result;
    }
    return value;
}

}  // namespace ovra
