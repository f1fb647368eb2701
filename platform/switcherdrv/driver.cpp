/*
 * Answers the installable-driver messages for the switcher card and runs its setup dialog.
 * Registration hands out driver_proc only when the settings give the driver a value. DRV_LOAD then
 * adds a built-in module with the dialog's resources, DRV_CONFIGURE opens the dialog from it, and
 * DRV_FREE removes it, so the load has to come first. The module belongs to the current System and
 * the chosen input to SYSTEM.INI, which keeps two running Windows apart.
 */
#include "platform/switcherdrv/driver.h"

#include "platform/win16/profile.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

namespace switcherdrv {

namespace {

using namespace win16;

constexpr char driver_name[] = "SWITCHER";
// The same numbers stand in the resource script and have to change together with it.
constexpr int id_composite = 201, id_svideo = 202;

constexpr char resource_script[] = R"(
SWITCHCFG DIALOG 60, 40, 180, 92
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "KN-SEGUE-FADE Switcher Setup"
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT "Video input of the switcher card:", 200, 10, 8, 160, 10
    CONTROL "&Composite", 201, "BUTTON", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 24, 120, 10
    CONTROL "&S-Video", 202, "BUTTON", BS_AUTORADIOBUTTON, 20, 38, 120, 10
    DEFPUSHBUTTON "OK", 1, 34, 66, 50, 14, WS_GROUP
    PUSHBUTTON "Cancel", 2, 96, 66, 50, 14
END
)";

BOOL config_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    (void)lparam;
    switch (message) {
    case WM_INITDIALOG: {
        char input[32];
        GetPrivateProfileString("switcher.drv", "input", "composite", input, sizeof input,
                                "SYSTEM.INI");
        // Anything but "svideo", including a missing entry, selects Composite.
        CheckRadioButton(dialog, id_composite, id_svideo,
                         equal_nocase(input, "svideo") ? id_svideo : id_composite);
        return 1;
    }
    case WM_COMMAND:
        if (wparam == IDOK) {
            WritePrivateProfileString(
                "switcher.drv", "input",
                IsDlgButtonChecked(dialog, id_svideo) ? "svideo" : "composite", "SYSTEM.INI");
            EndDialog(dialog, DRVCNF_OK);
        } else if (wparam == IDCANCEL) {
            EndDialog(dialog, DRVCNF_CANCEL);
        }
        return 1;
    default: return 0;
    }
}

// The driver's module, for its resources: one per running Windows, while the driver is loaded.
HMODULE driver_module(System& s) {
    // A module of this name that is not built in does not count, and the result is then 0.
    const Module* m = s.module_by_name(driver_name);
    return m && m->builtin ? m->handle : 0;
}

void add_module(System& s) {
    // A second load keeps the module and its handle.
    if (driver_module(s)) return;
    auto m = std::make_unique<Module>();
    m->handle = s.new_module_handle();
    m->name = driver_name;
    m->path = s.system_directory() + "\\SWITCHER.DRV";
    m->description = "KN-SEGUE-FADE switcher driver";
    m->builtin = true;
    m->usage = 1;
    m->resources = parse_resource_script(resource_script);
    // Copied out first, because the next line moves the module away.
    const HMODULE handle = m->handle;
    s.modules[handle] = std::move(m);
}

LRESULT driver_proc(DWORD id, HDRVR driver, UINT message, LPARAM param1, LPARAM param2) {
    auto& s = current_system();
    const auto& settings = s.settings();
    switch (message) {
    case DRV_LOAD: add_module(s); return 1;
    case DRV_FREE: s.modules.erase(driver_module(s)); return 1;
    case DRV_OPEN: return 1;
    case DRV_CLOSE: return settings.switcher_close_fails ? 0 : 1;
    case DRV_QUERYCONFIGURE: return settings.switcher_driver.value_or(0);
    case DRV_CONFIGURE:
        // Only the answer 1 has a dialog; 0 or 2 ends as if the user had cancelled.
        if (settings.switcher_driver != 1) return DRVCNF_CANCEL;
        return DialogBoxParam(driver_module(s), "SWITCHCFG", static_cast<HWND>(param1), config_proc,
                              param2);
    default: return DrvDefDriverProc(id, driver, message, param1, param2);
    }
}

} // namespace

void register_driver() {
    // Asks whether a value is set, not whether it is non-zero: with 0 the driver exists and
    // answers 0 to the query.
    register_builtin_driver(driver_name, [](const Settings& settings) -> DRIVERPROC {
        return settings.switcher_driver ? driver_proc : nullptr;
    });
}

} // namespace switcherdrv
