// The layers of the source tree, read from the includes: every room may include only the rooms
// below it, and a Qt-free room no Qt header. The build gives the Qt-free libraries no Qt include
// path; this check names the file and the line when an include runs up or reaches a view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// One row of the layer table. The folders say which files belong to the room, and `below` holds
// the direct edges that reachable() follows.
struct Room {
    std::string name;
    // Folders below Sources/; "Ovra" holds the application's own files, its subfolders are
    // rooms of their own.
    std::vector<std::string> folders;
    // True forbids Qt headers and also headers from a room where this is false, since those may
    // bring Qt in with them.
    bool qtFree;
    // The rooms directly below; the rooms below those are reachable too.
    std::vector<std::string> below;
};

// The table is built at the first call and shared by every lookup. Each name in `below` needs a
// row of its own, because room() looks it up. A new folder directly under Ovra needs a row too, or
// its files are reported as lying in no room.
const std::vector<Room>& rooms() {
    static const std::vector<Room> table = {
        {"Foundation", {"Foundation"}, true, {}},
        {"LayoutEngine", {"LayoutEngine"}, true, {"Foundation"}},
        {"Platform", {"Platform"}, true, {"Foundation"}},
        {"Platform/Simulated", {"Platform/Simulated"}, true, {"Platform"}},
        {"Platform/Simulated/View", {"Platform/Simulated/View"}, false, {"Platform/Simulated"}},
        {"Platform/X11", {"Platform/X11"}, true, {"Platform"}},
        {"CommandInterface", {"CommandInterface"}, true, {"Platform"}},
        {"OvraControl", {"OvraControl"}, true, {"CommandInterface"}},
        {"Accessibility", {"Ovra/Accessibility"}, true, {"Platform"}},
        {"WindowSystem", {"Ovra/WindowSystem"}, true, {"LayoutEngine", "Platform"}},
        {"Input", {"Ovra/Input"}, true, {"CommandInterface", "LayoutEngine"}},
        {"Preferences", {"Ovra/Preferences"}, true, {"Input"}},
        // The simulated desktop is one of the platforms the engine can be handed whole.
        {"Engine", {"Ovra/Engine"}, true, {"WindowSystem", "Accessibility", "Preferences", "Platform/Simulated"}},
        {"ModelContextProtocol", {"Ovra/ModelContextProtocol"}, true, {"Engine"}},
        {"System", {"Ovra/System"}, true, {"Preferences", "WindowSystem"}},
        {"ViewModels", {"Ovra/ViewModels"}, true, {"ModelContextProtocol", "System"}},
        {"Interface", {"Ovra/Interface"}, false, {"ViewModels"}},
        {"Overview", {"Ovra/Overview"}, false, {"Interface"}},
        {"shell", {"Ovra", "Ovra/Shell"}, false, {"Overview", "Platform/X11", "Platform/Simulated/View"}},
    };
    return table;
}

// The room of a file or header, by its path below Sources/.
std::optional<std::string> roomOf(const std::string& path) {
    // Only the folder decides, so a header need not exist to be given a room. Generic form keeps
    // forward slashes, which the table uses as well.
    const std::string folder = fs::path(path).parent_path().generic_string();
    std::optional<std::string> best;
    std::size_t bestLength = 0;
    for (const auto& room : rooms()) {
        for (const auto& candidate : room.folders) {
            // "Ovra" matches only itself; as a prefix it would take in unlisted subfolders. The
            // added slash stops a folder such as PlatformExtras from counting as Platform.
            const bool inside = candidate == "Ovra" ? folder == candidate
                                                    : folder == candidate || folder.starts_with(candidate + "/");
            // The longest match wins whatever the order of the rows: Platform/Simulated/View
            // matches folders of 8, 18 and 23 characters and gets the room of the last.
            if (inside && candidate.size() >= bestLength) {
                best = room.name;
                bestLength = candidate.size();
            }
        }
    }
    return best;
}

// The name must be in the table, as the result of the search is dereferenced directly.
const Room& room(const std::string& name) {
    return *std::find_if(rooms().begin(), rooms().end(), [&](const Room& candidate) { return candidate.name == name; });
}

// Walks the `below` edges with a work list. The starting room is not put in the result, so it
// turns up there only when some path leads back to it; TheLayersHaveNoCircle relies on this. For
// Input the result is CommandInterface, LayoutEngine, Platform and Foundation.
std::set<std::string> reachable(const std::string& name) {
    std::set<std::string> found;
    std::vector<std::string> pending = room(name).below;
    while (!pending.empty()) {
        const std::string next = pending.back();
        pending.pop_back();
        // A room already found is not expanded again, which also ends the walk if the table holds
        // a circle.
        if (!found.insert(next).second) continue;
        for (const auto& lower : room(next).below) pending.push_back(lower);
    }
    return found;
}

// Matches QWidget, QtCore/QString and names starting with qt, but not Queue.hpp, whose second
// letter is small.
bool isQtHeader(const std::string& header) {
    // The cast is needed because isupper is undefined for negative char values.
    return (header.size() > 1 && header[0] == 'Q' && std::isupper(static_cast<unsigned char>(header[1]))) ||
           header.starts_with("Qt") || header.starts_with("qt");
}

