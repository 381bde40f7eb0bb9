/*
 * Keeps observers in one list in order of registration and calls those whose name matches a post.
 * Nothing is locked, so calls belong on one thread.
 */
#include "Platform/NotificationCenter.h"

#include <algorithm>

namespace Platform {

NotificationCenter& NotificationCenter::getDefault()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const std::string& name, std::function<void()> observer)
{
    mObservers.push_back(Observer{mNextId, name, std::move(observer)});
    return mNextId++;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    mObservers.erase(std::remove_if(mObservers.begin(), mObservers.end(),
                                    [id](const Observer& o) { return o.id == id; }),
                     mObservers.end());
}

void NotificationCenter::post(const std::string& name)
{
    // A copy: an observer may add or remove observers.
    const std::vector<Observer> observers = mObservers;
    // An observer removed by an earlier callback of this post is still called; one added waits for
    // the next.
    for (const Observer& o : observers) {
        if (o.name == name) o.callback();
    }
}

} // namespace Platform
