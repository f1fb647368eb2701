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
    // now() at its own due time.
    void advance(Nanoseconds delta) {
        // Nearly every bus access finds no event due: keep that path inline and cheap.
        if (events_.empty() || events_.begin()->first.at > now_ + delta) {
            now_ += delta;
            return;
        }
        fire_due(now_ + delta);
    }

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

  private:
    void fire_due(Nanoseconds target);

    struct Key {
        Nanoseconds at;
        EventId id;
        auto operator<=>(const Key&) const = default;
    };
    Nanoseconds now_ = 0;
    EventId next_id_ = 1;
    std::map<Key, std::function<void()>> events_;
};

} // namespace pc
