#pragma once

#include <atomic>

#include "Platform/ScreenCaptureAccess.hpp"

namespace ovra::sim {

// The Screen Recording permission of the simulated desktop, granted or not as the test says.
class SimulatedScreenCaptureAccess final : public platform::ScreenCaptureAccess {
public:
    explicit SimulatedScreenCaptureAccess(bool granted = false) : granted_(granted) {}
    bool preflight() const override { return granted_; }
    void setGranted(bool granted) { granted_ = granted; }

private:
    std::atomic<bool> granted_;
};

}  // namespace ovra::sim
