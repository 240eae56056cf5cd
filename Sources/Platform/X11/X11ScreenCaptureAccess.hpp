#pragma once

#include "Platform/ScreenCaptureAccess.hpp"

namespace ovra::x11 {

// An X client may read any window's picture: there is no permission to ask for.
class X11ScreenCaptureAccess final : public platform::ScreenCaptureAccess {
public:
    bool preflight() const override { return true; }
};

}  // namespace ovra::x11
