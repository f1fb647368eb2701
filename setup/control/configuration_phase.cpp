// The configuration phase: the resident driver made current (CONFIG.SYS and a restart when it
// is missing or too old), the serial ports, SYSTEM.INI and the installation record in every
// Windows directory, then Windows started with the Windows-side setup program.
#include "platform/dos/dos.h"
#include "setup/control/main.h"
#include "setup/control/phases.h"
#include "setup/control/state.h"
#include "setup/hardware/driver_check.h"
#include "setup/hardware/reboot.h"
#include "setup/hardware/serial.h"
#include "setup/screen/screen.h"
#include "setup/sysfiles/configsys.h"
#include "setup/sysfiles/systemini.h"

#include <cstdio>
#include <cstring>

namespace {

const char cmdname[] = "win.com";
const char startname[] = "SETUP.EXE";
const char installname[] = "VDXSETUP.EXE";

void BuildDriverParams() {
    newjexdrvparams[0] = '\0';
    if (BoardSetType & BST_NTSC) std::strcat(newjexdrvparams, "NTSC ");
    if (BoardSetType & BST_PAL) std::strcat(newjexdrvparams, "PAL ");
    if (BoardSetType & BST_CCIR) std::strcat(newjexdrvparams, "CCIR ");
    if (BoardSetType & BST_SQP) std::strcat(newjexdrvparams, "SQP ");
    std::strcat(newjexdrvparams, "HARD ");
}

// argv[0] with "SETUP.EXE" (exact case) and all after it replaced by "VDXSETUP.EXE".
void BuildStartPath(const char* program) {
    std::snprintf(start_path, sizeof start_path, "%s", program);
    if (char* newname = std::strstr(start_path, startname)) {
        const auto room = sizeof start_path - static_cast<std::size_t>(newname - start_path);
        std::snprintf(newname, room, "%s", installname);
    }
}

} // namespace

void ConfigurationPhase(int argc, char** argv) {
    (void)argc;
    UpdateStatus("Searching for your CONFIG.SYS file...", 1);
    version_jexdrv = existjexdrv();
    if (version_jexdrv < current_driver_version) {
        BuildDriverParams();
        InstallJexDrv(newjexdrvparams, argv[0]);
        reboot(argv[0], version_jexdrv == -1 ? 3 : 2);
    }

    UpdateStatus("Searching for your KN-RS-422/232 card(s)...", 1);
    DetectKNRS();
    UpdateEcran();

    UpdateStatus("Searching for your SYSTEM.INI file...", 1);
    ModifieSYSTEMINI(argv[0]);

    UpdateStatus("Please wait...", 1);
    BuildStartPath(argv[0]);

    dos::chdir(repertoire);
    int drive = static_cast<unsigned char>(repertoire[0]);
    if (drive >= 'a' && drive <= 'z') drive -= 'a' - 'A';
    dos::_chdrive(drive - 'A' + 1);

    const char* const args[] = {cmdname, start_path, nullptr};
    dos::execvp(cmdname, args);

    // Still here: win.com is neither in the Windows directory nor on PATH.
    std::snprintf(texte, sizeof texte,
                  "The VENDAX KINETA Homespun Composer installation program is unable to\n"
                  "launch WINDOWS with %s.\n",
                  start_path);
    std::strcat(texte, "\nIf Windows 3.1 is correctly installed on your system,");
    std::strcat(texte, "\nplease add your Windows directory to PATH= statement");
    std::strcat(texte, "\nin your AUTOEXEC.BAT file, reboot your computer and run SETUP again.\n");
    AfficheDansCadre(texte, 4, 4, 7, 1, 40, 11);
}
