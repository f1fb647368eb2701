// The import library's MMSYSTEM part (import_module.inc).
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#define WIN16_MODULE_NAME "MMSYSTEM"
#define WIN16_LIST "platform/win16/api/mmsystem.inc"
#include "platform/win16/api/import_module.inc"
