/*
 * Streams a layout document as JSON into one string, without a tree of JSON values in between. The
 * entry point opens the top-level object and hands nested parts to overloaded write functions,
 * which go down from displays to strips, columns, windows and rectangles and share one
 * JsonTextWriter. Commas are placed by hand with separate(), so each function has to know whether
 * another member is sure to follow. An optional member without a value is left out, not written as
 * null.
 */
#include "Ovra/ModelContextProtocol/LayoutDocumentWriter.hpp"

#include <vector>

#include "Foundation/JsonTextWriter.hpp"

namespace ovra {
namespace {

// Every object below writes its members in the sorted order of their snake-case keys.

void write(JsonTextWriter& out, const LayoutDocument::Column& column);
void write(JsonTextWriter& out, const LayoutDocument::Strip& strip);
void write(JsonTextWriter& out, const LayoutDocument::Display& display);

void write(JsonTextWriter& out, const LayoutDocument::Rectangle& rectangle) {
    out.beginObject();
    out.key("height");
    out.integer(rectangle.height);
    out.separate();
    out.key("width");
    out.integer(rectangle.width);
    out.separate();
    out.key("x");
    out.integer(rectangle.x);
    out.separate();
    out.key("y");
    out.integer(rectangle.y);
    out.endObject();
}

// Either member, both or neither may be set. Points 800 alone gives {"points":800}, with
// proportion 0.5 added it gives {"points":800,"proportion":0.5}, and neither gives an empty
// object.
void write(JsonTextWriter& out, const LayoutDocument::Width& width) {
    out.beginObject();
    if (width.points) {
        out.key("points");
        out.integer(*width.points);
    }
    if (width.proportion) {
        // No member is certain to come first here, so the comma depends on whether points was
        // written.
        if (width.points) out.separate();
        out.key("proportion");
        out.number(*width.proportion);
    }
    out.endObject();
}

// The id and the title are always written, so an optional member ahead of them can put its comma
// after itself and never leaves a trailing one.
void write(JsonTextWriter& out, const LayoutDocument::Window& window) {
    out.beginObject();
    if (window.app) {
        out.key("app");
        out.string(*window.app);
        out.separate();
    }
    if (window.frame) {
        out.key("frame");
        write(out, *window.frame);
        out.separate();
    }
    if (window.heightShare) {
        out.key("height_share");
        out.number(*window.heightShare);
        out.separate();
    }
    out.key("id");
    out.unsignedInteger(window.id);
    out.separate();
    if (window.isOnScreen) {
        out.key("is_on_screen");
        out.boolean(*window.isOnScreen);
        out.separate();
    }
    out.key("title");
    out.string(window.title);
    out.endObject();
}

// Argument-dependent lookup does not search the unnamed namespace, so this template finds only the
// element overloads declared above it. That is why those for columns, strips and displays are
// declared at the top.
template <typename Value>
void write(JsonTextWriter& out, const std::vector<Value>& values) {
    out.beginArray();
    for (std::size_t index = 0; index < values.size(); ++index) {
        // The comma goes before every element but the first, so an empty vector gives [].
        if (index > 0) out.separate();
        write(out, values[index]);
    }
    out.endArray();
}

void write(JsonTextWriter& out, const LayoutDocument::Column& column) {
    out.beginObject();
    if (column.actualWidth) {
        out.key("actual_width");
        out.integer(*column.actualWidth);
        out.separate();
    }
    out.key("full_width");
    out.boolean(column.fullWidth);
    out.separate();
    out.key("presentation");
    out.string(column.presentation);
    out.separate();
    out.key("width");
    write(out, column.width);
    out.separate();
    out.key("windows");
    write(out, column.windows);
    out.endObject();
}

void write(JsonTextWriter& out, const LayoutDocument::Strip& strip) {
    out.beginObject();
    out.key("columns");
    write(out, strip.columns);
    out.separate();
    if (strip.focusedColumn) {
        out.key("focused_column");
        out.integer(*strip.focusedColumn);
        out.separate();
    }
    out.key("is_shown");
    out.boolean(strip.isShown);
    out.separate();
    out.key("space");
    out.unsignedInteger(strip.space);
    out.separate();
    out.key("workspace");
    out.integer(strip.workspace);
    out.endObject();
}

void write(JsonTextWriter& out, const LayoutDocument::Display& display) {
    out.beginObject();
    if (display.frame) {
        out.key("frame");
        write(out, *display.frame);
        out.separate();
    }
    out.key("id");
    out.string(display.id);
    out.separate();
    out.key("is_managed");
    out.boolean(display.isManaged);
    out.separate();
    out.key("name");
    out.string(display.name);
    out.separate();
    out.key("strips");
    write(out, display.strips);
    // This key sorts last, so its comma goes in front and is written only together with it.
    if (display.visibleFrame) {
        out.separate();
        out.key("visible_frame");
        write(out, *display.visibleFrame);
    }
    out.endObject();
}

}  // namespace

std::string LayoutDocumentWriter::text(const LayoutDocument& document) {
    std::string text;
    JsonTextWriter out(text);
    out.beginObject();
    out.key("displays");
    write(out, document.displays);
    // From here on something has always been written before, so each member brings its comma in
    // front. A list that is absent drops its key, while a list that is present but empty is
    // written as [].
    if (document.floating) {
        out.separate();
        out.key("floating");
        write(out, *document.floating);
    }
    if (document.focusedWindow) {
        out.separate();
        out.key("focused_window");
        out.unsignedInteger(*document.focusedWindow);
    }
    if (document.fullScreen) {
        out.separate();
        out.key("full_screen");
        write(out, *document.fullScreen);
    }
    out.separate();
    out.key("is_running");
    out.boolean(document.isRunning);
    if (document.minimized) {
        out.separate();
        out.key("minimized");
        write(out, *document.minimized);
    }
    out.separate();
    out.key("revision");
    out.integer(document.revision);
    out.endObject();
    return text;
}

}  // namespace ovra
