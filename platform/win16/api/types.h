// The types, structures and constants of Windows 3.1 as a program or a DLL sees them. Handles,
// message numbers and parameters keep their 16-bit widths; a far pointer is a host pointer, so
// LPARAM is as wide as one: values packed into it (an atom and a handle, MAKELPARAM) still use
// the low 32 bits exactly as Windows packs them.
#pragma once
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint16_t;
using BOOL = int;
#ifndef FALSE
// The guards let a host header that already defines these names be included first.
#define FALSE 0
#endif
#ifndef TRUE
// BOOL is an int and Windows functions may return other nonzero values for true, so test against
// FALSE rather than for equality with TRUE.
#define TRUE 1
#endif
using LONG = std::int32_t;
using WPARAM = std::uint16_t;
using LPARAM = std::intptr_t;
using LRESULT = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;

using HANDLE = std::uint16_t;
using HWND = HANDLE;
using HINSTANCE = HANDLE;
using HMODULE = HANDLE;
using HTASK = HANDLE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HCURSOR = HANDLE;
using HICON = HANDLE;
using HBRUSH = HANDLE;
using HGDIOBJ = HANDLE;
using HMENU = HANDLE;
using HDRVR = HANDLE;
using HRSRC = HANDLE;
using ATOM = std::uint16_t;
using HFILE = int;

// HFILE is a signed int so that -1 survives. Stored in a 16-bit HANDLE it would become 0xFFFF and
// no longer compare equal.
inline constexpr HFILE HFILE_ERROR = -1;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);
// A procedure address as GetProcAddress and MakeProcInstance hand it out: cast it to the
// procedure's own type before calling.
using FARPROC = void (*)();
// The installable driver's entry: driver id, driver handle, message and its two parameters.
using DRIVERPROC = LRESULT (*)(DWORD, HDRVR, UINT, LPARAM, LPARAM);
// A script function of the Windows-side setup program's DLLs: the caller's window and its
// string and numeric variable tables.
using SCRIPTPROC = LONG (*)(HWND, LPVOID, LPVOID);

// The right and bottom edges lie outside the rectangle, so the width is right - left. Members are
// host ints, so the layout is not that of a 16-bit RECT in memory.
struct RECT {
    int left, top, right, bottom;
};
// Coordinates packed into an LPARAM are 16 bits wide; cast each half to a signed 16-bit value
// before storing it here, or negative positions turn into large positive ones.
struct POINT {
    int x, y;
};

// The first four members are the window procedure's arguments in order. lParam is pointer-wide
// here, so copying it through a DWORD can cut off a host pointer.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

// No member has a default, so a local WNDCLASS must be zeroed or filled completely before it is
// used.
struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    // May hold a resource number instead of text, so check it with IS_INTRESOURCE before reading
    // it as a string.
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The installable driver's configuration request (DRV_CONFIGURE's second parameter).
struct DRVCONFIGINFO {
    // The structure's size in bytes, to be taken with sizeof: with 8-byte host pointers that is
    // 24, not the 12 of 16-bit Windows.
    DWORD dwDCISize;
    LPCSTR lpszDCISectionName;
    LPCSTR lpszDCIAliasName;
};

// Takes an LPARAM so that wider values are not cut on the way in: 0x12345678 gives 0x5678.
constexpr WORD LOWORD(LPARAM v) {
    return static_cast<WORD>(v & 0xFFFF);
}
// The mask after the shift drops sign bits and whatever lies above bit 31: 0x12345678 gives 0x1234
// and -1 gives 0xFFFF. A host pointer cannot be rebuilt from the two halves.
constexpr WORD HIWORD(LPARAM v) {
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// For WINVER, 0x030A, this gives the minor version 0x0A. GetVersion's low word has its bytes the
// other way round, so there it gives the major version.
constexpr BYTE LOBYTE(WORD v) {
    return static_cast<BYTE>(v & 0xFF);
}
// Needs no mask because a WORD has nothing above bit 15. A wider argument is silently cut to its
// low 16 bits first.
constexpr BYTE HIBYTE(WORD v) {
    return static_cast<BYTE>(v >> 8);
}
// The high word becomes a DWORD before the shift. As a promoted int, 0x8000 would land in the sign
// bit and spread through a 64-bit LPARAM; this way (0x1234, 0x8000) gives 0x80001234.
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(high) << 16 | low);
}
// A resource named by number (MAKEINTRESOURCE) rather than by text.
inline LPCSTR MAKEINTRESOURCE(WORD id) {
    // The result is a number in pointer form and must not be dereferenced. The cast also keeps
    // this function from being constexpr.
    return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}
