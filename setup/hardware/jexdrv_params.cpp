// Parameter words of the driver line to board-set code.
#include "setup/hardware/jexdrv_params.h"

#include "setup/sysfiles/poschaine.h"

namespace {

bool contient(const char* texte, const char* mot) {
    return PosChaine(texte, mot) != -1;
}

} // namespace

int TranslateJexDrvParams(const char* params) {
    if (contient(params, "NTSC") && contient(params, "SQP")) return 0;
    if (contient(params, "NTSC") && contient(params, "CCIR")) return 1;
    if (contient(params, "PAL") && contient(params, "SQP")) return 2;
    if (contient(params, "PAL") && contient(params, "CCIR")) return 3;
    // The same 0 as NTSC with SQP: the caller cannot tell "HARD" alone from that pair.
    return 0;
}
