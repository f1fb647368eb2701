// Fuzz target for key scripts: any text gives keys or is refused with a message; never a
// crash, never a read outside the text.
#include "platform/dos/keyboard.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const dos::KeyScript script = dos::parse_key_script(text);
    if (!script.ok() && script.error->message().empty()) std::abort();
    return 0;
}
