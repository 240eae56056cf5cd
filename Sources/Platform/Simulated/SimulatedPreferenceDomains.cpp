/*
 * Models preference domains with two copies of the values: what applications stored, and what this
 * process last read. write() changes the stored copy and calls the matching observers, while
 * value() answers from the cached copy, which is filled on the first read and refreshed by
 * synchronize(). An observer that wants the new value must therefore synchronize before reading.
 * All of it sits in one shared state behind a mutex, to which subscriptions refer weakly.
 */
#include "Platform/Simulated/SimulatedPreferenceDomains.hpp"

#include <vector>

namespace ovra::sim {

struct SimulatedPreferenceDomains::State {
    using Values = std::map<std::string, platform::PreferenceValue>;
    struct Observer {
        std::string domain;
        std::string key;
        // Shared so that write() can hold on to the handler after leaving the lock, even if the
        // subscription ends meanwhile.
        std::shared_ptr<std::function<void()>> handler;
    };

    mutable std::mutex mutex;
    // What the applications stored, and what this process read last.
    std::map<std::string, Values> stored;
    // A domain has an entry here once it has been read or synchronized, even if it held no values
    // then.
    std::map<std::string, Values> cached;
    std::map<std::string, std::size_t> synchronizations;
    std::set<std::string> unobservable;
    std::map<std::uint64_t, Observer> observers;
    std::uint64_t nextObserver = 0;

    // Must be called with the mutex held; the reference points into the map and is used under the
    // same lock.
    Values& cache(const std::string& domain) {
        auto found = cached.find(domain);
        if (found != cached.end()) return found->second;
        // An unknown domain is cached as empty, and that counts as read. If a key is read before
        // anything is stored and then written as 1, value() still finds nothing until
        // synchronize() copies the domain.
        return cached[domain] = stored[domain];
    }
};

SimulatedPreferenceDomains::SimulatedPreferenceDomains() : state_(std::make_shared<State>()) {}

SimulatedPreferenceDomains::~SimulatedPreferenceDomains() = default;

std::optional<platform::PreferenceValue> SimulatedPreferenceDomains::value(const std::string& domain,
                                                                           const std::string& key) {
    std::lock_guard lock(state_->mutex);
    const auto& values = state_->cache(domain);
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

void SimulatedPreferenceDomains::synchronize(const std::string& domain) {
    std::lock_guard lock(state_->mutex);
    // Replaces the whole cached domain, so keys removed by a writer disappear here too.
    state_->cached[domain] = state_->stored[domain];
    ++state_->synchronizations[domain];
}

std::optional<platform::Subscription> SimulatedPreferenceDomains::observe(const std::string& domain,
                                                                          const std::string& key,
                                                                          std::function<void()> handler) {
    std::lock_guard lock(state_->mutex);
    // No subscription is made for such a domain, and its observers from earlier stay registered.
    if (state_->unobservable.count(domain)) return std::nullopt;
    const std::uint64_t identifier = state_->nextObserver++;
    state_->observers[identifier] = {domain, key, std::make_shared<std::function<void()>>(std::move(handler))};
    // Weak, so a subscription may outlive the domains and then ends without doing anything.
    std::weak_ptr<State> weakState = state_;
    // The pointer is null, but a shared_ptr built with a deleter still runs it when the last owner
    // lets go. That call is what removes the observer.
    return platform::Subscription(std::shared_ptr<void>(nullptr, [weakState, identifier](void*) {
        if (auto state = weakState.lock()) {
            std::lock_guard lock(state->mutex);
            state->observers.erase(identifier);
        }
    }));
}

void SimulatedPreferenceDomains::write(const std::string& domain, const std::string& key,
                                       std::optional<platform::PreferenceValue> value) {
    // Collected under the lock and called after it. A handler that ends another subscription
    // during the round does not take that one out of the list already gathered.
    std::vector<std::shared_ptr<std::function<void()>>> handlers;
    {
        std::lock_guard lock(state_->mutex);
        auto& values = state_->stored[domain];
        if (value) {
            values[key] = std::move(*value);
        } else {
            values.erase(key);
        }
        // Old and new values are not compared, so writing the same value again, or removing a key
        // that was not there, also notifies.
        for (const auto& [identifier, observer] : state_->observers) {
            if (observer.domain == domain && observer.key == key) handlers.push_back(observer.handler);
        }
    }
    // Outside the lock: a handler may read the domains.
    for (const auto& handler : handlers) (*handler)();
}

void SimulatedPreferenceDomains::setUnobservable(const std::string& domain, bool unobservable) {
    std::lock_guard lock(state_->mutex);
    if (unobservable) {
        state_->unobservable.insert(domain);
    } else {
        state_->unobservable.erase(domain);
    }
}

std::size_t SimulatedPreferenceDomains::synchronizeCount(const std::string& domain) const {
    std::lock_guard lock(state_->mutex);
    auto found = state_->synchronizations.find(domain);
    // Looked up without operator[], which would add an entry just for asking.
    return found == state_->synchronizations.end() ? 0 : found->second;
}

std::size_t SimulatedPreferenceDomains::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

}  // namespace ovra::sim
