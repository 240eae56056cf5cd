#pragma once

#include <string>

#include "Ovra/Engine/LayoutDocument.hpp"

namespace ovra {

// The layout document as the MCP server answers it, written straight into its text: the bytes
// of writeJson(withSnakeCaseKeys(document.toJson())), without building JSON values on the way,
// which cost many times what building the document does. Throws EncodingError as writeJson does.
class LayoutDocumentWriter {
public:
    static std::string text(const LayoutDocument& document);
};

}  // namespace ovra
