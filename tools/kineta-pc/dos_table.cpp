// [dos]: what the DOS of the virtual PC offers its programs.
#include "tools/kineta-pc/machine_file.h"

namespace launcher {

Builder read_dos_table(Table& table) {
    // The far heap lives in conventional memory, so it can be no larger than that.
    const auto heap =
        static_cast<std::uint32_t>(table.integer("heap", dos::Settings{}.heap, 0, 0xA0000));
    return [heap](MachineContext& context) { context.dos_settings().heap = heap; };
}

} // namespace launcher
