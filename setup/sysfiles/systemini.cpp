// SYSTEM.INI: its search along PATH, the directory prompt, the rules of the change and the
// backups.
#include "setup/sysfiles/systemini.h"

#include "platform/dos/dos.h"
#include "setup/control/exits.h"
#include "setup/control/load.h"
#include "setup/control/state.h"
#include "setup/screen/screen.h"
#include "setup/sysfiles/chemin.h"
#include "setup/sysfiles/editeurs.h"
#include "setup/sysfiles/khcins.h"
#include "setup/sysfiles/poschaine.h"
#include "setup/sysfiles/reecriture.h"
#include "setup/sysfiles/sauvegarde.h"

#include <cstdio>
#include <cstring>

namespace {

// Larger than LECTURE, and larger than the fixed lines that changesystemini copies over a line it
// has read.
constexpr int LONGLIGNE = 254;
// A longer line arrives in several pieces, and the rules look at each piece by itself. A line of
// 300 characters comes as 249 and 51.
constexpr int LECTURE = 250; // 249 characters a read, as the line editors
constexpr int LONGELEMENT = 81;
constexpr int DERNIER_PORT = 9;

// A line goes when it holds one of these keys and also tonality.drv. So midi=tonality.drv stays,
// and so does wave=sndblst.drv.
constexpr const char* audio_keys[10] = {
    "wave=", "wave0=", "wave1=", "wave2=", "wave3=", "wave4=", "aux=", "aux0=", "aux1=", "aux2="};

constexpr const char* QUESTION = " Cannot find your Windows directory! \n"
                                 " \n"
                                 " Please enter the directory          \n"
                                 " containing your SYSTEM.INI file:    \n"
                                 " \n"
                                 " \n"
                                 " \n"
                                 " ----------------------------------- \n"
                                 " F3=Exit                             ";
constexpr const char* PAS_DE_SYSTEM =
    "This directory does not contain your SYSTEM.INI file.\nPress any key to continue...";

SETUP_DATA char line[LONGLIGNE];
// Scratch text shared by a_supprimer and ecrit_386enh. Both use up what they formatted before
// formatting again, so nothing may be kept here from one call to the next.
SETUP_DATA char test[LONGLIGNE];
SETUP_DATA char path[250];
SETUP_DATA char win_path[250];
SETUP_DATA char userdir[250];
SETUP_DATA char source[255];
// Counts directories treated, not distinct ones: a directory named twice in PATH counts twice.
// Zero after the search is what brings up the prompt.
SETUP_DATA int windows_found;

// The search ignores case: aux1=TONALITY.DRV and maxcomport=9 are found as well.
bool contient(const char* texte, const char* cle) {
    return PosChaine(texte, cle) != -1;
}

// The recovery comes first: a rewrite cut between its renames leaves no SYSTEM.INI, and without
// the recovery this directory would be passed over as no Windows directory. The open is only a
// test that the file is there.
bool ouvre_system() {
    RecupereFichier();
    dos::File* f = dos::fopen("SYSTEM.INI", "rt");
    if (!f) return false;
    dos::fclose(f);
    return true;
}

// Rule 1: the lines that go.
bool a_supprimer(const char* texte) {
    if (contient(texte, "tonality.drv"))
        for (const char* cle : audio_keys)
            if (contient(texte, cle)) return true;
    for (int n = 1; n <= DERNIER_PORT; ++n) {
        // Lines of a port that was not found stay as the user had them; with ComList[3] at 0,
        // COM3Irq=4 is kept.
        if (ComList[n] == 0) continue;
        std::snprintf(test, sizeof test, "COM%dBase", n);
        if (contient(texte, test)) return true;
        std::snprintf(test, sizeof test, "COM%dIrq", n);
        if (contient(texte, test)) return true;
    }
    // Goes even when no port was found; ecrit_386enh writes a new one only when there is a port to
    // name.
    return contient(texte, "MaxCOMPort");
}

// Writes the block that follows the [386Enh] header. A ComList entry packs the base address in its
// low 16 bits and the IRQ above them: 0x503E8 at index 3 gives COM3Base=3e8 and COM3Irq=5.
void ecrit_386enh() {
    EcritLignes("emmexclude=c800-dfff\n");
    int dernier = 0;
    for (int n = 1; n <= DERNIER_PORT; ++n) {
        if (ComList[n] == 0) continue;
        std::snprintf(test, sizeof test, "COM%dBase=%x\n", n,
                      static_cast<unsigned>(ComList[n] & 0xFFFF));
        EcritTexte(test);
        std::snprintf(test, sizeof test, "COM%dIrq=%d\n", n, static_cast<int>(ComList[n] >> 16));
        EcritTexte(test);
        dernier = n;
    }
    // The highest port number, not how many there are: ports 3 and 4 give MaxCOMPort=4.
    if (dernier != 0) {
        std::snprintf(test, sizeof test, "MaxCOMPort=%d\n", dernier);
        EcritTexte(test);
    }
}

// The current directory is a Windows directory holding SYSTEM.INI.
void traite_windows(const char* startdir, const char* repertoire_windows) {
    // This and the record work in the current directory, so both must come before the change to
    // SYSTEM below.
    changesystemini();
    CreateKhcInsIni();
    CheminSource(startdir, "VDXCOM.DRV", source, sizeof source);
    // Without a SYSTEM subdirectory the driver goes into the Windows directory itself, where
    // Windows looks for drivers as well.
    dos::chdir("SYSTEM");
    CopyFichier(source, "VDXCOM.DRV");
    // Overwritten for each directory treated, so the last one remains.
    std::snprintf(repertoire, sizeof repertoire, "%s", repertoire_windows);
}

void demande_repertoire(const char* startdir) {
    for (;;) {
        UpdateStatus("", 1);
        AfficheDansCadre(QUESTION, 4, 4, 7, 0, 40, 11);
        Editeur(userdir, 30, 24, 12, 4, 7);
        // An empty entry asks whether to end the program; when termine returns, the user has
        // declined and the question is put again.
        if (userdir[0] == '\0') {
            termine();
            EffaceEcran();
            continue;
        }
        // The order counts: ouvre_system looks in the current directory, so it may run only once
        // VaDans has got there.
        if (!VaDans(userdir) || !ouvre_system()) {
            AfficheDansCadre(PAS_DE_SYSTEM, 4, 4, 7, 1, 40, 21);
            AttendReponse(KEY_OTHER);
            EffaceEcran();
            continue;
        }
        ++windows_found;
        // Windows is started from repertoire after the current directory has moved on: an
        // entry without a drive letter is kept as the full directory it led to.
        if (userdir[1] != ':' && !dos::getcwd(userdir, sizeof userdir)) userdir[0] = '\0';
        traite_windows(startdir, userdir);
        return;
    }
}

} // namespace

