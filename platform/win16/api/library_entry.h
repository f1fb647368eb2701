// The library entry the kit's DLLs share: the local heap set up in the data segment with the
// size from the module header, the instance handle kept, the data segment unlocked once (the
// loader leaves it locked). 1 on success; 0 when the heap cannot be set up, which refuses the
// load.
#pragma once
#include "platform/win16/api/windows.h"

namespace win16 {

inline int library_entry(HINSTANCE instance, WORD data_segment, WORD heap_size,
                         HINSTANCE* keep_instance) {
    if (heap_size != 0 && !LocalInit(data_segment, 0, heap_size)) return 0;
    if (keep_instance) *keep_instance = instance;
    if (heap_size != 0) UnlockData(data_segment);
    return 1;
}

} // namespace win16
