// First-time backups.
#include "setup/sysfiles/sauvegarde.h"

#include "platform/dos/dos.h"
#include "setup/sysfiles/editeurs.h"

namespace {

// Looked up, not opened: an open that fails for another reason must not pass for a missing
// backup, which the copy would then replace with the file as it is now.
bool existe(const char* nom) {
    return dos::access(nom, 0) == 0;
}

} // namespace

void SauvegardePremiereFois(const char* fichier, const char* xdv, const char* khc) {
    const bool a_xdv = existe(xdv);
    const bool a_khc = existe(khc);
    if (a_xdv && a_khc) return;
    if (a_xdv) {
        CopyFichier(xdv, khc);
    } else if (a_khc) {
        CopyFichier(khc, xdv);
    } else {
        CopyFichier(fichier, xdv);
        CopyFichier(fichier, khc);
    }
}