int ModifieSYSTEMINI(const char* startdir) {
    RotateCursor(1);
    windows_found = 0;
    ParcoursPATH(path, sizeof path, win_path, LONGELEMENT, [&](const char* element) {
        // On DOS, chdir with a drive letter sets that drive's directory but does not change
        // drives, hence the second step. The recovery and the open in ouvre_system then work in
        // the right place.
        if (dos::chdir(element) != 0 || !VaSurLecteur(element[0]) || !ouvre_system()) return;
        ++windows_found;
        UpdateStatus("Modifying your SYSTEM.INI file...", 1);
        traite_windows(startdir, element);
    });
    if (windows_found == 0) demande_repertoire(startdir);
    return windows_found;
}

int changesystemini() {
    CreateSystemIniBackup();
    // As for CONFIG.SYS: no change that the next run's backup would take for the original.
    if (dos::access("SYSTEM.XDV", 0) != 0) return -1;
    if (OuvreReecriture("SYSTEM.INI") != 0) return -1;
    bool apres_entete = false;
    for (;;) {
        RotateCursor(1);
        if (!LitLigne(line, LECTURE)) break;
        // Drops the exclusion an earlier run wrote, since ecrit_386enh has just written it again.
        // Only the line directly after the header is looked at; the same text further down is
        // kept.
        if (apres_entete) {
            apres_entete = false;
            if (std::strcmp(LigneEntiere(line), "emmexclude=c800-dfff\n") == 0) continue;
        }
        // Decided on the line as it was read, before the replacements below can overwrite it.
        const bool supprime = a_supprimer(line);
        // A line with a semicolon anywhere is left alone, so "display.drv=vdxvsw.drv ; old" keeps
        // its text.
        if (contient(line, "display.drv=") &&
            (contient(line, "vdxvsw") || contient(line, "vizojex")) && !std::strchr(line, ';'))
            std::strcpy(line, "display.drv=vga.drv\n");
        if (contient(line, "comm.drv=") && !contient(line, "vdxcom.drv"))
            std::strcpy(line, "comm.drv=vdxcom.drv\n");
        if (!supprime) EcritTexte(line);
        // Looked at after the header itself has been written, so the new block lands right below
        // it. The comparison is exact: [386enh] gets no block.
        if (std::strcmp(LigneEntiere(line), "[386Enh]\n") == 0) {
            ecrit_386enh();
            apres_entete = true;
        }
    }
    // True keeps the content before the change in VDX_NULL.VDX.
    return FermeReecriture(true);
}

void CreateSystemIniBackup() {
    RotateCursor(1);
    SauvegardePremiereFois("SYSTEM.INI", "SYSTEM.XDV", "SYSTEM.KHC");
}
