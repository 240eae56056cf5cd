#pragma once

namespace ovra::platform {

// The Screen Recording permission.
class ScreenCaptureAccess {
public:
    virtual ~ScreenCaptureAccess() = default;
    // Whether the permission is granted, asked without prompting the user.
    virtual bool preflight() const = 0;
};

}  // namespace ovra::platform
