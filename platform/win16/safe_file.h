// Rewriting a Windows file (a profile, a group file) so that a failure or a power cut never
// loses it: the new content goes to a file beside it ("PROGMAN.$IN" for PROGMAN.INI), and only
// once that is complete and closed is the old file deleted and the new one renamed into its
// place. So the file is either as it was, or complete with its new content, or (between the
// delete and the rename) absent with its new content complete beside it, which recover_file
// puts in place. A file that does not exist yet is written directly: there is nothing to lose.
#pragma once
#include <string>
#include <string_view>

namespace win16 {

// The file beside `dos_path` that holds its new content during a rewrite.
std::string rewrite_path(std::string_view dos_path);
// Finishes or undoes what an interrupted rewrite left; call before reading the file.
void recover_file(const std::string& dos_path);
// Writes `bytes` as the file's content (text mode: "\n" becomes CR LF). False when it failed;
// the file is then as it was.
bool rewrite_file(const std::string& dos_path, std::string_view bytes, bool text);

} // namespace win16
