// The defaults steps of the modules (DRST), run by the module inits while the driver
// variable block is not yet initialised. Each leaves alone what depends on a window that is
// not mapped.
#pragma once

void _GEN_DrvVarDefaults();
void _GFB_DrvVarDefaults();
void _RGB_DrvVarDefaults();
void _DVB_DrvVarDefaults();
// Byte 14 of element 5's register window copied into its memory window, and the pixel size
// derived from it.
void _GFB_TakePixelFormat();
