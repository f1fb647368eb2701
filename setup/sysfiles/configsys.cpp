// CONFIG.SYS: the driver line, its search along PATH, the directory prompt and the backups.
#include "setup/sysfiles/configsys.h"

#include "platform/dos/dos.h"
#include "setup/control/exits.h"
#include "setup/control/load.h"
#include "setup/hardware/driver_check.h"
#include "setup/hardware/jexdrv_params.h"
#include "setup/screen/screen.h"
#include "setup/sysfiles/casse.h"
#include "setup/sysfiles/chemin.h"
#include "setup/sysfiles/editeurs.h"
#include "setup/sysfiles/poschaine.h"
#include "setup/sysfiles/reecriture.h"
#include "setup/sysfiles/sauvegarde.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int LONGLIGNE = 250;
constexpr int LONGELEMENT = 81;

// The REM text names kindrv.sys as well, so removing lines by the key "kindrv" takes out both
// lines of an earlier installation, not just the device line.
constexpr const char* FORMAT_LIGNE =
    "REM The next line (kindrv.sys) is for KINETA Homespun Composer Installation\n"
    "device = %c:\\KINDRV.SYS %s\n";
// A directory typed at the prompt that is not a drive's root: the line names the directory
// the driver was copied into.
constexpr const char* FORMAT_LIGNE_REPERTOIRE =
    "REM The next line (kindrv.sys) is for KINETA Homespun Composer Installation\n"
    "device = %s\\KINDRV.SYS %s\n";

constexpr const char* QUESTION = " Cannot find your CONFIG.SYS file! \n"
                                 " \n"
                                 " Please enter the directory        \n"
                                 " containing your CONFIG.SYS file:  \n"
                                 " \n"
                                 " \n"
                                 " \n"
                                 " --------------------------------- \n"
                                 " F3=Exit                           ";
constexpr const char* PAS_DE_CONFIG =
    "This directory does not contain your CONFIG.SYS file.\nPress any key to continue...";

SETUP_DATA char newline[LONGLIGNE];
SETUP_DATA char source[255];
SETUP_DATA unsigned char drivearray[256];
SETUP_DATA char path[LONGLIGNE];
SETUP_DATA char win_path[LONGELEMENT + 1];
SETUP_DATA char userdir[LONGLIGNE];
SETUP_DATA char courant[80]; // a DOS directory: at most 67 characters
SETUP_DATA char drivername[20];
SETUP_DATA char ligne[LONGLIGNE];
SETUP_DATA int config_found;

bool ouvre_config() {
    RecupereFichier();
    dos::File* f = dos::fopen("CONFIG.SYS", "rt");
    if (!f) return false;
    dos::fclose(f);
    return true;
}

// The current directory holds CONFIG.SYS; newline holds its driver line.
void modifie_config(const char* startdir, bool recherche) {
    CreateConfigSysBackup();
    if (recherche) UpdateStatus("Modifying your CONFIG.SYS file...", 1);
    CheminSource(startdir, "KINDRV.SYS", source, sizeof source);
    CopyFichier(source, "KINDRV.SYS");
    // Without CONFIG.XDV the next run would back up the changed file, and nothing would be
    // left of the one from before the first change: it stays as it is, and the next run
    // makes the backups and the change.
    if (dos::access("CONFIG.XDV", 0) != 0) return;
    const bool sans_jexdrv = RemoveKeysFromFile("CONFIG.SYS", "jexdrv", "jexdrv") != -1;
    const bool sans_kindrv = RemoveKeysFromFile("CONFIG.SYS", "kindrv", "kindrv") != -1;
    // An earlier driver line that could not be removed would load beside the new one: the
    // file stays as it is, and the next run of the installation makes the change.
    if (sans_jexdrv && sans_kindrv) AddLineToFile("CONFIG.SYS", newline, AJOUTE_A_LA_FIN);
}

void demande_repertoire(const char* params, const char* startdir) {
    for (;;) {
        UpdateStatus("", 1);
        AfficheDansCadre(QUESTION, 4, 4, 7, 0, 40, 11);
        Editeur(userdir, 30, 24, 12, 4, 7);
        if (userdir[0] == '\0') {
            termine();
            EffaceEcran();
            continue;
        }
        if (!VaDans(userdir) || !ouvre_config()) {
            AfficheDansCadre(PAS_DE_CONFIG, 4, 4, 7, 1, 40, 21);
            AttendReponse(KEY_OTHER);
            EffaceEcran();
            continue;
        }
        if (!dos::getcwd(courant, sizeof courant)) courant[0] = '\0';
        if (std::strlen(courant) <= 3)
            std::snprintf(newline, sizeof newline, FORMAT_LIGNE, majuscule(courant[0]), params);
        else
            std::snprintf(newline, sizeof newline, FORMAT_LIGNE_REPERTOIRE, courant, params);
        modifie_config(startdir, false);
        return;
    }
}

} // namespace

void InstallJexDrv(const char* params, const char* startdir) {
    RotateCursor(1);
    std::memset(drivearray, 0, sizeof drivearray);
    config_found = 0;

    ParcoursPATH(path, sizeof path, win_path, LONGELEMENT, [&](const char* element) {
        const char lecteur = majuscule(element[0]);
        const auto indice = static_cast<unsigned char>(lecteur);
        if (drivearray[indice] || !VaSurLecteur(lecteur)) return;
        if (dos::chdir("\\") != 0 || !ouvre_config()) return;
        std::snprintf(newline, sizeof newline, FORMAT_LIGNE, lecteur, params);
        modifie_config(startdir, true);
        drivearray[indice] = 1;
        ++config_found;
    });
    if (config_found == 0) demande_repertoire(params, startdir);
}

void CreateConfigSysBackup() {
    RotateCursor(1);
    SauvegardePremiereFois("CONFIG.SYS", "CONFIG.XDV", "CONFIG.KHC");
}

int GetjexDrvParams(char* params, std::int16_t version_jexdrv) {
    std::snprintf(drivername, sizeof drivername, "%s",
                  version_jexdrv >= current_driver_version ? "kindrv.sys" : "jexdrv.sys");
    dos::File* f = dos::fopen("CONFIG.SYS", "rt");
    if (!f) return -1;
    while (dos::fgets(ligne, LONGLIGNE, f))
        if (PosChaine(ligne, "device") != -1 && PosChaine(ligne, drivername) != -1)
            std::memcpy(params, ligne, std::strlen(ligne) + 1);
    dos::fclose(f);
    const bool hard = PosChaine(params, "HARD") != -1;
    const int n = TranslateJexDrvParams(params);
    static constexpr const char* mots[4] = {" NTSC SQP", " NTSC CCIR", " PAL SQP", " PAL CCIR"};
    std::strcpy(params, hard ? "HARD" : "");
    std::strcat(params, mots[n]);
    return 0;
}
