#include "setup/hardware/reboot.h"

#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "setup/control/load.h"
#include "setup/screen/screen.h"

#include <cstdio>
#include <cstring>

namespace {

SETUP_DATA char texte[500];
SETUP_DATA char temp[100];

constexpr std::uint16_t misc_output_read = 0x3CC, misc_output_write = 0x3C2;
constexpr std::uint8_t misc_ram_enable = 0x02;
constexpr std::size_t line_width = 54;

void vga_memory(bool on) {
    const std::uint8_t misc = pc::inportb(misc_output_read);
    // Reading at 3CC and writing back at 3C2 keeps the other bits, clock select and sync polarity
    // among them.
    pc::outportb(misc_output_write,
                 static_cast<std::uint8_t>(on ? misc | misc_ram_enable : misc & ~misc_ram_enable));
}

} // namespace

void reboot(const char* startname, int style) {
    vga_memory(false);
    const char* const args[] = {"SMARTDRV", "/c", nullptr};
    dos::spawnvp("SMARTDRV", args);
    vga_memory(true);

    EffaceEcran();
    RedrawEcran();

    // strcat appends, so text left by an earlier call must go first.
    texte[0] = '\0';
    switch (style) {
    case 1: std::strcat(texte, " The KN-TABLO32 driver is now configured.             \n"); break;
    case 2:
        std::strcat(texte, " The current version of the KN-TABLO32 driver is      \n");
        std::strcat(texte, " now installed.                                       \n");
        break;
    case 3: std::strcat(texte, " The KN-TABLO32 driver is now installed.              \n"); break;
    default: break;
    }
    std::strcat(texte, "                                                      \n");
    std::strcat(texte, " Please remove any diskettes from your floppy drives, \n");
    std::strcat(texte, " then press any key to reboot your system.            \n\n");
    std::strcat(texte, " After rebooting your system, reinsert the            \n");
    std::strcat(texte, " Vendax KINETA Homespun Composer Disk #1              \n");
    std::snprintf(temp, sizeof temp, " and run %s again.                                      ",
                  startname);
    // The blanks after "again." pad a short path and this cut trims the line to the box:
    // A:\SETUP.EXE gives 28 characters of text and 26 blanks.
    temp[line_width] = '\0';
    std::strcat(texte, temp);

    UpdateStatus("                                                         ", 1);
    AfficheDansCadre(texte, 4, 4, 7, 1, 40, 11);
    AttendReponse(KEY_OTHER);

    // The BIOS takes 0x1234 here as a warm start; 0 asks for the full start-up.
    pc::poke(0x0040, 0x0072, 0x0000);
    pc::jump_far(0xFFFF, 0x0000);
}
