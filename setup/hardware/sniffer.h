// The upper-memory survey: where the graphics card's and the switcher card's 16 KB windows and
// the graphics card's frame buffer can live between C000 and DFFF, and whether an adapter ROM
// takes the E000 range that the EMS page frame needs.
#pragma once

// Expects cvm_vic, swi_vic, cvm_frm, frm_size and ems_page_error at 0; sets the first four
// and may set ems_page_error to 1.
void sniffer();
