#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Platform/GestureEventTap.hpp"

namespace ovra::x11 {

// What every tap of the X11 desktop keeps: turned on or off, scheduled on a run loop or not,
// and valid until invalidated, when it lets go of its subscriptions and its callback for good.
// The server never turns a tap off. Main thread only.
template <typename Callback>
class X11TapPort : public platform::EventTapPort {
public:
    explicit X11TapPort(Callback callback) : callback_(std::move(callback)) {}

    void setEnabled(bool enabled) override { enabled_ = enabled && valid_; }
    bool isEnabled() const override { return enabled_; }
    void schedule(platform::RunLoop&) override { scheduled_ = valid_; }
    void unschedule() override { scheduled_ = false; }
    void invalidate() override {
        valid_ = enabled_ = scheduled_ = false;
        subscriptions_.clear();
        callback_ = nullptr;
    }

    // Kept while the tap is valid.
    void add(std::shared_ptr<void> subscription) { subscriptions_.push_back(std::move(subscription)); }

protected:
    // Valid, on, scheduled and with somewhere to deliver to.
    bool isDelivering() const { return valid_ && enabled_ && scheduled_ && callback_; }
    const Callback& callback() const { return callback_; }

private:
    Callback callback_;
    bool valid_ = true;
    bool enabled_ = false;
    bool scheduled_ = false;
    std::vector<std::shared_ptr<void>> subscriptions_;
};

}  // namespace ovra::x11
