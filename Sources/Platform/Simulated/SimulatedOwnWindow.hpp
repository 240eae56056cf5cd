/*
 * Declares the handle to one simulated window, which pairs a window number with a weak link to the
 * desktop that holds the actual record. Visibility, frame, alpha, content and handlers all live in
 * the desktop state, so the handle caches none of them. Destroying the handle closes the window.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "Platform/OwnWindows.hpp"
#include "Platform/Simulated/DesktopState.hpp"

namespace ovra::sim {

// One of this process's windows in the simulated window server.
class SimulatedOwnWindow final : public platform::OwnWindow {
public:
    SimulatedOwnWindow(std::weak_ptr<DesktopState> state, std::uint32_t number);
    ~SimulatedOwnWindow() override;

    // Needs neither the lock nor the record, so the number can still be read after close().
    std::uint32_t windowNumber() const override { return number_; }
    bool isOnActiveSpace() const override;
    bool isVisible() const override;
    void orderFrontRegardless() override;
    void close() override;
    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    void orderOut() override;
    void orderAbove(std::uint32_t windowNumber) override;
    double alpha() const override;
    void setAlpha(double alpha) override;
    void setContent(std::shared_ptr<const platform::PixelImage> content) override;
    void setIgnoresMouseEvents(bool ignores) override;
    void setMouseHandler(std::function<void(const platform::OwnWindowMouseEvent&)> handler) override;
    void makeKey() override;
    bool isKey() const override;
    void setKeyHandler(std::function<void(const platform::OwnWindowKeyEvent&)> handler) override;

private:
    // Runs `body` on the window's record under the lock; nothing once it is gone.
    template <typename Body>
    void withRecord(Body body) const;

    // Weak, so a window kept by its owner does not keep the desktop alive.
    std::weak_ptr<DesktopState> state_;
    // Set once at construction; it is the key for the record, the handlers and the place in the
    // window order.
    std::uint32_t number_;
};

}  // namespace ovra::sim