// Relies on real strings lying above the first 64 KB of the host's address space. A null pointer
// also counts as a number, namely 0.
inline bool IS_INTRESOURCE(LPCSTR name) {
    return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}

// ---- Messages ------------------------------------------------------------------------------
inline constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                      WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007,
                      WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C,
                      WM_GETTEXT = 0x000D, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
                      WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020, WM_NCCREATE = 0x0081,
                      WM_NCDESTROY = 0x0082, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101,
                      WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104, WM_SYSCOMMAND = 0x0112,
                      WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111, WM_TIMER = 0x0113,
                      WM_USER = 0x0400;
// WM_DDE_FIRST is the base of the range and equals WM_DDE_INITIATE, so the two cannot both be case
// labels in one switch.
inline constexpr UINT WM_DDE_FIRST = 0x03E0, WM_DDE_INITIATE = 0x03E0, WM_DDE_TERMINATE = 0x03E1,
                      WM_DDE_ACK = 0x03E4, WM_DDE_EXECUTE = 0x03E8;
// Bits of a status word that can also carry an application's return code in its low byte, so test
// them with & rather than ==.
inline constexpr WORD DDE_FACK = 0x8000, DDE_FBUSY = 0x4000;
// Windows uses the low four bits of WM_SYSCOMMAND's wParam itself; mask with 0xFFF0 before
// comparing, so that 0xF063 still counts as SC_CLOSE.
inline constexpr WPARAM SC_CLOSE = 0xF060;
// BM_GETCHECK and DM_GETDEFID are both 0x0400. Numbers from WM_USER up have a meaning only for the
// window class that receives them.
inline constexpr UINT BM_GETCHECK = WM_USER + 0, BM_SETCHECK = WM_USER + 1,
                      DM_GETDEFID = WM_USER + 0;
// In 16-bit WM_COMMAND the notification code is the high word of lParam. A menu command has 0
// there as well, so the low word, the control's handle, tells them apart.
inline constexpr WORD BN_CLICKED = 0;

// Virtual keys.
inline constexpr WPARAM VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                        VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F4 = 0x73;

// ---- Window styles and creation --------------------------------------------------------------
inline constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000,
                       WS_MINIMIZE = 0x20000000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                       WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                       WS_MAXIMIZE = 0x01000000, WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000,
                       WS_DLGFRAME = 0x00400000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
                       WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000,
                       WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000,
                       WS_MAXIMIZEBOX = 0x00010000, WS_OVERLAPPEDWINDOW = 0x00CF0000;
// The low half of a style word belongs to the window class: 0x1 is DS_ABSALIGN for a dialog,
// SS_CENTER for a static and BS_DEFPUSHBUTTON for a button.
inline constexpr DWORD DS_ABSALIGN = 0x01, DS_SYSMODAL = 0x02, DS_LOCALEDIT = 0x20,
                       DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_NOIDLEMSG = 0x100;
// These are numbers, not bits: SS_ICON is 3, which contains both SS_CENTER and SS_RIGHT. Mask out
// the type and compare it whole.
inline constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3;
// Numbers again, held in the low four bits: BS_GROUPBOX, 7, contains the bits of BS_AUTOCHECKBOX,
// 3.
inline constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2,
                       BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_GROUPBOX = 0x7,
                       BS_AUTORADIOBUTTON = 0x9;