struct Include {
    bool quoted;
    std::string header;
};

// The header a line includes, if it is an include line.
std::optional<Include> includeOn(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return std::nullopt;
    // Blanks are allowed between the hash and the word, so an indented directive is found too.
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return std::nullopt;
    // What follows the word must be a quote or an angle bracket. This turns away include_next and
    // an include given through a macro.
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return std::nullopt;
    const char close = line[at] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, at + 1);
    if (end == std::string::npos) return std::nullopt;
    return Include{close == '"', line.substr(at + 1, end - at - 1)};
}

// Every include in the sources below `sources` that breaks the layers, one line each.
std::vector<std::string> violations(const fs::path& sources) {
    // The reachable rooms are worked out once for each room, not again for each include line.
    std::map<std::string, std::set<std::string>> reach;
    for (const auto& candidate : rooms()) reach[candidate.name] = reachable(candidate.name);
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
        const std::string path = fs::relative(entry.path(), sources).generic_string();
        const auto from = roomOf(path);
        // Without a room there are no rules to apply, so the file is reported once and its
        // includes are not read.
        if (!from) {
            found.push_back(path + " lies in no room of the layers");
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            const auto include = includeOn(line);
            if (!include) continue;
            const std::string& header = include->header;
            const std::string where = path + ":" + std::to_string(number) + " includes " + header;
            // Qt headers are settled before the test for quotes, so one included with quotes is
            // caught as well.
            if (isQtHeader(header)) {
                if (room(*from).qtFree) found.push_back(where + ": " + *from + " is Qt-free");
                continue;
            }
            // Project headers are written relative to the source root. A quoted name that does not
            // exist there, like any other header in angle brackets, is left alone.
            if (!include->quoted || !fs::exists(sources / header)) continue;
            const auto to = roomOf(header);
            if (!to || *to == *from) continue;
            // An include can break both rules at once; this branch comes first, so it yields one
            // line, about Qt.
            if (room(*from).qtFree && !room(*to).qtFree) {
                found.push_back(where + ": " + *from + " is Qt-free and " + *to + " is not");
            } else if (!reach[*from].contains(*to)) {
                found.push_back(where + ": " + *to + " is not below " + *from);
            }
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

TEST(LayerRulesTests, TheSourcesIncludeOnlyDownTheLayersAndTheQtFreeRoomsNoQt) {
    const auto found = violations(fs::path(OVRA_SOURCE_DIR) / "Sources");
    EXPECT_TRUE(found.empty()) << joined(found);
}

// With a circle, rooms on it could include each other in both directions and violations() would
// accept that.
TEST(LayerRulesTests, TheLayersHaveNoCircle) {
    for (const auto& candidate : rooms()) {
        EXPECT_FALSE(reachable(candidate.name).contains(candidate.name)) << candidate.name;
    }
}

// The check itself, on a small tree: each kind of fault is named with its file and line.
TEST(LayerRulesTests, NamesTheFileOfEveryIncludeThatRunsUpOrReachesQt) {
    test::TemporaryDirectory directory;
    const fs::path sources = directory.path();
    // An ofstream does not create folders, so they are made first. The temporary stream closes at
    // the end of its statement, so the text is on disk before the check reads it.
    const auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((sources / path).parent_path());
        std::ofstream(sources / path) << text;
    };
    write("Foundation/Geometry.hpp", "#pragma once\n");
    write("Ovra/Engine/Presentation/TabPresentation.hpp", "#include \"Foundation/Geometry.hpp\"\n");
    write("Ovra/Interface/TabBarView.hpp", "#include <QWidget>\n#include \"Ovra/Engine/Presentation/TabPresentation.hpp\"\n");
    write("Ovra/ViewModels/StatusMenu.hpp", "#include \"Ovra/Engine/Presentation/TabPresentation.hpp\"\n");
    write("Ovra/Engine/Engine.cpp",
          "#include <vector>\n#include <QtCore/QString>\n#include \"Ovra/Interface/TabBarView.hpp\"\n"
          "#include \"Ovra/ViewModels/StatusMenu.hpp\"\n");
    write("Ovra/Elsewhere/Stray.cpp", "\n");

    // The allowed includes must be absent here: Interface may use QWidget, and ViewModels reaches
    // Engine through ModelContextProtocol. Stray.cpp comes first because the list is sorted.
    EXPECT_EQ(violations(sources), (std::vector<std::string>{
                                       "Ovra/Elsewhere/Stray.cpp lies in no room of the layers",
                                       "Ovra/Engine/Engine.cpp:2 includes QtCore/QString: Engine is Qt-free",
                                       "Ovra/Engine/Engine.cpp:3 includes Ovra/Interface/TabBarView.hpp: Engine is "
                                       "Qt-free and Interface is not",
                                       "Ovra/Engine/Engine.cpp:4 includes Ovra/ViewModels/StatusMenu.hpp: ViewModels "
                                       "is not below Engine",
                                   }));
}

}  // namespace
}  // namespace ovra
