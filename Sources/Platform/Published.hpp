#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/RunLoop.hpp"

namespace ovra::platform {

// Keeps a subscription alive; destroying or cancelling it stops every delivery, including
// deliveries already posted to a run loop.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<void> token) { tokens_.push_back(std::move(token)); }
    void add(std::shared_ptr<void> token) { tokens_.push_back(std::move(token)); }
    void add(Subscription other) {
        for (auto& token : other.tokens_) tokens_.push_back(std::move(token));
    }
    void cancel() { tokens_.clear(); }
    bool isActive() const { return !tokens_.empty(); }

private:
    std::vector<std::shared_ptr<void>> tokens_;
};

// A stream of values: subscribing hands it a sink; operators build new streams.
template <typename T>
class Publisher {
public:
    using Sink = std::function<void(const T&)>;
    using Subscribe = std::function<Subscription(Sink)>;

    explicit Publisher(Subscribe subscribe) : subscribe_(std::move(subscribe)) {}

    Subscription sink(Sink sink) const { return subscribe_(std::move(sink)); }

    template <typename F>
    auto map(F transform) const {
        using U = std::decay_t<decltype(transform(std::declval<const T&>()))>;
        auto upstream = subscribe_;
        return Publisher<U>([upstream, transform](typename Publisher<U>::Sink sink) {
            return upstream([transform, sink](const T& value) { sink(transform(value)); });
        });
    }

    // Passes on only the values for which `predicate` is true.
    template <typename F>
    Publisher filter(F predicate) const {
        auto upstream = subscribe_;
        return Publisher([upstream, predicate](Sink sink) {
            return upstream([predicate, sink](const T& value) {
                if (predicate(value)) sink(value);
            });
        });
    }

    // Passes a value on only when it differs from the previous one passed on.
    Publisher removeDuplicates() const {
        auto upstream = subscribe_;
        return Publisher([upstream](Sink sink) {
            auto last = std::make_shared<std::unique_ptr<T>>();
            return upstream([last, sink](const T& value) {
                if (*last && **last == value) return;
                *last = std::make_unique<T>(value);
                sink(value);
            });
        });
    }

    Publisher dropFirst(std::size_t count = 1) const {
        auto upstream = subscribe_;
        return Publisher([upstream, count](Sink sink) {
            auto remaining = std::make_shared<std::size_t>(count);
            return upstream([remaining, sink](const T& value) {
                if (*remaining > 0) {
                    --*remaining;
                    return;
                }
                sink(value);
            });
        });
    }

    // Delivers every value on a later turn of the run loop, in order.
    Publisher receiveOn(RunLoop& runLoop) const {
        auto upstream = subscribe_;
        RunLoop* loop = &runLoop;
        return Publisher([upstream, loop](Sink sink) {
            auto alive = std::make_shared<bool>(true);
            std::weak_ptr<bool> weakAlive = alive;
            Subscription subscription = upstream([loop, weakAlive, sink](const T& value) {
                loop->post([weakAlive, sink, value] {
                    if (weakAlive.lock()) sink(value);
                });
            });
            subscription.add(alive);
            return subscription;
        });
    }

private:
    Subscribe subscribe_;
};

// A published value, like a published property: subscribers receive the current value when
// they subscribe, then every value assigned, also an equal one. Subscribers hear of a value
// before it is stored, so reading `value()` while being notified gives the previous one.
template <typename T>
class Published {
public:
    explicit Published(T initial = T()) : state_(std::make_shared<State>(std::move(initial))) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return state_->value; }
    const T& operator*() const { return state_->value; }
    const T* operator->() const { return &state_->value; }

    // Notifies every subscriber, then stores the value. A subscriber that assigns again while
    // being notified supersedes this value: the newer one reaches every subscriber and is
    // stored, the remaining subscribers never hear of the stale one, and this returns false.
    bool set(T newValue) {
        auto state = state_;  // a sink may destroy this Published
        const std::uint64_t generation = ++state->generation;
        state->delivering = &newValue;
        DeliveryEnd end{*state, generation};
        // Subscribers added during the delivery get this value on subscription instead.
        const std::size_t subscribedBefore = state->nextId;
        for (auto next = state->sinks.begin(); next != state->sinks.end() && next->first < subscribedBefore;) {
            const std::size_t id = next->first;
            auto sink = next->second;  // stays alive even if it unsubscribes itself
            (*sink)(newValue);
            if (state->generation != generation) return false;
            // Look up again: a sink may have subscribed or unsubscribed others.
            next = state->sinks.upper_bound(id);
        }
        state->value = std::move(newValue);
        return true;
    }

    Publisher<T> publisher() const {
        std::weak_ptr<State> weakState = state_;
        return Publisher<T>([weakState](typename Publisher<T>::Sink sink) {
            auto state = weakState.lock();
            if (!state) return Subscription();
            const std::size_t id = state->nextId++;
            state->sinks.emplace(id, std::make_shared<typename Publisher<T>::Sink>(sink));
            auto token = std::shared_ptr<void>(nullptr, [weakState, id](void*) {
                if (auto state = weakState.lock()) state->sinks.erase(id);
            });
            const T current = state->delivering ? *state->delivering : state->value;
            sink(current);
            return Subscription(token);
        });
    }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        T value;
        // The value being delivered and not yet stored, if any.
        const T* delivering = nullptr;
        std::uint64_t generation = 0;
        std::size_t nextId = 0;
        std::map<std::size_t, std::shared_ptr<typename Publisher<T>::Sink>> sinks;
    };

    // Ends the delivery of the newest assignment however `set` leaves; an older, superseded
    // assignment leaves the newer one's state alone.
    struct DeliveryEnd {
        State& state;
        std::uint64_t generation;
        ~DeliveryEnd() {
            if (state.generation == generation) state.delivering = nullptr;
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace ovra::platform
