// printf's formatting for the DOS layer's printf and fprintf.
#pragma once
#include <cstdarg>
#include <optional>
#include <string>

namespace dos {

// The text `format` and `args` make, or nullopt when the format is bad.
std::optional<std::string> vformat(const char* format, va_list args);

} // namespace dos
