// Whether the resident graphics driver is loaded, and which version it reports.
#pragma once
#include <cstdint>

// Version 1.20: older drivers lack what the board set needs. Compared signed, so a driver
// that is not loaded (-1) counts as older.
inline constexpr std::int16_t current_driver_version = 0x120;

// -1 when the device "VIZZDRVX" cannot be opened, else the driver's version (0x0120 for
// version 1.20). Starts and stops the driver library around the version query.
std::int16_t existjexdrv();
