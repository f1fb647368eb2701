// INT 21h on the virtual PC, for programs and libraries that call DOS with register images
// (pc::int86x) rather than through the run-time library: the functions they use.
#include "platform/bus/machine.h"
#include "platform/dos/dos.h"
#include "platform/dos/errors.h"
#include "platform/dos/state.h"

namespace dos {

namespace {

using errors::invalid_function;
using errors::invalid_handle;

void fail(pc::REGS& regs, int code) {
    regs.x.ax = static_cast<std::uint16_t>(code);
    regs.x.cflag = 1;
}

// An ASCIZ text at a far address, as DOS reads a path (at most 128 bytes).
std::string asciz(pc::Machine& machine, pc::FarPtr at) {
    std::string text;
    for (std::uint16_t i = 0; i < 128; ++i) {
        const auto c = machine.bus().read8((at + i).linear());
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    return text;
}

} // namespace

void System::install_services() {
    machine_.set_service(0x21, [this](pc::REGS& regs, pc::SREGS& segs) {
        SystemBinding binding(*this);
        pc::MachineBinding machine_binding(machine_);
        regs.x.cflag = 0;
        const pc::FarPtr dx{regs.x.dx, segs.ds};
        switch (regs.h.ah) {
        case 0x02: // character output
            write_console(std::string(1, static_cast<char>(regs.h.dl)));
            break;
        case 0x08: // character input without echo
            regs.h.al = static_cast<std::uint8_t>(getch());
            break;
        case 0x09: { // '$'-terminated text output
            std::string text;
            for (std::uint16_t i = 0; i < 0xFFFF; ++i) {
                const auto c = machine_.bus().read8((dx + i).linear());
                if (c == '$') break;
                text += static_cast<char>(c);
            }
            write_console(text);
            break;
        }
        case 0x0E: // select drive; AL = number of drive letters (LASTDRIVE=E)
            _chdrive(regs.h.dl + 1);
            regs.h.al = 5;
            break;
        case 0x19: // current drive
            regs.h.al = static_cast<std::uint8_t>(_getdrive() - 1);
            break;
        case 0x2C: { // time of day
            const struct time t = time_of_day(machine_);
            regs.h.ch = t.ti_hour;
            regs.h.cl = t.ti_min;
            regs.h.dh = t.ti_sec;
            regs.h.dl = t.ti_hund;
            break;
        }
        case 0x30: // version: 5.00
            regs.x.ax = 0x0005;
            regs.x.bx = 0;
            regs.x.cx = 0;
            break;
        case 0x3D: { // open a handle
            const int handle = open(asciz(machine_, dx).c_str(), regs.h.al & 3);
            if (handle < 0)
                fail(regs, last_error_ ? last_error_ : paths::file_not_found);
            else
                regs.x.ax = static_cast<std::uint16_t>(handle);
            break;
        }
        case 0x3E: // close a handle
            if (close(regs.x.bx) != 0) fail(regs, last_error_ ? last_error_ : invalid_handle);
            break;
        case 0x44: { // IOCTL
            if (regs.h.al != 0x00 && regs.h.al != 0x03) {
                fail(regs, invalid_function);
                break;
            }
            const auto it = state_->handles.find(regs.x.bx);
            if (it == state_->handles.end()) {
                fail(regs, invalid_handle);
                break;
            }
            if (regs.h.al == 0x00) { // device information: bit 7 set for a character device
                regs.x.dx = it->second.character ? 0x0080 : 0x0000;
                break;
            }
            if (!it->second.device) {
                fail(regs, invalid_function); // a file or a built-in device takes no control data
                break;
            }
            const int taken = it->second.device->ioctl_write(dx, regs.x.cx);
            if (taken < 0)
                fail(regs, -taken);
            else
                regs.x.ax = static_cast<std::uint16_t>(taken);
            break;
        }
        case 0x4C: // end the program with the return code in AL
            throw ProgramExit{regs.h.al};
        default: fail(regs, invalid_function); break;
        }
    });
}

} // namespace dos
