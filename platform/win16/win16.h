// Windows 3.1 as the platform's own programs call it (VDXSETUP, Program Manager, WIN.COM): the
// same functions the DLLs import, in namespace win16, each working on the running Windows
// (system.h). The DLLs reach the same functions through their import tables.
#pragma once
#include "platform/win16/api/types.h"

#include <cstdarg>

namespace win16 {

#define WIN16_EXPORT(ordinal, result, name, params, args) result name params;
#include "platform/win16/api/gdi.inc"
#include "platform/win16/api/kernel.inc"
#include "platform/win16/api/mmsystem.inc"
#include "platform/win16/api/user.inc"
#undef WIN16_EXPORT

int wsprintf(LPSTR buffer, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

} // namespace win16
