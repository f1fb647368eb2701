// First-time backups.
#include "setup/sysfiles/sauvegarde.h"

#include "platform/dos/dos.h"
#include "setup/sysfiles/editeurs.h"

void SauvegardePremiereFois(const char* fichier, const char* xdv, const char* khc) {
    // Looked up, not opened: an open that fails for another reason must not pass for a
    // missing backup, which the copy would then replace with the file as it is now.
    if (dos::access(xdv, 0) == 0) return;
    // The mark last, and only over a `khc` made: a cut or a failed copy leaves no `xdv`, so
    // the next run copies both again and takes away any temporary file left behind.
    if (CopyFichier(fichier, khc) != 0) return;
    CopyFichier(fichier, xdv);
}
