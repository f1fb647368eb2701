#include "tools/kineta-pc/version.h"

#include "kineta_commit.h"

namespace launcher {

std::string version_text() {
    return std::string("kineta-pc ") + KINETA_VERSION + " (commit " + KINETA_COMMIT + ")";
}

} // namespace launcher
