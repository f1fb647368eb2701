// The board-set code that the parameter words of a driver line stand for.
#pragma once

// 0 NTSC with square pixels, 1 NTSC CCIR, 2 PAL with square pixels, 3 PAL CCIR. The words are
// found anywhere, in any case; the first pair found in that order decides, and a text naming
// neither pair gives 0.
int TranslateJexDrvParams(const char* params);
