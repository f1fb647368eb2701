// The import library's USER part (import_module.inc).
#include "platform/win16/api/import_library.h"
#include "platform/win16/api/windows.h"

#define WIN16_MODULE_NAME "USER"
#define WIN16_LIST "platform/win16/api/user.inc"
#include "platform/win16/api/import_module.inc"

// The variable arguments are gathered into a va_list and handed to wvsprintf, which does the
// formatting and supplies the count returned.
int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    std::va_list args;
    va_start(args, format);
    const int written = wvsprintf(buffer, format, args);
    va_end(args);
    return written;
}
