/*
 * Builds the errors that refuse an arrangement: each factory fills in the details its kind needs,
 * and the private constructor turns them into the sentence that is kept with the error.
 */
#include "LayoutEngine/StripArrangementError.hpp"

namespace ovra {

StripArrangementError::StripArrangementError(Kind kind, WindowIdentifier window, int windowCount,
                                             int shareCount)
    : kind_(kind), window_(window), windowCount_(windowCount), shareCount_(shareCount) {
    // The sentence is composed once here, so what() can later return a pointer to it without
    // allocating. With 3 windows and 2 shares it reads "A column of 3 windows has 2 height
    // shares."
    switch (kind) {
        case Kind::duplicateWindow:
            description_ = "The window " + window.description() + " appears more than once.";
            break;
        case Kind::heightShareCountMismatch:
            description_ = "A column of " + std::to_string(windowCount) + " windows has " +
                           std::to_string(shareCount) + " height shares.";
            break;
    }
}

StripArrangementError StripArrangementError::duplicateWindow(WindowIdentifier window) {
    return StripArrangementError(Kind::duplicateWindow, window, 0, 0);
}

StripArrangementError StripArrangementError::heightShareCountMismatch(int windowCount,
                                                                      int shareCount) {
    // This kind concerns a whole column, so the window is a default identifier that carries no
    // information.
    return StripArrangementError(Kind::heightShareCountMismatch, WindowIdentifier(), windowCount,
                                 shareCount);
}

}  // namespace ovra
