// The layout revision, window search and the settling wait: what lets a client work on an
// arrangement that the user changes at the same time.
#include <algorithm>

#include "Foundation/UnicodeText.hpp"
#include "Ovra/Engine/WindowManagerEngine.hpp"

namespace ovra {

// The revision moves only when someone asks: the arrangement is compared with the one seen at the
// last increase. A change that is undone between two calls therefore goes unnoticed, and the first
// call always increases the number because nothing is stored yet.
int WindowManagerEngine::currentLayoutRevision() {
    auto fingerprint = layoutFingerprint();
    if (arrangementAtLastRevision && *arrangementAtLastRevision == fingerprint) return layoutRevision;
    arrangementAtLastRevision = std::move(fingerprint);
    return ++layoutRevision;
}

// Only a strip's columns are taken, so moving its focused column index alone does not make a new
// revision. Empty strips are left out, so one appearing or vanishing makes no difference either.
LayoutFingerprint WindowManagerEngine::layoutFingerprint() const {
    LayoutFingerprint fingerprint;
    for (const auto& [key, strip] : session->strips.stripsByKey()) {
        if (strip.isEmpty()) continue;
        // A copy, so that clearing the accepted widths below leaves the session's own columns
        // untouched.
        std::vector<Column> columns = strip.columns;
        // Windows refusing a width are not a change of the arrangement.
        for (Column& column : columns) column.acceptedWidth.reset();
        fingerprint.columns.emplace(key, std::move(columns));
    }
    for (const auto& [identifier, window] : session->windows()) {
        if (!isTiled(*window) && isFloating(*window)) fingerprint.floating.insert(identifier);
    }
    return fingerprint;
}

// A window matches when every term occurs somewhere in its application name, bundle identifier or
// title, ignoring case. A query without terms matches every window.
std::vector<std::shared_ptr<ManagedWindow>> WindowManagerEngine::windows(const std::string& matching) const {
    // Only the space character separates terms; tabs belong to a term.
    std::vector<std::string> terms;
    const std::string query = lowercased(matching);
    std::size_t start = 0;
    // Runs of spaces yield no empty terms: "ab  c" gives "ab" at 0, skips the empty piece at 3 and
    // gives "c" at 4.
    while (start <= query.size()) {
        const auto end = std::min(query.find(' ', start), query.size());
        if (end > start) terms.push_back(query.substr(start, end - start));
        start = end + 1;
    }

    std::vector<std::shared_ptr<ManagedWindow>> found;
    for (const auto& [identifier, window] : session->windows()) {
        std::vector<std::string> parts;
        if (const auto application = runningApplication(window->processIdentifier);
            application && application->localizedName) {
            parts.push_back(*application->localizedName);
        }
        if (window->bundleIdentifier) parts.push_back(*window->bundleIdentifier);
        parts.push_back(window->title);
        std::string text;
        for (std::size_t index = 0; index < parts.size(); ++index) {
            // As terms hold no space, this separator keeps a term from matching across two parts.
            if (index > 0) text += ' ';
            text += lowercased(parts[index]);
        }
        const bool matches = std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
            return text.find(term) != std::string::npos;
        });
        if (matches) found.push_back(window);
    }
    // The session's table is ordered by identifier already.
    return found;
}

// The baseline is the count at the time of the call, so measurements completed earlier do not
// count as settling.
void WindowManagerEngine::whenLayoutSettles(double within, std::function<void()> completion) {
    checkSettling(now() + within, measurement_.completedMeasurements(), std::move(completion));
}

// Settled means that a measurement newer than the baseline has completed and the last one did not
// ask for frames again. A stopped engine or a passed deadline also ends the wait, so completion
// does not prove that the layout settled. It can run inside the first call.
void WindowManagerEngine::checkSettling(double deadline, int baseline, std::function<void()> completion) {
    const bool noNewMeasurement = measurement_.completedMeasurements() <= baseline;
    const bool waits =
        isRunning && (noNewMeasurement || measurement_.lastMeasurementRequestedFramesAgain()) && now() < deadline;
    if (!waits) {
        completion();
        return;
    }
    // Deadline and baseline are handed on unchanged, so rechecks do not extend the wait, though
    // the last one may fall up to one interval after the deadline.
    services.mainRunLoop.postAfter(
        settlingRecheckInterval,
        weakly([deadline, baseline, completion = std::move(completion)](WindowManagerEngine& engine) {
            engine.checkSettling(deadline, baseline, completion);
        }));
}

}  // namespace ovra
