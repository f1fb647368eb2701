// SETUPAUX, the Windows setup extension: the script functions that the Windows-side setup
// program calls, and what they share (the module's instance, the variable tables, the wait
// cursor).
#pragma once
#include "platform/win16/api/windows.h"

#include <cstddef>

// The caption of every message box and of the colour-bar dialog.
inline constexpr char szCaption[] = "KINETA Homespun Composer Installation";

// Variable ids of the caller's tables.
inline constexpr WORD ID_WINVERSION = 1000;
inline constexpr WORD ID_COLORBAR = 4000;
inline constexpr WORD ID_DIRECTORY = 1234;
inline constexpr WORD ID_VIEWFLIPARG = 1235;
inline constexpr WORD ID_PREVIOUSDIR = 8000;
inline constexpr WORD ID_SIZE_KINETAHC = 8002;
inline constexpr WORD ID_SIZE_DECKCONF = 8003;
inline constexpr WORD ID_SIZE_VIEWFLIP = 8004;
inline constexpr WORD ID_SIZE_SNDLEVEL = 8005;

// The module's instance handle, kept by the library entry.
extern HINSTANCE hInstDLL;

// ---- Variable tables (the caller's memory, changed in place) -------------------------------
// String table: a 16-bit count, then entries of 256 bytes of text and a 16-bit id (258 bytes
// each). Numeric table: a 16-bit count, then entries of a signed 32-bit value and a 16-bit id
// (6 bytes each). Words are little-endian; a null table has no entries.
inline constexpr std::size_t STRING_ENTRY = 258;
inline constexpr std::size_t STRING_TEXT = 256;
inline constexpr std::size_t NUMBER_ENTRY = 6;

unsigned TableCount(const void* table);
// Entry i's text (256 bytes) and id.
char* StringText(void* strings, unsigned i);
WORD StringId(const void* strings, unsigned i);
LONG NumberValue(const void* numbers, unsigned i);
WORD NumberId(const void* numbers, unsigned i);
// Writes value into every numeric entry with this id.
void SetNumber(void* numbers, WORD id, LONG value);
// The value of the last numeric entry with this id; false when none has it.
bool GetNumber(const void* numbers, WORD id, LONG* value);
// Copies the text of the last string entry with this id into out (size bytes, cut to fit and
// always terminated); false when none has it and out is left as it was.
bool GetString(const void* strings, WORD id, char* out, std::size_t size);
// Writes text (cut to 255 characters) into every string entry with this id.
void SetString(void* strings, WORD id, const char* text);

// Hourglass for flag 0, arrow otherwise.
int ShowWaitCursor(int flag);
// Centres a window on the screen; 0 when hwnd is 0.
int CenterDialog(HWND hwnd);
// The 0-based position of key in source, letters compared without regard to case, or -1.
int PosChaine(const char* source, const char* key);

// ---- Library entry and exports ------------------------------------------------------------
int LibMain(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine);
int WEP(int nExitType);
LONG SWITCHERC(HWND hwnd, LPVOID strings, LPVOID numbers);
LONG GETWINVERSION(HWND hwnd, LPVOID strings, LPVOID numbers);
LONG CHERCHEKINETA(HWND hwnd, LPVOID strings, LPVOID numbers);
LONG MODIFIERGROUPE(HWND hwnd, LPVOID strings, LPVOID numbers);
LRESULT MODIFIERGRPWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CBSELECTDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
LONG SELECTCOLORBAR(HWND hwnd, LPVOID strings, LPVOID numbers);
