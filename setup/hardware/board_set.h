// The board-set type: video standard from the graphics card, audio bits from the audio card
// detection, pixel format from the 64-word board-set record in the switcher card's EEPROM
// (word 0 signature 0xC58A, word 1 pixel format, word 63 making the sum of all words 0).
#pragma once
#include <cstdint>

// 0 when the record is invalid (the user is to be asked), else the new BoardSetType. Leaves
// the bits it could derive in BoardSetType either way.
std::uint16_t DetermineBoardSetType();
// Writes words 0, 1 and 63 of a fresh record from the CCIR bit of BoardSetType.
void WriteBoardSetTypeToEEPROM();
