#include "setup/hardware/eeprom.h"

#include "platform/bus/pc.h"
#include "setup/control/load.h"

SETUP_DATA std::uint16_t cTBCControlRegCopy;

namespace {

// Lines of the EEPROM port register.
constexpr std::uint16_t EE_CS = 0x0400;
constexpr std::uint16_t EE_SK = 0x0080;
constexpr std::uint16_t EE_DI = 0x0040;
constexpr std::uint16_t EE_DO = 0x0020;

// Command heads: a 0, the start bit and the two opcode bits, in the top 4 bits of a byte.
constexpr std::uint8_t HEAD_READ = 0x60;  // 0 1 1 0
constexpr std::uint8_t HEAD_EWEN = 0x40;  // 0 1 0 0, then 1 1 0 0 0 0
constexpr std::uint8_t HEAD_ERASE = 0x70; // 0 1 1 1
constexpr std::uint8_t HEAD_WRITE = 0x50; // 0 1 0 1
constexpr std::uint8_t HEAD_EWDS = 0x40;  // 0 1 0 0, then 0 0 0 0 0 0
constexpr std::uint8_t BITS_EWEN = 0xC0;
constexpr std::uint8_t BITS_EWDS = 0x00;

constexpr int PHASE_STORES = 4;     // one clock phase
constexpr int DESELECT_STORES = 15; // CS low between commands
constexpr unsigned READY_LOADS = 65535;

void Store(pc::FarPtr reg, std::uint16_t control) {
    pc::store16(reg, control);
}

// Taking CS low ends the command in progress, and the repeated stores stretch the time before the
// next one can begin.
void DeselectHold(pc::FarPtr reg, std::uint16_t& control) {
    control &= static_cast<std::uint16_t>(~EE_CS);
    for (int boucle = 0; boucle < DESELECT_STORES; boucle++)
        Store(reg, control);
}

void Select(pc::FarPtr reg, std::uint16_t& control) {
    control |= EE_CS;
    Store(reg, control);
}

// DI must already be in `control` on entry: the first four stores hold it steady with SK low, the
// next four hold SK high and the last four low again, 12 stores for a bit.
void ClockPulse(pc::FarPtr reg, std::uint16_t& control) {
    for (int boucle = 0; boucle < PHASE_STORES; boucle++)
        Store(reg, control);
    control |= EE_SK;
    for (int boucle = 0; boucle < PHASE_STORES; boucle++)
        Store(reg, control);
    control &= static_cast<std::uint16_t>(~EE_SK);
    for (int boucle = 0; boucle < PHASE_STORES; boucle++)
        Store(reg, control);
}

// The top `count` bits of `bits`, most significant first.
void ShiftOut(pc::FarPtr reg, std::uint16_t& control, std::uint8_t bits, int count) {
    for (int boucle = 0; boucle < count; boucle++) {
        if (bits & (0x80 >> boucle))
            control |= EE_DI;
        else
            control &= static_cast<std::uint16_t>(~EE_DI);
        ClockPulse(reg, control);
    }
    // This clears DI only in the variable; the port sees it with the next store.
    control &= static_cast<std::uint16_t>(~EE_DI);
}

void CommandHead(pc::FarPtr reg, std::uint16_t& control, std::uint8_t head) {
    control &= static_cast<std::uint16_t>(~(EE_CS | EE_SK | EE_DI));
    Store(reg, control);
    control |= EE_CS;
    Store(reg, control);
    ShiftOut(reg, control, head, 4);
}

// ShiftOut takes its bits from the top of the byte, so the six address bits move up by two:
// address 5 becomes 0x14, and 000101 goes out. Address 64 wraps to 0.
void ShiftAddress(pc::FarPtr reg, std::uint16_t& control, std::uint16_t address) {
    ShiftOut(reg, control, static_cast<std::uint8_t>((address & 0x3F) << 2), 6);
}

// 1 when DO rose before the last allowed load.
int ReadyWait(pc::FarPtr reg, std::uint16_t& control) {
    DeselectHold(reg, control);
    Select(reg, control);
    unsigned loads = 0;
    std::uint16_t status;
    do {
        status = pc::load16(reg);
        loads++;
    } while (!(status & EE_DO) && loads < READY_LOADS);
    DeselectHold(reg, control);
    return loads < READY_LOADS;
}

// Starts from the copy and masks the three lines, so the port ends with them low even if the copy
// has them set.
void Release(pc::FarPtr reg) {
    Store(reg, static_cast<std::uint16_t>(cTBCControlRegCopy & ~(EE_CS | EE_SK | EE_DI)));
}

} // namespace

std::uint16_t EEPROMREAD(pc::FarPtr reg, std::uint16_t address) {
    std::uint16_t control = cTBCControlRegCopy;
    CommandHead(reg, control, HEAD_READ);
    ShiftAddress(reg, control, address);
    std::uint16_t value = 0;
    for (int boucle = 0; boucle < 16; boucle++) {
        // One pulse brings out one bit, sampled with SK low again. The most significant bit comes
        // first, so shifting left 16 times puts it in bit 15.
        ClockPulse(reg, control);
        value = static_cast<std::uint16_t>(value << 1 | ((pc::load16(reg) & EE_DO) ? 1 : 0));
    }
    ClockPulse(reg, control);
    Release(reg);
    return value;
}

std::int16_t EEPROMWRITE(pc::FarPtr reg, std::uint16_t address, std::uint16_t value) {
    std::int16_t result = 0;
    std::uint16_t control = cTBCControlRegCopy;

    // The chip ignores erase and write commands until it has been enabled, so EWEN has to come
    // first.
    CommandHead(reg, control, HEAD_EWEN);
    ShiftOut(reg, control, BITS_EWEN, 6);
    DeselectHold(reg, control);

    CommandHead(reg, control, HEAD_ERASE);
    ShiftAddress(reg, control, address);
    if (ReadyWait(reg, control)) {
        int ok = 1;
        // An erased word already holds all ones.
        if (value != 0xFFFF) {
            CommandHead(reg, control, HEAD_WRITE);
            ShiftAddress(reg, control, address);
            // ShiftOut handles at most 8 bits, so the word goes in two halves, high byte first:
            // 0xC58A is sent as 0xC5 and then 0x8A.
            ShiftOut(reg, control, static_cast<std::uint8_t>(value >> 8), 8);
            ShiftOut(reg, control, static_cast<std::uint8_t>(value), 8);
            ok = ReadyWait(reg, control);
        }
        if (ok) {
            CommandHead(reg, control, HEAD_EWDS);
            ShiftOut(reg, control, BITS_EWDS, 6);
            result = 1;
        }
    }
    Release(reg);
    return result;
}
