// The installation record file.
#include "setup/sysfiles/khcins.h"

#include "platform/dos/dos.h"
#include "setup/control/load.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"

#include <cstdio>

namespace {

constexpr const char* RECORD = "KHCINS.INI";
constexpr const char* NOUVEAU = "KHCINS.$$$";

SETUP_DATA char buffer[254];
SETUP_DATA dos::File* record;
SETUP_DATA bool echec;

void ecrit(const char* texte) {
    if (!echec && dos::fputs(texte, record) == EOF) echec = true;
}

void ecrit_hexa(const char* format, unsigned valeur) {
    std::snprintf(buffer, sizeof buffer, format, valeur);
    ecrit(buffer);
}

} // namespace

// The record is written beside its place and renamed into it once complete, so that the
// Windows-side program never finds a record cut short by a failed write.
void CreateKhcInsIni() {
    RotateCursor(1);
    dos::unlink(RECORD);
    record = dos::fopen(NOUVEAU, "w+t");
    if (record) {
        echec = false;
        ecrit("[BoardSetType]\n");
        ecrit(BoardSetType & BST_NTSC ? "type=ntsc\n" : "type=pal\n");
        ecrit(BoardSetType & BST_CCIR ? "resolution=ccir\n" : "resolution=sqp\n");
        if (BoardSetType & BST_AUDIO_NOWAVE) {
            ecrit("tonality=nowave\n");
        } else if (BoardSetType & BST_AUDIO_WAVE) {
            std::snprintf(buffer, sizeof buffer, "tonality=%d", debug_tonality & 0x0F);
            ecrit(buffer);
        } else {
            ecrit("tonality=null\n");
        }
        ecrit("\n[vic]\n");
        ecrit_hexa("switcher=%X\n", swi_vic);
        ecrit_hexa("jex=%X\n", cvm_vic);
        ecrit("\n[frame_buffer]\n");
        ecrit_hexa("address=%X\n", cvm_frm);
        ecrit_hexa("size=%X\n", frm_size);
        if (dos::fclose(record) == EOF) echec = true;
        record = nullptr;
        // A record the first delete could not take away must not stay in place of the new one.
        if (!echec && dos::access(RECORD, 0) == 0) dos::unlink(RECORD);
        if (echec || dos::rename(NOUVEAU, RECORD) != 0) dos::unlink(NOUVEAU);
    }
    RotateCursor(1);
}
