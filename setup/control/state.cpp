/*
 * Holds the variables through which the command line, the detection and the prompt share their
 * results. SETUP_DATA lets setup_load_statics zero them, so an initialiser given here would not
 * survive a start.
 */
#include "setup/control/state.h"

#include "setup/control/load.h"

SETUP_DATA std::uint16_t BoardSetType;
SETUP_DATA std::int16_t AUTODETECT;
SETUP_DATA std::int16_t DEBUGMODE;
SETUP_DATA std::int16_t debug_switcher;
SETUP_DATA std::int16_t debug_tablo32;
SETUP_DATA std::int16_t debug_tonality;
SETUP_DATA std::uint16_t cvm_vic;
SETUP_DATA std::uint16_t swi_vic;
SETUP_DATA std::uint16_t cvm_frm;
SETUP_DATA std::uint16_t frm_size;
SETUP_DATA std::uint16_t ems_page_error;
SETUP_DATA std::int16_t version_jexdrv;
SETUP_DATA std::uint32_t ComList[14];
// Indexed by the port address itself, so it covers 0 to 0x3FF.
SETUP_DATA std::uint16_t SerialExclude[1024];
SETUP_DATA char repertoire[255];
