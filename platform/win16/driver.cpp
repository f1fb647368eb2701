// MMSYSTEM's installable drivers: DrvOpen finds the driver by its alias in a section of
// SYSTEM.INI, loads it (a built-in driver by its file's base name, else a DLL with a
// DriverProc export) and sends it the load, enable and open messages; DrvClose sends close,
// disable and free.
#include "platform/win16/profile.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <cstring>
#include <map>

namespace win16 {

namespace {

System& sys() {
    return current_system();
}

// Built on first use, so a registration made during another file's static initialisation already
// finds the map.
std::map<std::string, DriverFactory>& builtin_drivers() {
    static std::map<std::string, DriverFactory> drivers;
    return drivers;
}

// Drops everything through the last backslash or colon, then cuts at the first dot:
// "C:\WINDOWS\recorder.drv" gives "RECORDER". A name without a dot stays whole.
std::string base_of(std::string_view file) {
    const auto slash = file.find_last_of("\\:");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    return upper(file.substr(0, file.find('.')));
}

} // namespace

void register_builtin_driver(std::string name, DriverFactory factory) {
    builtin_drivers()[upper(name)] = std::move(factory);
}

HDRVR DrvOpen(LPCSTR driver, LPCSTR section, LPARAM param) {
    auto& s = sys();
    if (!driver) return 0;
    const Profile system_ini = Profile::read(profile_path("SYSTEM.INI"));
    const auto entry = system_ini.value(section ? section : "Drivers", driver);
    if (!entry || entry->empty()) return 0;
    // The value splits at its first space: "recorder.drv extra words" gives the file
    // "recorder.drv" and the arguments "extra words". With no space the arguments are empty.
    const std::string file = entry->substr(0, entry->find(' '));
    const std::string arguments = entry->size() > file.size() ? entry->substr(file.size() + 1) : "";

    DRIVERPROC proc = nullptr;
    if (auto it = builtin_drivers().find(base_of(file)); it != builtin_drivers().end()) {
        proc = it->second(s.settings());
    } else {
        const HINSTANCE module = LoadLibrary(file.c_str());
        // Win16's LoadLibrary reports failure as a value below 32, which is no module to search or
        // free.
        if (module >= 32) {
            proc = reinterpret_cast<DRIVERPROC>(GetProcAddress(module, "DriverProc"));
            if (!proc) FreeLibrary(module);
        }
    }
    if (!proc) return 0;

    HDRVR handle = 0x0300;
    while (s.drivers.contains(handle))
        handle = static_cast<HDRVR>(handle + 2);
    // Entered before DRV_LOAD, with id 0, so the handle already works if the driver sends itself a
    // message while loading.
    s.drivers[handle] = OpenDriver{driver, proc, 0};
    if (!proc(0, handle, DRV_LOAD, 0, 0)) {
        s.drivers.erase(handle);
        return 0;
    }
    proc(0, handle, DRV_ENABLE, 0, 0);
    std::vector<char> args(arguments.begin(), arguments.end());
    args.push_back('\0');
    const LRESULT id = proc(0, handle, DRV_OPEN, reinterpret_cast<LPARAM>(args.data()), param);
    // An id of 0 is the driver's refusal; enable and load are undone in reverse order before the
    // handle goes.
    if (id == 0) {
        proc(0, handle, DRV_DISABLE, 0, 0);
        proc(0, handle, DRV_FREE, 0, 0);
        s.drivers.erase(handle);
        return 0;
    }
    s.drivers[handle].id = static_cast<DWORD>(id);
    return handle;
}

LRESULT DrvSendMessage(HDRVR driver, UINT message, LPARAM param1, LPARAM param2) {
    auto& s = sys();
    auto it = s.drivers.find(driver);
    if (it == s.drivers.end()) return 0;
    const OpenDriver d = it->second;
    return d.proc(d.id, driver, message, param1, param2);
}

LRESULT DrvClose(HDRVR driver, LPARAM param1, LPARAM param2) {
    auto& s = sys();
    auto it = s.drivers.find(driver);
    if (it == s.drivers.end()) return 0;
    // A copy, because the driver runs three times below and may change the map in between. The
    // handle goes even when the driver answers 0 to close.
    const OpenDriver d = it->second;
    const LRESULT closed = d.proc(d.id, driver, DRV_CLOSE, param1, param2);
    d.proc(d.id, driver, DRV_DISABLE, 0, 0);
    d.proc(d.id, driver, DRV_FREE, 0, 0);
    s.drivers.erase(driver);
    return closed;
}

// DRV_OPEN falls to the default 0, which DrvOpen takes as a refusal, so a driver must answer that
// message itself to be opened.
LRESULT DrvDefDriverProc(DWORD id, HDRVR driver, UINT message, LPARAM param1, LPARAM param2) {
    (void)id, (void)driver, (void)param1, (void)param2;
    switch (message) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE: return 1;
    case DRV_INSTALL:
    case DRV_REMOVE: return DRVCNF_RESTART;
    default: return 0;
    }
}

} // namespace win16
