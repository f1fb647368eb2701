// The unified diff of a text file of the virtual disks, before and after a run, for the report:
// what a reader (or `patch`) needs to see how setup or Windows edited CONFIG.SYS or SYSTEM.INI.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// Files bigger than this get no diff: the disk snapshot does not keep them whole.
inline constexpr std::size_t max_diff_bytes = std::size_t{1} << 20;

// A DOS text file: no control characters but tab, line feed, form feed, carriage return and
// the end-of-file mark (1Ah); every other byte is a code page 437 character.
bool is_text(std::string_view bytes);

// The diff with three lines of context from `before` to `after`, headed "--- PATH" and
// "+++ PATH" ("/dev/null" for the side of a created or deleted file, which has no content),
// in code page 437 shown as UTF-8, with the files' own line ends. nullopt when a side with
// content is not text or is bigger than max_diff_bytes, or when nothing differs.
std::optional<std::string> unified_diff(std::string_view path,
                                        const std::optional<std::string>& before,
                                        const std::optional<std::string>& after);

} // namespace launcher
