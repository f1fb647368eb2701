// Rewriting a Windows file (a profile, a group file, a file written through KERNEL) so that a
// failure or a power cut never leaves it lost or cut, whether it is changed or made new:
//   1. the new content goes to a file beside it ("PROGMAN.$IN" for PROGMAN.INI);
//   2. once that is complete and closed, it is renamed to its second name ("PROGMAN.~IN"),
//      which says: complete;
//   3. the old file, if any, is deleted and the complete one renamed into its place.
// So the file is as it was, or complete with its new content, or (between 3's delete and its
// rename) absent with its complete content beside it. Opening a file never changes the disk:
// only the file's next writer finishes (the complete one) or removes (the incomplete one) what
// an interrupted rewrite of that same file left, and touches no other name.
#pragma once
#include <string>
#include <string_view>

namespace win16 {

// The file beside `dos_path` that holds its new content while it is written.
std::string rewrite_path(std::string_view dos_path);
// The name that content takes once it is complete.
std::string complete_path(std::string_view dos_path);
// What a reader opens for the file: the file itself, or its complete new content while that
// waits beside a deleted file. Changes nothing.
std::string readable_path(const std::string& dos_path);
// Finishes or undoes what an interrupted rewrite of this file left. Its writers call it before
// they read the file to change it.
void recover_file(const std::string& dos_path);
// Writes `bytes` as the file's content (text mode: "\n" becomes CR LF). False when it failed;
// the file is then as it was, or complete with the new content beside it for its next writer.
bool rewrite_file(const std::string& dos_path, std::string_view bytes, bool text);

} // namespace win16
