/*
 * Replaces a file's content by way of two sibling names, with plain DOS calls. The only state kept
 * between calls is on the disk: which of the three names exist tells recover_file how far an
 * earlier rewrite came. rewrite_file runs that recovery first, then takes the new content through
 * both names in turn.
 */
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
    // Empty content counts as written once the file is open, so a file can be rewritten to zero
    // bytes.
    const bool written =
        bytes.empty() || dos::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closes after a short write too; the result counts because buffered bytes may fail only here.
    const bool closed = dos::fclose(f) == 0;
    return written && closed;
}

// NAME.EXT -> NAME.<mark>EX: the mark and the first two letters of the extension.
std::string beside(std::string_view dos_path, char mark) {
    // The dot is sought after the last separator, so the one in C:\DIR.X\FILE is no extension.
    const auto slash = dos_path.find_last_of("\\:");
    const auto dot = dos_path.find('.', slash == std::string_view::npos ? 0 : slash + 1);
    if (dot == std::string_view::npos) return std::string(dos_path) + "." + mark;
    return std::string(dos_path.substr(0, dot)) + "." + mark +
           std::string(dos_path.substr(dot + 1, 2));
}

} // namespace

std::string rewrite_path(std::string_view dos_path) {
    return beside(dos_path, '$');
}

std::string complete_path(std::string_view dos_path) {
    return beside(dos_path, '~');
}

std::string readable_path(const std::string& dos_path) {
    if (exists(dos_path)) return dos_path;
    const std::string complete = complete_path(dos_path);
    return exists(complete) ? complete : dos_path;
}

void recover_file(const std::string& dos_path) {
    const std::string complete = complete_path(dos_path);
    if (exists(complete)) {
        // DOS does not rename onto an existing name, so the old file must go first.
        if (!exists(dos_path) || dos::unlink(dos_path.c_str()) == 0)
            dos::rename(complete.c_str(), dos_path.c_str());
    }
    // Content that never became complete is no content of the file.
    const std::string pending = rewrite_path(dos_path);
    if (exists(pending)) dos::unlink(pending.c_str());
}

bool rewrite_file(const std::string& dos_path, std::string_view bytes, bool text) {
    recover_file(dos_path);
    const std::string pending = rewrite_path(dos_path);
    const std::string complete = complete_path(dos_path);
    if (!write_whole(pending, bytes, text) || dos::rename(pending.c_str(), complete.c_str()) != 0) {
        dos::unlink(pending.c_str());
        return false;
    }
    // When the old file cannot be deleted, the complete copy goes, or a later recover_file would
    // install content reported as failed.
    if (exists(dos_path) && dos::unlink(dos_path.c_str()) != 0) {
        dos::unlink(complete.c_str());
        return false;
    }
    // Should the rename fail, the complete content waits beside the file for its next writer.
    return dos::rename(complete.c_str(), dos_path.c_str()) == 0;
}

} // namespace win16
