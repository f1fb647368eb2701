/*
 * Defines the values through which setup's parts share detection results and choices, and zeroes
 * them for a new run. Zero is not yet the start state: SetStartValues afterwards sets the
 * detection words to -1 and AUTODETECT to 1.
 */
#include "setup/control/state.h"

#include "setup/control/load.h"

#include <cstring>

std::uint16_t BoardSetType;
std::int16_t AUTODETECT;
std::int16_t DEBUGMODE;
std::int16_t debug_switcher;
std::int16_t debug_tablo32;
std::int16_t debug_tonality;
std::uint16_t cvm_vic;
std::uint16_t swi_vic;
std::uint16_t cvm_frm;
std::uint16_t frm_size;
std::uint16_t ems_page_error;
std::int16_t version_jexdrv;
std::uint32_t ComList[14];
std::uint16_t SerialExclude[1024];
char repertoire[255];

void reset_state_statics() {
    BoardSetType = 0;
    AUTODETECT = DEBUGMODE = 0;
    debug_switcher = debug_tablo32 = debug_tonality = 0;
    cvm_vic = swi_vic = cvm_frm = frm_size = ems_page_error = 0;
    version_jexdrv = 0;
    std::memset(ComList, 0, sizeof ComList);
    std::memset(SerialExclude, 0, sizeof SerialExclude);
    std::memset(repertoire, 0, sizeof repertoire);
}
