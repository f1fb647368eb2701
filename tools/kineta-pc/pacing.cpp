/*
 * Holds a run back against a wall clock. Pacer keeps a pair of starting points, one in wall time
 * and one in virtual time, and keep_pace turns the virtual time since then into a wall time to
 * sleep until. The first call only sets the pair, as does the first after fast-forward is
 * switched.
 */
#include "tools/kineta-pc/pacing.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>
#include <thread>

namespace launcher {

namespace {

// How far the host may fall behind the pace before it starts afresh.
constexpr Nanoseconds behind_limit = pc::timing::milliseconds(250);

class HostWallClock final : public WallClock {
  public:
    Nanoseconds now() override {
        return static_cast<Nanoseconds>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
    }
    void sleep_until(Nanoseconds when) override {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::nanoseconds(when))));
    }
};

} // namespace

WallClock& host_wall_clock() {
    static HostWallClock clock;
    return clock;
}

std::optional<double> parse_speed(std::string_view text) {
    if (text == "max") return 0.0;
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    // Written as a negated range so that a NaN, which from_chars can read, is refused too.
    if (!(factor >= 0.01 && factor <= 1000)) return std::nullopt;
    return factor;
}

void Pacer::set_fast_forward(bool on) {
    fast_forward_ = on;
    wall_start_.reset(); // back at pace from wherever the PC is then
}

void Pacer::restart(Nanoseconds now) {
    wall_start_ = wall_.now();
    virtual_start_ = now;
}

void Pacer::keep_pace(Nanoseconds now, const std::function<void()>& wake) {
    if (!paced()) return;
    const Nanoseconds wall_now = wall_.now();
    if (!wall_start_) {
        restart(now);
        return;
    }
    if (now < virtual_start_) return; // within time already spent at the keyboard
    // At speed 0.5, 100 ms of virtual time falls due 200 ms after the wall start.
    const auto due =
        *wall_start_ + static_cast<Nanoseconds>(static_cast<double>(now - virtual_start_) / speed_);
    if (wall_now < due) {
        if (!wake) {
            wall_.sleep_until(due);
            return;
        }
        // A command in `wake` that changes the pace (fast-forward, stop) ends the sleep.
        const auto started = wall_start_;
        // Switching fast-forward on and off again inside wake leaves paced() true, so the changed
        // wall_start_ is what ends the loop. Steps count from the previous target, so time spent
        // in wake does not add to the sleep.
        for (Nanoseconds at = wall_now; at < due && paced() && wall_start_ == started;) {
            at = std::min(due, at + wake_interval);
            wall_.sleep_until(at);
            wake();
        }
    } else if (wall_now - due > behind_limit)
        restart(now);
}

} // namespace launcher
