#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform {

// Named notifications without payload, posted and observed on the main
// thread (the platform's default notification centre).
class NotificationCenter {
public:
    using ObserverId = std::uint64_t;

    static NotificationCenter& getDefault();

    ObserverId addObserver(const std::string& name, std::function<void()> observer);
    void removeObserver(ObserverId id);
    // Calls every observer of the name, in the order they were added.
    void post(const std::string& name);

private:
    struct Observer {
        ObserverId id;
        std::string name;
        std::function<void()> callback;
    };
    std::vector<Observer> mObservers;
    ObserverId mNextId = 1;
};

} // namespace Platform
