// Program Manager's group files in the Windows 3.1 binary format (.GRP): the header ("PMCC",
// checksum, size, window placement, name, item slot table), one item record per program with
// its caption, command line, icon path and icon planes, then the tag data of 3.1 (working
// directory, shortcut key, run minimized). All words little-endian. The checksum makes the
// 16-bit sum of the group's words 0: the first cbGroup bytes, all of a 3.0 group file, which
// 3.1 follows with its tags.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace win16 {

// An item's icon as the group file holds it: the icon header (hot spot, size, bytes per row,
// planes, bits per pixel), the AND plane and the XOR plane, kept byte for byte.
struct GroupIcon {
    std::vector<unsigned char> header, and_plane, xor_plane;
    bool operator==(const GroupIcon&) const = default;
};

// The icon a program gets when it is added: a program window, 32 x 32, 16 colours.
GroupIcon program_icon();

struct GroupItem {
    std::string name;
    std::string command;
    std::string icon_path;
    std::uint16_t icon_index = 0;
    int x = 0, y = 0;
    std::string directory; // working directory tag, '' when none
    std::uint16_t hotkey = 0;
    bool minimized = false;
    GroupIcon icon = program_icon();
    bool operator==(const GroupItem&) const = default;
};

struct Group {
    std::string name;
    std::uint16_t show = 1; // SW_SHOWNORMAL
    int left = 0, top = 0, right = 0, bottom = 0;
    int min_x = 0, min_y = 0;
    std::vector<GroupItem> items;
    bool operator==(const Group&) const = default;
};

// Offsets of the format.
namespace grp {
inline constexpr std::size_t checksum = 4, size = 6, name = 22, count = 32, slots = 34;
inline constexpr std::size_t item_name = 18, item_command = 20, item_icon_path = 22;
inline constexpr std::size_t item_record = 24;
inline constexpr std::uint16_t tag_first = 0x8000, tag_directory = 0x8101, tag_hotkey = 0x8102,
                               tag_minimized = 0x8103, tag_last = 0xFFFF;
} // namespace grp

// Every offset is a word, so a group file holds at most 64 KB; a group that would not fit
// gives bytes whose offsets are wrong, and group_fits says so beforehand.
std::vector<unsigned char> write_group(const Group& group);
bool group_fits(const Group& group);
// nullopt when the bytes are not a group file, its checksum is wrong, or a field points
// outside them.
std::optional<Group> read_group(std::span<const unsigned char> bytes);
// The 16-bit sum of the first `size` bytes as little-endian words (an odd last byte counts as
// a low byte); a sound file sums to 0.
std::uint16_t group_sum(std::span<const unsigned char> bytes);

} // namespace win16
