/*
 * Formats in two passes, one to measure and one to write, so no fixed buffer limits the text.
 */
#include "platform/dos/format.h"

#include <cstdio>

namespace dos {

std::optional<std::string> vformat(const char* format, va_list args) {
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    if (length < 0) {
        va_end(again);
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

} // namespace dos
