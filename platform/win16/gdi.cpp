// GDI as far as the DLLs use it: the stock objects.
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

namespace win16 {

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > 16) return 0;
    return static_cast<HGDIOBJ>(0x0100 + 4 * index);
}

BOOL DeleteObject(HGDIOBJ object) {
    // Stock objects are never deleted; nothing else is made here.
    return object >= 0x0100 && object <= 0x0140 ? 1 : 0;
}

} // namespace win16
