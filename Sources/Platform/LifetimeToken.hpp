#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ovra::platform {

// What an owner holds so that the work it hands to timers, queues, observers and other objects
// does nothing once the owner is gone. `guard(work)` gives a callable that calls
// `work(owner, arguments...)` while the owner lives; afterwards it does nothing, and work that
// returns a value gives a value-initialised one (an empty optional, false). The owner keeps the
// token as a member, or ends it first in its destructor when its other members could still call
// back while they are destroyed.
//
// The guarded callables share one cell with the token, so they may be copied, kept and called on
// any thread. Ending does not wait for work that runs on another thread at that moment: such work
// only hands on to the owner's own thread (a post), where the guard is checked again.
template <typename Owner>
class LifetimeToken {
public:
    explicit LifetimeToken(Owner& owner) : cell_(std::make_shared<std::atomic<Owner*>>(&owner)) {}
    ~LifetimeToken() { end(); }
    LifetimeToken(const LifetimeToken&) = delete;
    LifetimeToken& operator=(const LifetimeToken&) = delete;

    // From now on guarded work does nothing, also work that is being called right now and calls
    // further guarded work.
    void end() { cell_->store(nullptr, std::memory_order_release); }

    template <typename Work>
    auto guard(Work work) const {
        return [cell = cell_, work = std::move(work)](auto&&... arguments) {
            using Result = std::invoke_result_t<const Work&, Owner&, decltype(arguments)...>;
            Owner* owner = cell->load(std::memory_order_acquire);
            if constexpr (std::is_void_v<Result>) {
                if (owner) std::invoke(work, *owner, std::forward<decltype(arguments)>(arguments)...);
            } else {
                if (!owner) return Result{};
                return std::invoke(work, *owner, std::forward<decltype(arguments)>(arguments)...);
            }
        };
    }

private:
    std::shared_ptr<std::atomic<Owner*>> cell_;
};

}  // namespace ovra::platform
