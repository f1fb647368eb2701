// Whether the resident graphics driver is loaded, and which version it reports.
#pragma once
#include <cstdint>

// -1 when the device "VIZZDRVX" cannot be opened, else the driver's version (0x0120 for
// version 1.20). Starts and stops the driver library around the version query.
std::int16_t existjexdrv();
