/*
 * Works out the board-set type from the detected cards and from a 64-word record in the switcher
 * card's EEPROM, and writes that record back. Both public functions reach the EEPROM between
 * OpenAccessWindow and CloseAccessWindow, which share vicptr and eepromptr and keep the VGA memory
 * off meanwhile. A record counts as valid when its signature matches, its kind is known and its
 * words add up to zero.
 */
#include "setup/hardware/board_set.h"

#include "platform/bus/pc.h"
#include "setup/control/load.h"
#include "setup/control/state.h"
#include "setup/hardware/cards.h"
#include "setup/hardware/eeprom.h"
#include "setup/screen/screen.h"

namespace {

constexpr std::uint16_t RECORD_SIGNATURE = 0xC58A;
constexpr std::uint16_t RECORD_CCIR = 0x0101;
constexpr std::uint16_t RECORD_SQP = 0x0102;
constexpr std::uint16_t RECORD_WORDS = 64;

constexpr std::uint16_t VGA_MISC_READ = 0x3CC;
constexpr std::uint16_t VGA_MISC_WRITE = 0x3C2;
constexpr std::uint8_t VGA_RAM_ENABLE = 0x02;

constexpr std::uint16_t VIC_PORT_WINDOW = 0x3E58;
constexpr std::uint8_t PORT_OPEN = 0x85;
constexpr std::uint8_t PORT_CLOSED = 0x0A;
constexpr std::uint16_t VIC_KIND_OFFSET = 0x3E66;
constexpr std::uint16_t KIND_STANDARD = 0x0007;
constexpr std::uint16_t STANDARD_PAL = 4;

SETUP_DATA std::uint16_t switcher_lowbase;
SETUP_DATA pc::FarPtr vicptr;
SETUP_DATA pc::FarPtr eepromptr;

// The register is read at one port and written at another. Only the RAM enable bit changes; the
// others are written back as read.
void VgaMemory(bool on) {
    const std::uint8_t misc = pc::inportb(VGA_MISC_READ);
    pc::outportb(VGA_MISC_WRITE,
                 static_cast<std::uint8_t>(on ? misc | VGA_RAM_ENABLE : misc & ~VGA_RAM_ENABLE));
}

// Opens the switcher card's EEPROM port: VGA memory off, the card's window byte at 0x85.
// Without a switcher card there is no window to open: the VGA memory goes back on and false
// is returned, nothing having been stored through a segment made from -3.
bool OpenAccessWindow() {
    VgaMemory(false);
    const std::int16_t switcher = DetectSwitcher();
    if (switcher == DETECT_NOT_FOUND) {
        VgaMemory(true);
        return false;
    }
    // The low base becomes the high byte of a segment: 0x00D0 would give 0xD000.
    switcher_lowbase = static_cast<std::uint16_t>(switcher << 8);
    vicptr = pc::make_far(switcher_lowbase, VIC_PORT_WINDOW);
    pc::store8(vicptr, PORT_OPEN);
    eepromptr = pc::make_far(0xB000, 0xF060);
    cTBCControlRegCopy = 0;
    return true;
}

void CloseAccessWindow() {
    pc::store8(vicptr, PORT_CLOSED);
    VgaMemory(true);
}

} // namespace

std::uint16_t DetermineBoardSetType() {
    RotateCursor(1);
    std::uint16_t result = 0;
    int erreur = 0;

    const std::int16_t tonality_id = debug_tonality;
    if (tonality_id != DETECT_NOT_FOUND && tonality_id != DETECT_NOT_CONFIGURED)
        result |= (tonality_id & 0x4000) ? BST_AUDIO_NOWAVE : BST_AUDIO_WAVE;

    const std::int16_t jex_lowbase = DetectTablo32();
    if (jex_lowbase != DETECT_NOT_FOUND) {
        const auto segment = static_cast<std::uint16_t>(jex_lowbase << 8);
        result |=
            ((Peek(segment, VIC_KIND_OFFSET) & KIND_STANDARD) == STANDARD_PAL) ? BST_PAL : BST_NTSC;
    }

    const bool opened = OpenAccessWindow();
    if (opened) {
        std::uint16_t checksum = 0;
        for (std::uint16_t location = 0; location < RECORD_WORDS; location++) {
            const std::uint16_t value = EEPROMREAD(eepromptr, location);
            checksum = static_cast<std::uint16_t>(checksum + value);
            // An error is only noted, and the loop goes on through the whole record.
            if (location == 0 && value != RECORD_SIGNATURE) erreur = 1;
            if ((location & 0x0F) == 0x0F) RotateCursor(1);
            if (location == 1) {
                switch (value & 0xFF) {
                case 1: result |= BST_CCIR; break;
                case 2: result |= BST_SQP; break;
                default: erreur = 1; break;
                }
            }
        }
        if (checksum != 0) erreur = 1;
    } else {
        erreur = 1; // no switcher card: no record to read
    }

    // With an unusable record, a PAL set is taken to be CCIR. The mask 0x32 keeps PAL and the
    // audio bits and drops the rest, so 0x2A becomes 0x22 | 0x04 = 0x26.
    if (erreur == 1 && (result & BST_PAL))
        result = static_cast<std::uint16_t>((result & 0x32) | BST_CCIR);
    // Stored even when the function goes on to return 0, so what was detected stays available in
    // BoardSetType.
    BoardSetType = result;
    if (opened) CloseAccessWindow();

    if (erreur == 1) return 0;
    RotateCursor(1);
    return result;
}

void WriteBoardSetTypeToEEPROM() {
    RotateCursor(1);
    if (!OpenAccessWindow()) {
        RotateCursor(1);
        return;
    }
    std::uint16_t checksum = RECORD_SIGNATURE;
    EEPROMWRITE(eepromptr, 0, RECORD_SIGNATURE);
    const std::uint16_t value = (BoardSetType & BST_CCIR) ? RECORD_CCIR : RECORD_SQP;
    checksum = static_cast<std::uint16_t>(checksum + value);
    EEPROMWRITE(eepromptr, 1, value);
    // Words 2 to 62 are left unchanged but have to be read, because the checksum covers them too.
    for (std::uint16_t location = 2; location <= 62; location++) {
        checksum = static_cast<std::uint16_t>(checksum + EEPROMREAD(eepromptr, location));
        if (location == 15 || location == 31 || location == 47) RotateCursor(1);
    }
    // Makes the 64 words add up to zero in 16 bits. With CCIR and zeros in words 2 to 62, the sum
    // is 0xC58A + 0x0101 = 0xC68B, so 0x3975 is written.
    EEPROMWRITE(eepromptr, 63, static_cast<std::uint16_t>(-checksum));
    CloseAccessWindow();
    RotateCursor(1);
}
