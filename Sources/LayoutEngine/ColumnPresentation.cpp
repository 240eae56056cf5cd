/*
 * Converts the column presentation to and from its stored text. Reading tries each listed
 * presentation and compares its written form, so a new one needs both a case in the switch and an
 * entry in the list.
 */
#include "LayoutEngine/ColumnPresentation.hpp"

#include <string>

namespace ovra {

std::string_view rawValue(ColumnPresentation presentation) {
    switch (presentation) {
        case ColumnPresentation::stacked: return "stacked";
        case ColumnPresentation::tabbed: return "tabbed";
    }
    // Reached only for a value outside the enumerators.
    return "stacked";
}

std::optional<ColumnPresentation> columnPresentationFromRawValue(std::string_view text) {
    for (ColumnPresentation presentation : allColumnPresentations) {
        if (rawValue(presentation) == text) return presentation;
    }
    return std::nullopt;
}

Json toJson(ColumnPresentation presentation) { return std::string(rawValue(presentation)); }

ColumnPresentation columnPresentationFromJson(const JsonReader& reader) {
    const std::string text = reader.string();
    if (auto presentation = columnPresentationFromRawValue(text)) return *presentation;
    // No return follows, so control must not come back from this call.
    reader.failDataCorrupted("Cannot initialize ColumnPresentation from invalid String value " +
                             text);
}

}  // namespace ovra
