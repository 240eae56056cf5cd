/*
 * Turns live strips into a plain value, writes that as JSON and rebuilds it from the file. On the
 * way out, the constructors take live strips through liveStrip and regroup unclaimed entries
 * through pendingStrip, and save encodes the whole result before it touches the disk. On the way
 * in, read passes the bytes through a size limit, the parser and the fromJson functions, and
 * pendingWindows then flattens the strips into entries. The positions given there are what
 * pendingStrip later sorts and groups by, so both must agree on the [strip, column] key. Widths
 * and shares pass the same repair helpers in both directions.
 */
#include "Ovra/Engine/LayoutArchive.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "Foundation/DecodingError.hpp"
#include "Foundation/JsonWriter.hpp"
#include "Platform/AtomicFile.hpp"
#include "Platform/FileContents.hpp"
#include "Platform/Paths.hpp"
#include "Platform/UnreadableFile.hpp"

namespace ovra {

namespace {

// The finiteness test is needed for infinity, which would pass the comparison alone; NaN fails
// either way.
bool isPositive(double value) { return std::isfinite(value) && value > 0; }

// True for an empty list, which keeps the division by the window count in
// equalizeSharesUnlessUsable from running with zero.
bool hasUsableShares(const std::vector<double>& shares) {
    return std::all_of(shares.begin(), shares.end(), isPositive);
}

// The fallback replaces the whole width, its kind included, not just the number.
ColumnWidth usableWidth(ColumnWidth width, ColumnWidth fallback) { return isPositive(width.value) ? width : fallback; }

void equalizeSharesUnlessUsable(std::vector<ArchivedWindow>& windows) {
    std::vector<double> shares;
    for (const auto& window : windows) shares.push_back(window.heightShare);
    if (hasUsableShares(shares)) return;
    for (auto& window : windows) window.heightShare = 1.0 / static_cast<double>(windows.size());
}

// Compares element by element as numbers, so [0, 2] sorts before [0, 10], and a key that is a
// prefix of another sorts first.
bool isLexicographicallyLess(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// Gives nothing when no managed window is left in the strip, so the archive holds no empty strips
// from the live side.
std::optional<ArchivedStrip> liveStrip(const StripKey& key, const Strip& strip, const LayoutArchive::Windows& windows,
                                       ArchiveDate now, ColumnWidth defaultWidth) {
    // A missing entry and a null pointer both count as not managed.
    auto managed = [&](WindowIdentifier identifier) -> const ManagedWindow* {
        const auto found = windows.find(identifier);
        return found == windows.end() || !found->second ? nullptr : found->second.get();
    };
    ArchivedStrip result;
    result.key = key;
    // A focused window that is no longer managed leaves the field empty; the strip itself is still
    // archived.
    if (const auto focused = strip.focusedWindow()) {
        if (const auto* window = managed(*focused)) result.focusedWindow = window->windowNumber;
    }
    for (const auto& column : strip.columns) {
        ArchivedColumn archived;
        archived.width = usableWidth(column.width, defaultWidth);
        archived.isFullWidth = column.isFullWidth;
        archived.presentation = column.presentation;
        const auto active = column.activeWindow();
        // Windows and shares are parallel lists; stopping at the shorter one keeps the index valid
        // in both.
        const std::size_t pairs = std::min(column.windows.size(), column.heightShares.size());
        for (std::size_t index = 0; index < pairs; ++index) {
            // A window the engine no longer manages would come back as a ghost entry.
            const auto* window = managed(column.windows[index]);
            if (!window) continue;
            // The index counts the windows kept so far, not those of the live column. With A
            // unmanaged and B, C managed, an active C gets index 1, not 2. If the active window
            // itself is skipped, the index stays 0.
            if (active == column.windows[index]) archived.activeWindowIndex = static_cast<int>(archived.windows.size());
            archived.windows.push_back(
                {window->windowNumber, window->bundleIdentifier, window->title, column.heightShares[index], now});
        }
        // Skipped columns close up, so an archived column index can be lower than the live one.
        if (archived.windows.empty()) continue;
        equalizeSharesUnlessUsable(archived.windows);
        result.columns.push_back(std::move(archived));
    }
    if (result.columns.empty()) return std::nullopt;
    return result;
}

// Rebuilds one strip from entries that share a strip index. The list must not be empty, because
// the key comes from its first entry; the constructor creates a group only when it adds an entry
// to it.
ArchivedStrip pendingStrip(std::vector<const PendingArchivedWindow*> entries) {
    ArchivedStrip result;
    result.key = entries.front()->stripKey;
    // Runs before the sort, so if several entries are marked as focused, the first in the order
    // given wins.
    for (const auto* entry : entries) {
        if (entry->isFocused) {
            result.focusedWindow = entry->window.windowNumber;
            break;
        }
    }
    // Entries of one column must end up next to each other, since the loop below takes each run of
    // equal column keys as one column. Being stable, the sort keeps entries with the same position
    // in their given order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        if (a->position.columnKey != b->position.columnKey) {
            return isLexicographicallyLess(a->position.columnKey, b->position.columnKey);
        }
        return a->position.windowIndex < b->position.windowIndex;
    });
    for (auto begin = entries.begin(); begin != entries.end();) {
        const auto end = std::find_if(begin, entries.end(), [&](const auto* entry) {
            return entry->position.columnKey != (*begin)->position.columnKey;
        });
        // Each entry carries a copy of its column as read, so the first of the run can speak for
        // all of them.
        const ArchivedColumn& old = (*begin)->column;
        ArchivedColumn column;
        column.width = old.width;
        column.isFullWidth = old.isFullWidth;
        column.presentation = old.presentation;
        // The old active window's new index, when it is still among the entries.
        const auto active = std::find_if(begin, end, [&](const auto* entry) {
            return entry->position.windowIndex == old.activeWindowIndex;
        });
        // Positions keep the indices of the file, so the index is recounted within the run. If
        // window 0 of three was claimed and window 2 was active, entries 1 and 2 remain and the
        // new index is 1.
        column.activeWindowIndex = active == end ? 0 : static_cast<int>(active - begin);
        // The window is copied with its old lastSeen. Saving again therefore does not extend how
        // long an unclaimed window is remembered.
        for (auto entry = begin; entry != end; ++entry) column.windows.push_back((*entry)->window);
        result.columns.push_back(std::move(column));
        begin = end;
    }
    return result;
}

