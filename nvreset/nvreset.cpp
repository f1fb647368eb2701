// The library entry, WEP and JEXZAP.
#include "nvreset/nvreset.h"

#include "platform/win16/api/library_entry.h"

HINSTANCE hInstDLL = 0;

int LibMain(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine) {
    (void)lpszCmdLine;
    return win16::library_entry(hInstance, wDataSeg, cbHeapSize, &hInstDLL);
}

int WEP(int nExitType) {
    (void)nExitType;
    return 1;
}

// Reads the 64 words, lowers the checksum word by one and writes all 64 back. A failed read
// writes nothing; a failed write stops the writing there. Neither is reported.
LONG JEXZAP(HWND hwnd, LPVOID strings, LPVOID numbers) {
    (void)hwnd, (void)strings, (void)numbers;
    WORD record[RECORD_WORDS];
    REGS inregs{}, outregs{};
    SREGS segregs{};

    BoardOpen();
    unsigned location = 0;
    for (; location < RECORD_WORDS; ++location) {
        inregs.h.al = static_cast<BYTE>(location);
        inregs.h.ah = JEX_EEPROM_READ;
        BoardDriverCall(&inregs, &outregs, &segregs);
        if (outregs.x.cflag != 0) break;
        record[location] = outregs.x.bx;
    }
    if (location == RECORD_WORDS) {
        record[CHECKSUM_WORD] = static_cast<WORD>(record[CHECKSUM_WORD] - 1);
        for (location = 0; location < RECORD_WORDS; ++location) {
            inregs.h.ah = JEX_EEPROM_WRITE;
            inregs.h.al = static_cast<BYTE>(location);
            inregs.x.bx = record[location];
            BoardDriverCall(&inregs, &outregs, &segregs);
            if (outregs.x.cflag != 0) break;
        }
    }
    BoardClose();
    return 0;
}
