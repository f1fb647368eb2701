// Finding the switcher card (KN-SEGUE-FADE) and the graphics card (KN-TABLO32) by their 16 KB
// register windows in upper memory, and the word-read and byte-write primitives through which
// every memory probe of the hardware detection goes.
#pragma once
#include <cstdint>

// The high byte of the window's segment (0xD0 for D000), or -3; also in debug_switcher.
std::int16_t DetectSwitcher();
// The same for the graphics card, in debug_tablo32.
std::int16_t DetectTablo32();

// The word at add_segment:add_offset.
std::uint16_t Peek(std::uint16_t add_segment, std::uint16_t add_offset);
// Stores the byte `value` at add_segment:add_offset; gives the word that was there before.
std::uint16_t Poke(std::uint16_t add_segment, std::uint16_t add_offset, std::uint8_t value);
