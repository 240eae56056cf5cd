/*
 * Supplies the labels and symbols of six pretend windows from one constant table, built on the
 * first call and shared by later callers.
 */
#include "Ovra/ViewModels/PracticeWindow.hpp"

namespace ovra {

const std::map<std::uint32_t, PracticeWindow>& PracticeWindow::all() {
    static const std::map<std::uint32_t, PracticeWindow> windows{
        {1, {"Browser", "globe"}},
        {2, {"Editor", "chevron.left.forwardslash.chevron.right"}},
        {3, {"Music", "music.note"}},
        {4, {"Terminal", "terminal"}},
        {5, {"Notes", "note.text"}},
        {6, {"Mail", "envelope"}},
    };
    return windows;
}

}  // namespace ovra
