// Windows 3.1 for a DLL's own code: the types, constants and functions of KERNEL, USER, GDI and
// MMSYSTEM. The functions are those of the import library (import_library.cpp), which calls
// through the slots the loader fills when it loads the DLL.
#pragma once
#include "platform/win16/api/types.h"

#include <cstdarg>

#define WIN16_EXPORT(ordinal, result, name, params, args) result name params;
#include "platform/win16/api/gdi.inc"
#include "platform/win16/api/kernel.inc"
#include "platform/win16/api/mmsystem.inc"
#include "platform/win16/api/user.inc"
#undef WIN16_EXPORT

int wsprintf(LPSTR buffer, LPCSTR format, ...);

inline void UnlockData(UINT segment) {
    UnlockSegment(segment);
}
