// A program's far heap: paragraph-aligned blocks in a range of conventional memory. The
// bookkeeping lives here, not in the PC's memory, so a program that writes past a block
// cannot corrupt it (DOS's arena headers would be corrupted; we don't need that behaviour).
#pragma once
#include <cstdint>
#include <map>
#include <optional>

namespace dos {

class FarHeap {
  public:
    FarHeap() = default;
    FarHeap(std::uint16_t first_segment, std::uint32_t paragraphs)
        : first_(first_segment), paragraphs_(paragraphs) {}

    // The segment of a new block of at least `bytes` bytes (offset 0), or nullopt when no
    // free range is large enough. 0 bytes gives nullopt, as farmalloc(0) gives NULL.
    std::optional<std::uint16_t> allocate(std::uint32_t bytes);
    // False when `segment` is not the start of a block of this heap.
    bool release(std::uint16_t segment);
    void clear() { used_.clear(); }

    std::uint32_t largest_free_bytes() const;
    std::uint16_t first_segment() const { return first_; }
    std::uint32_t paragraphs() const { return paragraphs_; }
    std::size_t blocks() const { return used_.size(); }

  private:
    std::uint16_t first_ = 0;
    std::uint32_t paragraphs_ = 0;
    std::map<std::uint32_t, std::uint32_t> used_; // first segment -> paragraphs
};

} // namespace dos