OrderedJson ordered(const Json& value) { return OrderedJson(value); }

void setAside(const std::filesystem::path& file, const std::string& problem, platform::LogSink& log) {
    log.append(platform::UnreadableFile::setAside(file, problem).logLine("layout archive"));
}

}  // namespace

// ---- JSON ----

OrderedJson ArchivedWindow::toJson() const {
    // Absent optionals are left out, and fromJson asks for the same members through optional().
    OrderedJson object = OrderedJson::object();
    if (windowNumber) object["identifier"] = *windowNumber;
    if (bundleIdentifier) object["bundleIdentifier"] = *bundleIdentifier;
    object["title"] = title;
    object["heightShare"] = heightShare;
    if (lastSeen) object["lastSeen"] = *lastSeen;
    return object;
}

ArchivedWindow ArchivedWindow::fromJson(const JsonReader& reader) {
    ArchivedWindow window;
    if (auto number = reader.optional("identifier")) window.windowNumber = number->uint32();
    if (auto bundle = reader.optional("bundleIdentifier")) window.bundleIdentifier = bundle->string();
    window.title = reader["title"].string();
    window.heightShare = reader["heightShare"].number();
    if (auto seen = reader.optional("lastSeen")) window.lastSeen = seen->number();
    return window;
}

OrderedJson ArchivedColumn::toJson() const {
    OrderedJson object = OrderedJson::object();
    object["width"] = ordered(width.toJson());
    object["isFullWidth"] = isFullWidth;
    object["presentation"] = std::string(rawValue(presentation));
    object["activeWindowIndex"] = activeWindowIndex;
    OrderedJson list = OrderedJson::array();
    for (const auto& window : windows) list.push_back(window.toJson());
    object["windows"] = std::move(list);
    return object;
}

