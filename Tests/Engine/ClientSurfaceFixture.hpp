#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/EngineOperationsFixture.hpp"
#include "Ovra/Engine/ArrangementError.hpp"
#include "Ovra/Engine/LayoutRequest.hpp"
#include "Ovra/Engine/WindowChanges.hpp"

namespace ovra::test {

// What the client-facing operations are tested on: the running engine of the operations tests,
// with requests written in window numbers and refusals read as their sentences.
class ClientSurfaceFixture : public EngineOperationsFixture {
protected:
    WindowIdentifier id(std::uint32_t number) { return *identifier(number); }
    std::string idText(std::uint32_t number) { return std::to_string(id(number).rawValue); }

    ColumnArrangement column(const std::vector<std::uint32_t>& numbers) {
        ColumnArrangement arrangement;
        for (const auto number : numbers) arrangement.windows.push_back(id(number));
        return arrangement;
    }

    LayoutRequest::StripRequest stripOn(const std::optional<std::string>& displayUUID,
                                        std::vector<ColumnArrangement> columns) {
        LayoutRequest::StripRequest strip;
        strip.displayUUID = displayUUID;
        strip.columns = std::move(columns);
        return strip;
    }

    // The request's refusal; empty when it was accepted.
    std::string refusalOf(const LayoutRequest& request) {
        try {
            engine().applyLayout(request);
        } catch (const ArrangementError& error) {
            return error.errorDescription().value_or("");
        }
        return "";
    }
    std::string refusalOf(std::uint32_t window, const WindowChanges& changes) {
        try {
            engine().updateWindow(id(window), changes);
        } catch (const ArrangementError& error) {
            return error.errorDescription().value_or("");
        }
        return "";
    }

    std::string uuidOf(std::size_t displayIndex) { return engine().displays().at(displayIndex).uuid; }
};

}  // namespace ovra::test
