#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/OwnWindows.hpp"
#include "Platform/X11/X11OwnWindowContext.hpp"

namespace ovra::x11 {

// Makes our windows on the X server: panels as override-redirect windows, Space beacons as
// tiny managed windows on one desktop (see X11OwnWindow). `primaryDisplay` gives the primary
// display's rectangle in root coordinates, against which screen coordinates are flipped;
// `log` hears once why the windows are opaque when they have to be. Main thread only.
class X11OwnWindows final : public platform::OwnWindows {
public:
    X11OwnWindows(std::shared_ptr<X11Connection> connection, std::function<Rect()> primaryDisplay,
                  X11OwnWindowContext::Log log = {});

    std::unique_ptr<platform::OwnWindow> makeWindow(const platform::OwnWindowConfiguration& configuration) override;
    bool showsTranslucency() override { return context_->showsTranslucency(); }
    void setOnTranslucencyChange(std::function<void()> handler) override {
        context_->setOnCompositingChange(std::move(handler));
    }
    // A key window grabs the keyboard, so the hot keys reach it too: this tells them apart,
    // and the window leaves them to the hot-key service.
    void setHotKeyTest(X11OwnWindowContext::HotKeyTest test) { context_->setHotKeyTest(std::move(test)); }

private:
    std::shared_ptr<X11OwnWindowContext> context_;
};

}  // namespace ovra::x11
