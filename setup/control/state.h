// The installation state: the static values through which the parts of setup exchange what
// has been detected and decided. Zero at each start of the program (setup_load_statics), one
// instance per run; main sets the start values.
#pragma once
#include "setup/control/load.h"

#include <cstdint>

// Board-set type bits.
inline constexpr std::uint16_t BST_NTSC = 0x0001;
inline constexpr std::uint16_t BST_PAL = 0x0002;
inline constexpr std::uint16_t BST_CCIR = 0x0004;
inline constexpr std::uint16_t BST_SQP = 0x0008;
inline constexpr std::uint16_t BST_AUDIO_NOWAVE = 0x0010;
inline constexpr std::uint16_t BST_AUDIO_WAVE = 0x0020;

// Detection result words.
inline constexpr std::int16_t DETECT_NOT_LOOKED = -1;
inline constexpr std::int16_t DETECT_NOT_CONFIGURED = -2;
inline constexpr std::int16_t DETECT_NOT_FOUND = -3;

extern std::uint16_t BoardSetType;
extern std::int16_t AUTODETECT;
extern std::int16_t DEBUGMODE;
extern std::int16_t debug_switcher;
extern std::int16_t debug_tablo32;
extern std::int16_t debug_tonality;
extern std::uint16_t cvm_vic;
extern std::uint16_t swi_vic;
extern std::uint16_t cvm_frm;
extern std::uint16_t frm_size;
extern std::uint16_t ems_page_error;
extern std::int16_t version_jexdrv;
extern std::uint32_t ComList[14];
extern std::uint16_t SerialExclude[1024];
extern char repertoire[255];
