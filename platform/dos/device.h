// Character devices that drivers loaded from CONFIG.SYS provide (the resident graphics
// driver's "VIZZDRVX"). A program opens one by name and sends it control data with IOCTL
// write (INT 21h AX=4403h).
#pragma once
#include "platform/bus/far_ptr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dos {

class System;

class CharacterDevice {
  public:
    virtual ~CharacterDevice() = default;
    // The device name programs open ("VIZZDRVX"); matched without regard to case.
    virtual std::string_view name() const = 0;
    // IOCTL write: `size` bytes of control data at `data` in the PC's memory. Returns the
    // count of bytes taken (what DOS returns in AX), or a negative DOS error code (-1
    // invalid function, -13 invalid data, ...), which DOS reports with the carry set.
    virtual int ioctl_write(pc::FarPtr data, std::uint16_t size) = 0;
};

// Builds the device of a driver named by a stub (stub.h), given the DOS it is loaded into and
// the version the stub carries. System::device_line() gives the DEVICE= line's parameters
// while the factory runs.
using DriverFactory = std::function<std::unique_ptr<CharacterDevice>(System&, unsigned version)>;

// Process-wide registry, looked up without regard to case. Registering a name again replaces
// the earlier factory. Call it explicitly (a static initialiser in a static library may be
// dropped by the linker).
void register_driver(std::string name, DriverFactory factory);
const DriverFactory* find_driver(std::string_view name);

} // namespace dos
