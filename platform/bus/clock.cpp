/*
 * Runs and cancels the clock's events, whose map is ordered by time, then id.
 */
#include "platform/bus/clock.h"

#include <algorithm>

namespace pc {

void VirtualClock::fire_due(Nanoseconds target) {
    while (!events_.empty() && events_.begin()->first.at <= target) {
        // Taken out before it runs, so the action may change the map.
        auto node = events_.extract(events_.begin());
        now_ = std::max(now_, node.key().at);
        node.mapped()(); // may schedule further events, even due ones
    }
    now_ = target;
}

VirtualClock::EventId VirtualClock::schedule(Nanoseconds at, std::function<void()> action) {
    const EventId id = next_id_++;
    // A time already past becomes now(), so time never runs backwards.
    events_.emplace(Key{std::max(at, now_), id}, std::move(action));
    return id;
}

void VirtualClock::cancel(EventId id) {
    std::erase_if(events_, [id](const auto& entry) { return entry.first.id == id; });
}

void VirtualClock::cancel_all() {
    events_.clear();
}

} // namespace pc
