// The switcher card's serial EEPROM (93C46, 64 words of 16 bits), driven bit by bit through
// the card's EEPROM port register: CS, SK and DI in the value stored, DO in bit 5 of the value
// loaded. Timing comes only from repeated stores to the register.
#pragma once
#include "platform/bus/far_ptr.h"

#include <cstdint>

// Copy of the card's TBC control register: the bits outside CS, SK and DI of every store.
extern std::uint16_t cTBCControlRegCopy;

// The word at `address` (low 6 bits used). Cannot fail: gives whatever DO showed.
std::uint16_t EEPROMREAD(pc::FarPtr reg, std::uint16_t address);
// Erases and writes one word: 1 when done, 0 when the chip did not get ready in time.
std::int16_t EEPROMWRITE(pc::FarPtr reg, std::uint16_t address, std::uint16_t value);
