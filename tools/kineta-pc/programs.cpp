#include "tools/kineta-pc/programs.h"

#include "platform/dos/himem.h"
#include "platform/dos/smartdrv.h"
#include "platform/dos/system.h"
#include "platform/progman/progman.h"
#include "platform/switcherdrv/driver.h"
#include "platform/vdxsetup/vdxsetup.h"
#include "platform/vizzdrv/driver.h"
#include "platform/vjexd/virtual_device.h"
#include "platform/win16/module_images.h"
#include "platform/win16/wincom.h"
#include "setup/control/main.h"

namespace launcher {

namespace {

const char* const built_libraries[] = {
    KINETA_SETUPAUX_DLL,
    KINETA_NVRESET_DLL,
    KINETA_JEXMAIN_DLL,
};

} // namespace

void register_builtins() {
    // The DOS programs and drivers the stubs on the virtual disks name.
    dos::register_program("setup", setup_main);
    dos::register_program("win", win16::win_main);
    dos::register_program("vdxsetup", vdxsetup::vdxsetup_main);
    dos::register_smartdrv();
    dos::register_himem();
    vizzdrv::register_driver();
    // What Windows has built in: its shell, the switcher card's driver, the board's virtual
    // device.
    win16::register_shell(win16::start_program_manager);
    switcherdrv::register_driver();
    vjexd::register_virtual_device();
    // The Windows modules the build made: the only native code a module file on a virtual
    // disk can stand for.
    for (const char* library : built_libraries)
        win16::register_module_library(library);
}

} // namespace launcher
