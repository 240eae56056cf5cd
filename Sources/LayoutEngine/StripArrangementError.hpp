/*
 * Defines an exception that carries both a kind with its details, for code to examine, and a ready
 * sentence for people. Objects come from the two factories, since the constructor is private.
 */
#pragma once

#include <exception>
#include <string>

#include "LayoutEngine/WindowIdentifier.hpp"

namespace ovra {

// Why a requested arrangement was refused; `description()` is the sentence the client sees.
class StripArrangementError : public std::exception {
public:
    enum class Kind { duplicateWindow, heightShareCountMismatch };

    static StripArrangementError duplicateWindow(WindowIdentifier window);
    static StripArrangementError heightShareCountMismatch(int windowCount, int shareCount);

    Kind kind() const { return kind_; }
    // Meaningful for duplicateWindow; the two counts belong to heightShareCountMismatch.
    WindowIdentifier window() const { return window_; }
    int windowCount() const { return windowCount_; }
    int shareCount() const { return shareCount_; }

    const std::string& description() const { return description_; }
    // The pointer refers to the stored string and stays valid only as long as the error object
    // does.
    const char* what() const noexcept override { return description_.c_str(); }

    // The sentence is left out because it follows entirely from the four members compared.
    friend bool operator==(const StripArrangementError& a, const StripArrangementError& b) {
        return a.kind_ == b.kind_ && a.window_ == b.window_ && a.windowCount_ == b.windowCount_ &&
               a.shareCount_ == b.shareCount_;
    }

private:
    StripArrangementError(Kind kind, WindowIdentifier window, int windowCount, int shareCount);

    Kind kind_;
    WindowIdentifier window_;
    int windowCount_ = 0;
    int shareCount_ = 0;
    std::string description_;
};

}  // namespace ovra