ArchivedColumn ArchivedColumn::fromJson(const JsonReader& reader, ColumnWidth defaultWidth) {
    ArchivedColumn column;
    column.width = usableWidth(ColumnWidth::fromJson(reader["width"]), defaultWidth);
    column.isFullWidth = reader["isFullWidth"].boolean();
    column.presentation = columnPresentationFromJson(reader["presentation"]);
    // Kept in 64 bits until it has been checked against the window count, so a huge number cannot
    // wrap into a valid index when narrowed to int. The windows have to be read before that check.
    const std::int64_t active = reader["activeWindowIndex"].int64();
    for (const auto& window : reader["windows"].elements()) column.windows.push_back(ArchivedWindow::fromJson(window));
    const bool activeInRange = active >= 0 && active < static_cast<std::int64_t>(column.windows.size());
    column.activeWindowIndex = activeInRange ? static_cast<int>(active) : 0;
    equalizeSharesUnlessUsable(column.windows);
    return column;
}

OrderedJson ArchivedStrip::toJson() const {
    OrderedJson object = OrderedJson::object();
    object["key"] = ordered(key.toJson());
    if (focusedWindow) object["focusedWindow"] = *focusedWindow;
    OrderedJson list = OrderedJson::array();
    for (const auto& column : columns) list.push_back(column.toJson());
    object["columns"] = std::move(list);
    return object;
}

ArchivedStrip ArchivedStrip::fromJson(const JsonReader& reader, ColumnWidth defaultWidth) {
    ArchivedStrip strip;
    strip.key = StripKey::fromJson(reader["key"]);
    if (auto focused = reader.optional("focusedWindow")) strip.focusedWindow = focused->uint32();
    for (const auto& column : reader["columns"].elements()) {
        strip.columns.push_back(ArchivedColumn::fromJson(column, defaultWidth));
    }
    return strip;
}

OrderedJson LayoutArchive::toJson() const {
    OrderedJson list = OrderedJson::array();
    for (const auto& strip : strips) list.push_back(strip.toJson());
    OrderedJson object = OrderedJson::object();
    object["strips"] = std::move(list);
    return object;
}

LayoutArchive LayoutArchive::fromJson(const JsonReader& reader, ColumnWidth defaultWidth) {
    LayoutArchive archive;
    for (const auto& strip : reader["strips"].elements()) {
        archive.strips.push_back(ArchivedStrip::fromJson(strip, defaultWidth));
    }
    return archive;
}

// ---- Building ----

LayoutArchive::LayoutArchive(const std::map<StripKey, Strip>& strips, const Windows& windows, ArchiveDate now,
                             ColumnWidth defaultWidth) {
    for (const auto& [key, strip] : strips) {
        if (auto archived = liveStrip(key, strip, windows, now, defaultWidth)) this->strips.push_back(std::move(*archived));
    }
}

LayoutArchive::LayoutArchive(const std::map<StripKey, Strip>& strips, const Windows& windows,
                             const std::vector<PendingArchivedWindow>& pending, ArchiveDate now,
                             ColumnWidth defaultWidth)
    : LayoutArchive(strips, windows, now, defaultWidth) {
    // Collected from the strips the delegated constructor has just built, so only windows that
    // were really archived as live can displace a pending entry.
    std::set<std::uint32_t> liveNumbers;
    for (const auto& strip : this->strips) {
        for (const auto& column : strip.columns) {
            for (const auto& window : column.windows) {
                if (window.windowNumber) liveNumbers.insert(*window.windowNumber);
            }
        }
    }
    // The live window's own place supersedes what the old file said about it.
    std::map<std::int64_t, std::vector<const PendingArchivedWindow*>> groups;
    for (const auto& entry : pending) {
        // Matching is by window number alone; an entry without one is always kept.
        if (entry.window.windowNumber && liveNumbers.count(*entry.window.windowNumber)) continue;
        // Grouping by the strip index of the old file, not by the strip key, keeps old strips
        // apart. The map then appends them in ascending index order. An empty column key counts as
        // strip 0.
        const std::int64_t stripIndex = entry.position.columnKey.empty() ? 0 : entry.position.columnKey.front();
        groups[stripIndex].push_back(&entry);
    }
    for (auto& [stripIndex, entries] : groups) this->strips.push_back(pendingStrip(std::move(entries)));
}

