#pragma once

#include <cstddef>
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
// they subscribe, then every value assigned, also an equal one.
template <typename T>
class Published {
public:
    explicit Published(T initial = T()) : state_(std::make_shared<State>(std::move(initial))) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return state_->value; }
    const T& operator*() const { return state_->value; }
    const T* operator->() const { return &state_->value; }

    void set(T newValue) {
        state_->value = std::move(newValue);
        // Copy first: a sink may subscribe, unsubscribe or assign again.
        auto sinks = state_->sinks;
        const T current = state_->value;
        for (auto& [id, sink] : sinks) {
            if (state_->sinks.count(id)) (*sink)(current);
        }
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
            const T current = state->value;
            sink(current);
            return Subscription(token);
        });
    }

private:
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        T value;
        std::size_t nextId = 0;
        std::map<std::size_t, std::shared_ptr<typename Publisher<T>::Sink>> sinks;
    };
    std::shared_ptr<State> state_;
};

}  // namespace ovra::platform
