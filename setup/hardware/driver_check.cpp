/*
 * Opens the driver's device only to learn whether it is there and closes it again before the
 * library starts. One request between GEN_LibInit and GEN_LibQuit then brings the version back in
 * CX.
 */
#include "setup/hardware/driver_check.h"

#include "platform/bus/regs.h"
#include "platform/dos/dos.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/screen/screen.h"

std::int16_t existjexdrv() {
    RotateCursor(1);
    const int handle = dos::open("VIZZDRVX", dos::O_RDONLY);
    if (handle == -1) return -1;
    dos::close(handle);

    pc::REGS inregs{};
    pc::REGS outregs{};
    pc::SREGS segregs{};
    inregs.h.ah = 0x20;
    inregs.h.al = 0x04;
    segregs.es = 0;

    RotateCursor(1);
    // The start-up is not checked here, so the query goes out in any case.
    GEN_LibInit();
    _GEN_intVVDX(&inregs, &outregs, &segregs);
    GEN_LibQuit();
    RotateCursor(1);
    return static_cast<std::int16_t>(outregs.x.cx);
}
