// The launcher's own reads and writes inside a PC folder (the product files on A:, the
// maker's DLLs, nvram/): each starts from the folder's descriptor and resolves beneath it,
// so a link that leads out of the folder is never read or written through, and anything that
// is not a regular file of a sane size is refused with a line naming it.
#pragma once
#include "tools/kineta-pc/pc_folder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace launcher {

// A file inside the PC folder that the run cannot use; the message names it. Found before
// the run starts, it stops the run as bad input does.
class FolderFileError : public InputError {
  public:
    using InputError::InputError;
};

// `relative` ('A/SETUP.EXE') inside `folder`: its bytes, nullopt when there is no such file.
// Throws FolderFileError when it leads out of the folder, is no regular file (a directory, a
// pipe, a device) or holds more than `max_size` bytes.
std::optional<std::string> read_folder_file(const std::filesystem::path& folder,
                                            const std::string& relative, std::uintmax_t max_size);

// The size of `relative` inside `folder`, nullopt when there is no such file; throws as
// read_folder_file does for a link out, or for something that is no regular file.
std::optional<std::uintmax_t> folder_file_size(const std::filesystem::path& folder,
                                               const std::string& relative);

// Writes `bytes` to `relative` inside `folder` through a temporary file beside it, renamed
// over it, so a failed write leaves the old file whole; makes the folders on the way. Throws
// FolderFileError when the place leads out of the folder, std::runtime_error when the write
// fails.
void write_folder_file(const std::filesystem::path& folder, const std::string& relative,
                       const std::string& bytes);

// What is wrong with `relative` inside `folder` as a folder the run will write in (missing is
// fine when its parent is one), or nullopt when it is good.
std::optional<std::string> folder_problem(const std::filesystem::path& folder,
                                          const std::string& relative);

} // namespace launcher
