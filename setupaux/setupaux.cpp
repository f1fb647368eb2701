// The library entry, WEP, GETWINVERSION and SWITCHERC.
#include "setupaux/setupaux.h"

#include "platform/win16/api/library_entry.h"

// The library's entry and exit live here, with two of its script functions and two helpers. The
// script functions share one signature and return 0 whatever happens: GETWINVERSION answers
// through the caller's numeric table, SWITCHERC through message boxes. This handle is filled in by
// the library entry at load time.
HINSTANCE hInstDLL = 0;

int LibMain(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine) {
    (void)lpszCmdLine;
    return win16::library_entry(hInstance, wDataSeg, cbHeapSize, &hInstDLL);
}

int WEP(int nExitType) {
    (void)nExitType;
    return 1;
}

// Windows 3.0 and anything before 3 are too old; so is any version whose minor part is 0.
LONG GETWINVERSION(HWND hwnd, LPVOID strings, LPVOID numbers) {
    (void)hwnd, (void)strings;
    const WORD version = LOWORD(static_cast<LPARAM>(GetVersion()));
    const BYTE major = LOBYTE(version);
    const BYTE minor = HIBYTE(version);
    // The major number is in the low byte: Windows 3.10 arrives as 0x0A03 and gives 0, while 3.0
    // arrives as 0x0003 and gives 1.
    const LONG tooold = (major < 3 || minor == 0) ? 1 : 0;
    SetNumber(numbers, ID_WINVERSION, tooold);
    return 0;
}

LONG SWITCHERC(HWND hwnd, LPVOID strings, LPVOID numbers) {
    (void)strings, (void)numbers;
    const HDRVR hDriver = DrvOpen("switcher", "mci", 0);
    if (hDriver == 0) {
        MessageBox(hwnd, "Cannot open switcher driver.", szCaption, MB_OK | MB_ICONSTOP);
        return 0;
    }
    const LRESULT answer = DrvSendMessage(hDriver, DRV_QUERYCONFIGURE, 0, 0);
    if (answer == 0) {
        MessageBox(hwnd, "Configuration option not available.", szCaption, MB_OK | MB_ICONSTOP);
    } else if (answer == 1) {
        // The size is that of the Windows 3.1 record: a 32-bit size and two far pointers.
        DRVCONFIGINFO config;
        config.dwDCISize = 12;
        config.lpszDCISectionName = "mci";
        config.lpszDCIAliasName = "switcher";
        // The record is on the stack, so the driver may use its address only during this call.
        DrvSendMessage(hDriver, DRV_CONFIGURE, static_cast<LPARAM>(static_cast<DWORD>(hwnd)),
                       reinterpret_cast<LPARAM>(&config));
    }
    // Only a failed open returns early, so an opened driver is closed whatever it answered,
    // including answers other than 0 and 1, which show nothing.
    if (DrvClose(hDriver, 0, 0) == 0)
        MessageBox(hwnd, "Error closing switcher driver. ", szCaption, MB_OK | MB_ICONSTOP);
    return 0;
}

int ShowWaitCursor(int flag) {
    SetCursor(LoadCursor(0, flag == 0 ? IDC_WAIT : IDC_ARROW));
    return 0;
}

int PosChaine(const char* source, const char* key) {
    const std::size_t length = lstrlen(key);
    for (int p = 0; source[p] != '\0'; ++p) {
        std::size_t k = 0;
        // The NUL test keeps a key longer than the rest of source from reading past its end.
        // Looking for "setup" in "A:\SETUP.EXE" gives 3.
        while (k < length && source[p + k] != '\0') {
            char a = source[p + k], b = key[k];
            if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
            if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
            if (a != b) break;
            ++k;
        }
        // An empty key matches at 0, unless source is empty too, which gives -1.
        if (k == length) return p;
    }
    return -1;
}
