#include "setup/hardware/jexdrv_params.h"

#include <gtest/gtest.h>

namespace {

TEST(TranslateJexDrvParams, WordsGiveTheBoardSetCode) {
    struct Case {
        const char* params;
        int code;
    };
    const Case cases[] = {
        /* 0 */ {"HARD PAL CCIR", 3},
        /* 1 */ {"device = C:\\KINDRV.SYS ntsc sqp", 0},
        /* 2 */ {"HARD", 0},
        /* 3 */ {"NTSC CCIR HARD ", 1},
        /* 4 */ {"PAL SQP HARD ", 2},
        /* 5 */ {"NTSC PAL SQP CCIR", 0}, // the first pair in test order wins
        /* 6 */ {"PAL CCIR NTSC", 1},     // NTSC with CCIR comes before PAL with CCIR
        /* 7 */ {"", 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TranslateJexDrvParams(cases[i].params), cases[i].code) << cases[i].params;
    }
}

} // namespace
