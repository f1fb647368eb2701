// The import library's GDI part (import_module.inc).
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#define WIN16_MODULE_NAME "GDI"
#define WIN16_LIST "platform/win16/api/gdi.inc"
#include "platform/win16/api/import_module.inc"
