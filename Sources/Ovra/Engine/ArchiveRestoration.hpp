#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "LayoutEngine/ArchivedPosition.hpp"
#include "LayoutEngine/Focusing.hpp"
#include "LayoutEngine/WindowIdentifier.hpp"
#include "Ovra/Engine/LayoutArchive.hpp"
#include "Ovra/Engine/ManagedWindow.hpp"
#include "Ovra/Engine/StripKey.hpp"
#include "Platform/LifetimeToken.hpp"
#include "Platform/RunLoop.hpp"

namespace ovra {

class WindowManagerEngine;

// The layout written to a file while windows are managed and read back at start: windows found
// again take their archived places, at start or when they show up later. Main thread only.
class ArchiveRestoration {
public:
    // A burst of layout passes writes the archive once, this long after the last.
    static constexpr double archiveDelay = 1.0;

    explicit ArchiveRestoration(WindowManagerEngine& engine);
    ArchiveRestoration(const ArchiveRestoration&) = delete;
    ArchiveRestoration& operator=(const ArchiveRestoration&) = delete;

    // Where the layout archive is read and written; tests point it elsewhere.
    const std::filesystem::path& archiveFile() const { return archiveFile_; }
    void useArchiveFile(std::filesystem::path file) { archiveFile_ = std::move(file); }

    // Writes the archive now, while the engine runs.
    void archiveLayout();
    void scheduleArchive();
    // Reads the archive at start and gives the windows already on screen their places.
    void restoreArchivedLayout();
    // True when the window was put where the archived layout had it.
    bool insertRestored(ManagedWindow& window, const StripKey& shownIn, Focusing focusing);

    // Entries of the archive read at start that no live window has claimed yet, in file order;
    // every save writes them back.
    const std::vector<PendingArchivedWindow>& pendingArchivedWindows() const { return pendingArchivedWindows_; }

    // Cancels the pending write and forgets what was read at start.
    void end();

private:
    // Finds, removes and answers the pending entry of a live window, recording its position.
    std::optional<PendingArchivedWindow> takePendingArchivedWindow(const ManagedWindow& window, bool matchesTitle);

    WindowManagerEngine& engine_;
    std::filesystem::path archiveFile_ = LayoutArchive::fileURL();
    std::vector<PendingArchivedWindow> pendingArchivedWindows_;
    std::map<WindowIdentifier, ArchivedPosition> archivedPositions_;
    std::set<std::int32_t> processesRunningAtStart_;
    std::shared_ptr<platform::Cancellable> archiveTimer_;
    // The pending write does nothing once the concern is gone.
    platform::LifetimeToken<ArchiveRestoration> lifetime_{*this};
};

}  // namespace ovra
