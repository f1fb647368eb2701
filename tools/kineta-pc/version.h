// What `kineta-pc --version` says: the kit's version and the commit it was built from.
#pragma once
#include <string>

namespace launcher {

// "kineta-pc 0.1.0 (commit 0123456789ab)"
std::string version_text();

} // namespace launcher
