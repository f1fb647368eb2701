#include "platform/win16/safe_file.h"

#include "platform/dos/dos.h"

namespace win16 {

namespace {

bool exists(const std::string& path) {
    return dos::access(path.c_str(), 0) == 0;
}

bool write_whole(const std::string& path, std::string_view bytes, bool text) {
    dos::File* f = dos::fopen(path.c_str(), text ? "wt" : "wb");
    if (!f) return false;
    const bool written =
        bytes.empty() || dos::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = dos::fclose(f) == 0;
    return written && closed;
}

} // namespace

std::string rewrite_path(std::string_view dos_path) {
    const auto slash = dos_path.find_last_of("\\:");
    const auto dot = dos_path.find('.', slash == std::string_view::npos ? 0 : slash + 1);
    if (dot == std::string_view::npos) return std::string(dos_path) + ".$";
    return std::string(dos_path.substr(0, dot)) + ".$" + std::string(dos_path.substr(dot + 1, 2));
}

void recover_file(const std::string& dos_path) {
    const std::string pending = rewrite_path(dos_path);
    if (!exists(pending)) return;
    // The old file is deleted only once the new content is complete, so a pending file
    // without the file itself is complete; beside the file it is an unfinished one.
    if (exists(dos_path))
        dos::unlink(pending.c_str());
    else
        dos::rename(pending.c_str(), dos_path.c_str());
}

bool rewrite_file(const std::string& dos_path, std::string_view bytes, bool text) {
    recover_file(dos_path);
    if (!exists(dos_path)) return write_whole(dos_path, bytes, text);
    const std::string pending = rewrite_path(dos_path);
    if (!write_whole(pending, bytes, text)) {
        dos::unlink(pending.c_str());
        return false;
    }
    if (dos::unlink(dos_path.c_str()) != 0) {
        dos::unlink(pending.c_str());
        return false;
    }
    // Should the rename fail, the new content waits beside the file for recover_file.
    return dos::rename(pending.c_str(), dos_path.c_str()) == 0;
}

} // namespace win16
