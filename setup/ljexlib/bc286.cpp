// BC286: the buffer copy of a 286 in real mode, a plain byte move between far addresses.
#include "platform/bus/pc.h"
#include "setup/ljexlib/vg_globals.h"

void _VG_BufCopy286(pc::FarPtr destination, pc::FarPtr source, std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i)
        pc::store8(destination + i, pc::load8(source + i));
}
