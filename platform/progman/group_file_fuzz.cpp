// Fuzz target for the group file reader: whatever the bytes, it gives a group or nothing and
// never reads outside them; a group it gives that fits a group file survives writing and
// reading back. Built as a libFuzzer program with -DKINETA_FUZZ=ON under clang; every build
// replays it over its seeds (cmake/fuzz_replay.cpp).
#include "platform/progman/group_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto group = win16::read_group(std::span(data, size));
    if (group && win16::group_fits(*group)) {
        const auto again = win16::read_group(win16::write_group(*group));
        if (!again || again->items.size() != group->items.size()) std::abort();
    }
    return 0;
}
