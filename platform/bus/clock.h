// The virtual clock: time moves only when the machine does work, and devices with timing
// (EEPROM programming, UART, BIOS tick, interrupt sources) schedule their events on it.
#pragma once
#include "platform/bus/timing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace pc {

class VirtualClock {
  public:
    using Nanoseconds = timing::Nanoseconds;
    using EventId = std::uint64_t;

    Nanoseconds now() const { return now_; }

    // Moves time on by `delta`, firing every event that falls due, in time order, each with
    // now() at its own due time, and calling the onlooker at each of its moments on the way.
    void advance(Nanoseconds delta) {
        // Nearly every bus access finds nothing due: keep that path inline and cheap.
        const Nanoseconds target = now_ + delta;
        if (target < horizon_) {
            now_ = target;
            return;
        }
        fire_due(target);
    }

    // True when advancing by `delta` would fire nothing: no event and no onlooker moment
    // falls due in it.
    bool quiet_for(Nanoseconds delta) const { return now_ + delta < horizon_; }

    // Schedules `action` at absolute time `at` (at least now()). Events at equal times fire
    // in the order they were scheduled.
    EventId schedule(Nanoseconds at, std::function<void()> action);
    void cancel(EventId id);
    void cancel_all();
    // When the earliest scheduled event falls due; nothing when none is scheduled.
    std::optional<Nanoseconds> next_due() const {
        if (events_.empty()) return std::nullopt;
        return events_.begin()->first.at;
    }

    // The onlooker: called with now() at every `period` of time passing from now on, while the
    // clock advances. Unlike an event it is invisible to the machine (next_due() ignores it),
    // so whatever a program sees and does is the same with or without one. It must not touch
    // the machine; front ends use it to look at the screen and to pace a run. An empty
    // function removes it.
    void set_onlooker(Nanoseconds period, std::function<void()> onlooker);

  private:
    static constexpr Nanoseconds never = ~Nanoseconds{0};
    void fire_due(Nanoseconds target);
    void update_horizon();

    struct Key {
        Nanoseconds at;
        EventId id;
        auto operator<=>(const Key&) const = default;
    };
    Nanoseconds now_ = 0;
    EventId next_id_ = 1;
    std::map<Key, std::function<void()>> events_;
    // The earliest of the first event's time and the onlooker's next moment.
    Nanoseconds horizon_ = never;
    Nanoseconds onlooker_period_ = 0;
    Nanoseconds onlooker_at_ = never;
    std::function<void()> onlooker_;
    bool looking_ = false; // the onlooker is being called: it is not called again inside
};

} // namespace pc
