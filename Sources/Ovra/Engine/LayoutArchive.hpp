#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/JsonParser.hpp"
#include "Foundation/JsonReader.hpp"
#include "LayoutEngine/ArchivedPosition.hpp"
#include "LayoutEngine/ColumnPresentation.hpp"
#include "LayoutEngine/ColumnWidth.hpp"
#include "LayoutEngine/Strip.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Platform/LogSink.hpp"

namespace ovra {

// Dates in the archive are seconds since 00:00:00 UTC on 1 January 2001, as the file has
// always stored them.
using ArchiveDate = double;

// One window of an archived column.
struct ArchivedWindow {
    // The window server's number, not the engine's identifier. JSON key "identifier".
    std::optional<std::uint32_t> windowNumber;
    std::optional<std::string> bundleIdentifier;
    std::string title;
    double heightShare = 1;
    std::optional<ArchiveDate> lastSeen;

    OrderedJson toJson() const;
    static ArchivedWindow fromJson(const JsonReader& reader);

    friend bool operator==(const ArchivedWindow&, const ArchivedWindow&) = default;
};

struct ArchivedColumn {
    ColumnWidth width;
    bool isFullWidth = false;
    ColumnPresentation presentation = ColumnPresentation::stacked;
    int activeWindowIndex = 0;
    std::vector<ArchivedWindow> windows;  // top to bottom

    OrderedJson toJson() const;
    // Values out of range read as if they were missing: a width at or below zero gives
    // `defaultWidth`, shares at or below zero give equal shares, an active index outside the
    // windows gives 0.
    static ArchivedColumn fromJson(const JsonReader& reader, ColumnWidth defaultWidth);

    friend bool operator==(const ArchivedColumn&, const ArchivedColumn&) = default;
};

struct ArchivedStrip {
    StripKey key;
    // The window number of the strip's focused window.
    std::optional<std::uint32_t> focusedWindow;
    std::vector<ArchivedColumn> columns;  // left to right

    OrderedJson toJson() const;
    static ArchivedStrip fromJson(const JsonReader& reader, ColumnWidth defaultWidth);

    friend bool operator==(const ArchivedStrip&, const ArchivedStrip&) = default;
};

// An archived window that no live window has claimed yet.
struct PendingArchivedWindow {
    StripKey stripKey;
    // Column key [strip index, column index] in the file it was read from, and its index in
    // that column as read.
    ArchivedPosition position;
    ArchivedColumn column;
    ArchivedWindow window;
    bool isFocused = false;

    friend bool operator==(const PendingArchivedWindow&, const PendingArchivedWindow&) = default;
};

// The arrangement remembered across restarts, `layout.json`. A plain value: built from the
// live strips, saved, read back at the next start and flattened into pending entries.
struct LayoutArchive {
    // 978307200 Unix seconds.
    static constexpr double referenceDateInUnixTime = 978'307'200;
    // Windows not seen for longer are forgotten at a start.
    static constexpr double retentionPeriod = 604'800;
    // Far above any real arrangement; a larger file is not read.
    static constexpr std::size_t maximumFileSize = 8 * 1024 * 1024;
    static constexpr int maximumNestingDepth = 16;

    using Windows = std::map<WindowIdentifier, std::shared_ptr<ManagedWindow>>;

    std::vector<ArchivedStrip> strips;

    LayoutArchive() = default;
    explicit LayoutArchive(std::vector<ArchivedStrip> strips) : strips(std::move(strips)) {}
    // The live part: every non-empty strip. Windows no longer managed are left out, and a
    // share or width that is not finite (or not positive) is written as equal shares or
    // `defaultWidth`, so one bad value never costs the whole file.
    LayoutArchive(const std::map<StripKey, Strip>& strips, const Windows& windows, ArchiveDate now,
                  ColumnWidth defaultWidth);
    // The live part followed by the pending entries that no live strip supersedes.
    LayoutArchive(const std::map<StripKey, Strip>& strips, const Windows& windows,
                  const std::vector<PendingArchivedWindow>& pending, ArchiveDate now, ColumnWidth defaultWidth);

    static ArchiveDate date(double unixTime) { return unixTime - referenceDateInUnixTime; }

    // $XDG_DATA_HOME/Ovra/layout.json, computed once per process.
    static const std::filesystem::path& fileURL();

    // The archive flattened in file order, without windows last seen more than seven days
    // before `now` (their indices stay taken).
    std::vector<PendingArchivedWindow> pendingWindows(ArchiveDate now) const;

    // Throws EncodingError for a number that is not finite.
    OrderedJson toJson() const;
    static LayoutArchive fromJson(const JsonReader& reader, ColumnWidth defaultWidth);

    // Writes the file atomically (mode 0600) into its folder, which is made private (0700)
    // first. False when nothing was written; the previous file then stays as it was.
    bool save(const std::filesystem::path& file) const;
    bool save() const { return save(fileURL()); }

    // The archive in the file; an empty one when there is no file. A file that cannot be read or
    // decoded (a FIFO or anything else that is not a regular file among them) is renamed to
    // "layout.json.unreadable", unless an earlier copy is there already, and logged, so that the
    // next save does not silently replace what the user may want back; it then reads as an
    // empty archive. Also removes the temporary files that killed saves left in the folder.
    static LayoutArchive read(const std::filesystem::path& file, ColumnWidth defaultWidth, platform::LogSink& log);

    friend bool operator==(const LayoutArchive&, const LayoutArchive&) = default;
};

}  // namespace ovra