// The cast gives -32768, the value 0x8000 has as a 16-bit int. Without it the wider host int would
// hold +32768.
inline constexpr int CW_USEDEFAULT = static_cast<std::int16_t>(0x8000);
// Addresses the top-level windows together and is not a window of its own, so it must not be
// looked up as a handle.
inline constexpr HWND HWND_BROADCAST = 0xFFFF;

// One of these is chosen; they do not combine.
inline constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOW = 5;
// These do combine, and each bit suppresses one effect: SWP_NOSIZE | SWP_NOMOVE, 0x3, leaves
// position and size alone but still changes the stacking order.
inline constexpr UINT SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_NOZORDER = 0x4, SWP_NOREDRAW = 0x8;

// ---- System metrics, cursors, icons, stock objects ----------------------------------------
inline constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
                     SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7,
                     SM_CYDLGFRAME = 8, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13,
                     SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17;
// Const rather than constexpr because of the pointer cast in MAKEINTRESOURCE.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
// Has the same number as IDC_ARROW; whether it names an icon or a cursor depends on the call it is
// passed to.
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
// Indexes of stock objects, not handles: WHITE_BRUSH is 0 and still valid, whereas a handle of 0
// means none.
inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                     BLACK_BRUSH = 4, NULL_BRUSH = 5, SYSTEM_FONT = 13;

// ---- Message boxes and dialogs -------------------------------------------------------------
inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2,
                      MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF,
                      MB_ICONHAND = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
                      MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40,
                      MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100,
                      MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00, MB_APPLMODAL = 0x0,
                      MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
// Numbering starts at 1, which leaves 0 free for a message box that could not be made.
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6,
                     IDNO = 7;

// ---- Memory ---------------------------------------------------------------------------------
inline constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_NOCOMPACT = 0x0010,
                      GMEM_NODISCARD = 0x0020, GMEM_ZEROINIT = 0x0040, GMEM_MODIFY = 0x0080,
                      GMEM_DISCARDABLE = 0x0100, GMEM_NOT_BANKED = 0x1000, GMEM_SHARE = 0x2000,
                      GMEM_DDESHARE = 0x2000, GMEM_LOCKCOUNT = 0x00FF;
// 0x0042: the block starts zeroed and can move, so its address holds only while it is locked.
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT LMEM_FIXED = 0x0000, LMEM_MOVEABLE = 0x0002, LMEM_ZEROINIT = 0x0040;

// ---- Files ------------------------------------------------------------------------------------
inline constexpr int READ = 0, WRITE = 1, READ_WRITE = 2;
// The access mode is a number and OF_READ is 0, so it cannot be tested with &. The sharing mode is
// added with |: OF_READWRITE | OF_SHARE_DENY_NONE is 0x42.
inline constexpr int OF_READ = 0x0000, OF_WRITE = 0x0001, OF_READWRITE = 0x0002,
                     OF_SHARE_DENY_NONE = 0x0040;

// ---- Installable drivers -------------------------------------------------------------------
inline constexpr UINT DRV_LOAD = 0x0001, DRV_ENABLE = 0x0002, DRV_OPEN = 0x0003, DRV_CLOSE = 0x0004,
                      DRV_DISABLE = 0x0005, DRV_FREE = 0x0006, DRV_CONFIGURE = 0x0007,
                      DRV_QUERYCONFIGURE = 0x0008, DRV_INSTALL = 0x0009, DRV_REMOVE = 0x000A,
                      DRV_USER = 0x4000;
// DRVCNF_RESTART also means the change was accepted, so a test for DRVCNF_OK alone would miss it.
inline constexpr LRESULT DRVCNF_CANCEL = 0, DRVCNF_OK = 1, DRVCNF_RESTART = 2;

// ---- Version ---------------------------------------------------------------------------------
// GetVersion's low word: the major version in its low byte, the minor version in its high byte.
inline constexpr WORD WINVER = 0x030A;
