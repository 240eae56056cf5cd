#pragma once

#include "Foundation/JsonParser.hpp"

namespace ovra {

// The JSON Schemas of the tools' structured results. Their descriptions speak to the AI
// client and are part of the interface.
struct ModelContextOutputSchemas {
    // Built once.
    static const Json& layoutDocument();
    static const Json& windowList();
    // Built anew on every read, from the default settings.
    static Json settings();

    // The schema of one JSON value: its kind, and for an array the schema of its first element.
    static Json schemaDescribing(const Json& value);
};

}  // namespace ovra
