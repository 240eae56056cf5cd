#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/JsonParser.hpp"
#include "LayoutEngine/ColumnArrangement.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/LayoutRequest.hpp"
#include "Ovra/Engine/WindowChanges.hpp"

namespace ovra {

// One JSON object of tool arguments and the path at which it sits, read in place: valid while
// the value it was made from lives. Every reader returns none for a missing key or a null, and
// otherwise throws ArrangementError whose sentence begins with the argument's path
// ("displays[0].strips[1].workspace must be 1 or more."). JSON booleans and numbers never stand
// for each other. Integers are read exactly, as 64-bit integers.
class ToolArguments {
public:
    // A window given as a bare ID, or as an object with "id" (then `entry` holds the object).
    struct WindowReference {
        WindowIdentifier id;
        std::shared_ptr<const ToolArguments> entry;  // none for a bare ID
    };

    // A non-object value counts as an empty object.
    explicit ToolArguments(const Json& values, std::string path = {});
    // A temporary would be gone before the first read.
    explicit ToolArguments(Json&&, std::string = {}) = delete;

    const Json& values() const { return *values_; }
    const std::string& path() const { return path_; }
    std::string name(const std::string& key) const;

    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    std::optional<double> number(const std::string& key) const;
    std::optional<ToolArguments> object(const std::string& key) const;
    std::optional<std::vector<ToolArguments>> objects(const std::string& key) const;
    std::optional<std::vector<WindowReference>> windowReferences(const std::string& key) const;
    std::optional<ColumnWidth> width(const std::string& key) const;

    // Throws for the smallest key (in byte order) that is not allowed.
    void rejectUnknownKeys(const std::set<std::string>& allowed) const;

    // Any JSON value (null included) that is an integral number in the 64-bit range.
    static std::int64_t integer(const Json& value, const std::string& name);
    static WindowIdentifier windowIdentifier(std::int64_t value, const std::string& name);

    // The requests the tools build, each from its own argument object.
    ColumnArrangement columnArrangement() const;
    LayoutRequest layoutRequest() const;
    WindowChanges windowChanges() const;

private:
    const Json* find(const std::string& key) const;
    std::uint64_t spaceIdentifier(const Json& value, const std::string& name) const;

    const Json* values_;
    std::string path_;
};

}  // namespace ovra
