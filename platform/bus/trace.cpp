/*
 * Writes trace lines to a stream the caller owns, which must outlive tracing.
 */
#include "platform/bus/trace.h"

#include <cstdio>

namespace pc {

void Trace::enable(std::ostream& out, std::set<std::string> devices) {
    out_ = &out;
    // Must come before the move, which takes the names out of the parameter.
    all_ = devices.empty() || devices.contains("all");
    devices_ = std::move(devices);
}

// Does not filter by device; callers check wants() first.
void Trace::line(unsigned long long now_ns, std::string_view device, std::string_view text) {
    if (!out_) return;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%12.3f ", static_cast<double>(now_ns) / 1000.0);
    *out_ << stamp << device << ": " << text << '\n';
}

} // namespace pc
