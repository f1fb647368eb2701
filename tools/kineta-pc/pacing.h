// Pacing: the virtual PC shown at its own speed. Virtual time stays the only clock the PC
// sees; the front end holds the run back against the wall clock so that a second of virtual
// time takes a second (at speed 1) of the user's. Nothing here is seen by the PC.
#pragma once
#include "platform/bus/timing.h"

#include <functional>
#include <optional>
#include <string_view>

namespace launcher {

using pc::timing::Nanoseconds;

// The wall clock, injected so tests pace without sleeping.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual Nanoseconds now() = 0;
    virtual void sleep_until(Nanoseconds when) = 0;
};
// The host's steady clock.
WallClock& host_wall_clock();

// `max` or a factor (1 the real PC's speed, 4 four times as fast, 0.5 half), from 0.01 to
// 1000. nullopt: not a speed; max gives a speed of 0.
std::optional<double> parse_speed(std::string_view text);

class Pacer {
  public:
    static constexpr Nanoseconds wake_interval = pc::timing::milliseconds(50);

    // `speed` 0: as fast as the host goes.
    Pacer(WallClock& wall, double speed) : wall_(wall), speed_(speed) {}

    void set_speed(double speed) { speed_ = speed; }
    bool paced() const { return speed_ > 0 && !fast_forward_; }
    bool fast_forward() const { return fast_forward_; }
    void set_fast_forward(bool on);
    // Sleeps until the wall clock has caught up with virtual time `now`. A host that falls
    // behind is not made to catch up (the PC would rush): the pace starts afresh.
    void keep_pace(Nanoseconds now) { keep_pace(now, nullptr); }
    // The same, sleeping at most `wake_interval` at a time and calling `wake` in between, so
    // the user's commands act at once even at a low speed; the sleep ends early when the pace
    // has changed (fast-forward, stop).
    void keep_pace(Nanoseconds now, const std::function<void()>& wake);
    // Wall time passed that the PC did not see (the user was thinking): pace on from virtual
    // time `now` as from this moment.
    void restart(Nanoseconds now);
    // Pacing off for good (the run was interrupted).
    void stop() { speed_ = 0; }

  private:
    WallClock& wall_;
    double speed_;
    bool fast_forward_ = false;
    std::optional<Nanoseconds> wall_start_;
    Nanoseconds virtual_start_ = 0;
};

} // namespace launcher
