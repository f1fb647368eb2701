// The platform side of VJEXD (vjexd.h): a device of the machine that holds what the virtual
// device keeps between calls (the open driver, its images in conventional memory, the views
// of physical memory), the driver calls made to fail on purpose (machine file [jexmain]) and
// the journal of every call, which the tests and the report read.
#pragma once
#include "platform/bus/far_ptr.h"
#include "platform/bus/machine.h"
#include "platform/bus/regs.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace vjexd {

// EEPROM functions of the driver (AH).
inline constexpr std::uint8_t eeprom_read_word = 0x10;
inline constexpr std::uint8_t eeprom_write_word = 0x11;

// Driver calls that answer with the carry set without reaching the driver: the read or the
// write of one EEPROM word address, every time it is asked for.
struct Faults {
    std::optional<std::uint8_t> fail_read_at;
    std::optional<std::uint8_t> fail_write_at;
};

struct CallRecord {
    pc::REGS in{};
    pc::REGS out{};
    bool injected = false; // the carry came from Faults, the driver never saw the call
};

class BoardAccess final : public pc::Device {
  public:
    // A boot ends every DOS handle and program block: nothing stays open across it. The
    // journal and the faults do.
    void reset() override;

    Faults faults;

    // Journal of the run.
    int opens = 0;
    int closes = 0;
    std::vector<CallRecord> calls;

    // State of the open driver.
    int open_count = 0;
    int handle = -1;     // DOS handle of "VIZZDRVX", -1 when it could not be opened
    pc::FarPtr images{}; // parameter block and register images, in conventional memory

    struct View {
        std::uint32_t address = 0;
        std::vector<std::uint8_t> original;
        std::vector<std::uint8_t> bytes; // what the caller sees and changes
    };
    std::map<const void*, View> views;
};

// The machine's BoardAccess, added the first time it is needed.
BoardAccess& board_access(pc::Machine& machine);

// Registers VJEXD as a module every Windows started afterwards has built in.
void register_virtual_device();

} // namespace vjexd
