// SELECTCOLORBAR: the modal dialog CBSELECT asks which colour-bar pattern 'Prepare Tape' is to
// use; it opens centred, with SMPTE colour bars selected.
#include "setupaux/setupaux.h"

namespace {

// Runs a modal dialog and stores its answer in the caller's number table: 1 if button 102 is
// checked, otherwise 0. The dialog procedure sets up the window, then Ok or close reads the button
// and passes the answer to EndDialog. It returns through DialogBoxParam.
constexpr int IDC_FULL = 102;
constexpr int IDC_SMPTE = 106;
constexpr int IDC_OK = 107;

} // namespace

int CenterDialog(HWND hwnd) {
    if (hwnd == 0) return 0;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    const int w = rect.right, h = rect.bottom;
    // Adding 4 and clearing three bits rounds to the nearest multiple of 8: 640 and 262 give 189,
    // 193, then 192.
    const int x = ((GetSystemMetrics(SM_CXSCREEN) - w) / 2 + 4) & ~7;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    MoveWindow(hwnd, x, y, w, h, FALSE);
    return 1;
}

BOOL CBSELECTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        CenterDialog(hDlg);
        CheckRadioButton(hDlg, IDC_FULL, IDC_SMPTE, IDC_SMPTE);
        return 1;
    case WM_COMMAND:
        if (wParam == IDC_OK) EndDialog(hDlg, IsDlgButtonChecked(hDlg, IDC_FULL) ? 1 : 0);
        return 1;
    case WM_CLOSE: EndDialog(hDlg, IsDlgButtonChecked(hDlg, IDC_FULL) ? 1 : 0); return 1;
    default: return 0;
    }
}

LONG SELECTCOLORBAR(HWND hwnd, LPVOID strings, LPVOID numbers) {
    (void)strings;
    const FARPROC lpProc = MakeProcInstance(reinterpret_cast<FARPROC>(CBSELECTDLGPROC), hInstDLL);
    const int result =
        DialogBoxParam(hInstDLL, "CBSELECT", hwnd, reinterpret_cast<DLGPROC>(lpProc), 0);
    FreeProcInstance(lpProc);
    // The WORD cast stores a failed dialog's -1 as 65535.
    SetNumber(numbers, ID_COLORBAR, static_cast<LONG>(static_cast<WORD>(result)));
    return 0;
}
