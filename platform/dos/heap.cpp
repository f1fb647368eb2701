/*
 * Hands out memory first-fit from a map of used blocks sorted by segment; free space is just the
 * gaps between entries, so erasing a block merges it with free neighbours.
 */
#include "platform/dos/heap.h"

namespace dos {

std::optional<std::uint16_t> FarHeap::allocate(std::uint32_t bytes) {
    if (bytes == 0) return std::nullopt;
    // Rounds up to 16-byte paragraphs: 1 byte takes one, 17 take two. `at` then steps past each
    // block until a gap fits.
    const std::uint32_t need = (bytes + 15) / 16;
    std::uint32_t at = first_;
    const std::uint32_t end = std::uint32_t{first_} + paragraphs_;
    for (const auto& [segment, size] : used_) {
        if (segment - at >= need) break;
        at = segment + size;
    }
    if (at > end || end - at < need) return std::nullopt;
    used_[at] = need;
    return static_cast<std::uint16_t>(at);
}

bool FarHeap::release(std::uint16_t segment) {
    return used_.erase(segment) == 1;
}

std::uint32_t FarHeap::largest_free_bytes() const {
    std::uint32_t best = 0;
    std::uint32_t at = first_;
    for (const auto& [segment, size] : used_) {
        if (segment - at > best) best = segment - at;
        at = segment + size;
    }
    const std::uint32_t end = std::uint32_t{first_} + paragraphs_;
    if (end > at && end - at > best) best = end - at;
    return best * 16;
}

} // namespace dos
