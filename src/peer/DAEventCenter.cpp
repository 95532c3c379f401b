/*
 * Keeps the process-wide listener list: adding a listener already listed does nothing, removing
 * drops every copy of it, and a broadcast walks a copy of the list.
 */
#include "peer/DAEventCenter.h"

#include <algorithm>

DAEventCenter& DAEventCenter::Instance()
{
    static DAEventCenter center;
    return center;
}

void DAEventCenter::AddListener(DAEventListener* listener)
{
    if (!HasListener(listener)) {
        listeners_.push_back(listener);
    }
}

void DAEventCenter::RemoveListener(DAEventListener* listener)
{
    std::erase(listeners_, listener);
}

bool DAEventCenter::HasListener(const DAEventListener* listener) const
{
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

void DAEventCenter::Broadcast(std::int32_t id, std::int32_t a, std::int32_t b, ProtoValue& info)
{
    // A listener that adds or removes listeners from its OnEvent changes the member list, not this
    // copy, so the loop stays valid.
    const std::vector<DAEventListener*> snapshot = listeners_;
    for (DAEventListener* listener : snapshot) {
        listener->OnEvent(id, a, b, info);
    }
}