std::vector<PendingArchivedWindow> LayoutArchive::pendingWindows(ArchiveDate now) const {
    std::vector<PendingArchivedWindow> result;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const auto& strip = strips[i];
        for (std::size_t j = 0; j < strip.columns.size(); ++j) {
            const auto& column = strip.columns[j];
            for (std::size_t k = 0; k < column.windows.size(); ++k) {
                const auto& window = column.windows[k];
                // An age of exactly the retention period is still kept, and a window without a
                // date does not expire. With now at 1,000,000, one last seen at 395,200 stays and
                // one at 395,199 goes.
                if (window.lastSeen && now - *window.lastSeen > retentionPeriod) continue;
                // Both numbers must be present; otherwise two missing ones would compare equal and
                // mark the window as focused.
                const bool isFocused = strip.focusedWindow && window.windowNumber &&
                                       *strip.focusedWindow == *window.windowNumber;
                result.push_back({strip.key,
                                  ArchivedPosition{{static_cast<std::int64_t>(i), static_cast<std::int64_t>(j)},
                                                   static_cast<std::int64_t>(k)},
                                  column, window, isFocused});
            }
        }
    }
    return result;
}

// ---- The file ----

const std::filesystem::path& LayoutArchive::fileURL() {
    static const std::filesystem::path file = platform::Paths::applicationSupportDirectory() / "Ovra" / "layout.json";
    return file;
}

bool LayoutArchive::save(const std::filesystem::path& file) const {
    std::string bytes;
    try {
        // Encoding comes first, so a number that cannot be written fails the save while the old
        // file is untouched.
        bytes = writeJson(toJson());
    } catch (const EncodingError&) {
        return false;
    }
    // Titles are private: the folder is the user's alone, and made so again if it went away.
    if (!platform::Paths::createPrivateDirectories(file.parent_path())) return false;
    return platform::writeFileAtomically(file, bytes, 0600);
}

LayoutArchive LayoutArchive::read(const std::filesystem::path& file, ColumnWidth defaultWidth, platform::LogSink& log) {
    // Read once a start, which is when saves killed before their rename are cleared up.
    platform::removeStaleTemporaryFiles(file);
    const auto contents = platform::FileContents::read(file, maximumFileSize);
    // No file is the normal state of a first start, so nothing is set aside or logged.
    if (contents.status == platform::FileContents::Status::missing) return {};
    if (contents.status == platform::FileContents::Status::unreadable) {
        setAside(file, contents.problem, log);
        return {};
    }
    const std::string& text = contents.bytes;
    // The nesting limit leaves ample room: counting the root object as level one, a window object
    // sits at level seven.
    const auto parsed = parseJson(text, JsonParseLimits{maximumFileSize, maximumNestingDepth});
    if (!parsed.value) {
        setAside(file, parsed.error, log);
        return {};
    }
    // Decoding is all or nothing: one DecodingError anywhere drops every strip and sets the file
    // aside. The path, when there is one, goes before the message so the log names the member that
    // failed.
    try {
        return fromJson(JsonReader(*parsed.value), defaultWidth);
    } catch (const DecodingError& error) {
        const auto path = error.codingPathText();
        setAside(file, path.empty() ? error.what() : path + ": " + error.what(), log);
        return {};
    }
}

}  // namespace ovra
