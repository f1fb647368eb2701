#include "platform/bus/clock.h"

#include <algorithm>

namespace pc {

void VirtualClock::update_horizon() {
    horizon_ = events_.empty() ? onlooker_at_ : std::min(events_.begin()->first.at, onlooker_at_);
}

void VirtualClock::fire_due(Nanoseconds target) {
    for (;;) {
        const bool event_due = !events_.empty() && events_.begin()->first.at <= target;
        const Nanoseconds event_at = event_due ? events_.begin()->first.at : never;
        if (onlooker_at_ <= target && onlooker_at_ < event_at) {
            // Events at the same moment fire first, so the onlooker sees what they did.
            now_ = std::max(now_, onlooker_at_);
            onlooker_at_ += onlooker_period_;
            update_horizon();
            if (!looking_) {
                looking_ = true;
                struct Done {
                    bool& flag;
                    ~Done() { flag = false; }
                } done{looking_};
                onlooker_();
            }
            continue;
        }
        if (!event_due) break;
        auto node = events_.extract(events_.begin());
        now_ = std::max(now_, node.key().at);
        update_horizon();
        node.mapped()(); // may schedule further events, even due ones
    }
    now_ = target;
    update_horizon();
}

VirtualClock::EventId VirtualClock::schedule(Nanoseconds at, std::function<void()> action) {
    const EventId id = next_id_++;
    const Nanoseconds due = std::max(at, now_);
    events_.emplace(Key{due, id}, std::move(action));
    horizon_ = std::min(horizon_, due);
    return id;
}

void VirtualClock::cancel(EventId id) {
    std::erase_if(events_, [id](const auto& entry) { return entry.first.id == id; });
    update_horizon();
}

void VirtualClock::cancel_all() {
    events_.clear();
    update_horizon();
}

void VirtualClock::set_onlooker(Nanoseconds period, std::function<void()> onlooker) {
    onlooker_ = std::move(onlooker);
    onlooker_period_ = std::max<Nanoseconds>(period, 1);
    onlooker_at_ = onlooker_ ? now_ + onlooker_period_ : never;
    update_horizon();
}

} // namespace pc
