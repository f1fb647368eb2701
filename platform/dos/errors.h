// The DOS error codes the file, process and INT 21h layers give (System::last_error, AX after
// a failed INT 21h call), by the names DOS gives them.
#pragma once

namespace dos::errors {

inline constexpr int invalid_function = 1;
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int access_denied = 5;
inline constexpr int invalid_handle = 6;
inline constexpr int not_enough_memory = 8;
inline constexpr int bad_format = 11;
inline constexpr int invalid_access = 12;
inline constexpr int invalid_drive = 15;
inline constexpr int not_same_device = 17;
inline constexpr int write_protected = 19;
inline constexpr int write_fault = 29;
inline constexpr int general_failure = 31;
inline constexpr int disk_full = 39;

} // namespace dos::errors
