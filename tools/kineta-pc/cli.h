// kineta-pc's command line: new, templates, run.
#pragma once
#include <iosfwd>

namespace launcher {

// The whole of kineta-pc; gives its exit status.
int launcher_main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace launcher
