#include "setup/control/load.h"

#include <cstring>

// The linker's bounds of the section that SETUP_DATA fills. Weak, so that a program with
// none of setup's data still links.
extern "C" {
[[gnu::weak]] extern char __start_kineta_setup_data[];
[[gnu::weak]] extern char __stop_kineta_setup_data[];
}

void setup_load_statics() {
    if (__start_kineta_setup_data == nullptr) return;
    std::memset(__start_kineta_setup_data, 0,
                static_cast<std::size_t>(__stop_kineta_setup_data - __start_kineta_setup_data));
}
