/*
 * Converts a Group to group file bytes and back, and draws the default icon. Writing goes front to
 * back through Writer: fields whose values are not known yet are put down as zero and patched once
 * the data they point to has been placed, with the checksum last because it covers everything
 * patched before it. Reading checks the signature, size and checksum first, then follows the
 * stored offsets through Reader, which notes a bad offset in a flag instead of stopping. The tags
 * come last in both directions, since they refer to items by slot number.
 */
#include "platform/progman/group_file.h"

#include <algorithm>
#include <cstring>

namespace win16 {

namespace {

// Grows the file at its end, while put_word goes back to fill in a field written earlier. The
// offset a field needs is at(), taken just before the data it points to is appended.
class Writer {
  public:
    std::size_t at() const { return bytes_.size(); }
    void word(std::uint16_t v) {
        bytes_.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes_.push_back(static_cast<unsigned char>(v >> 8));
    }
    void byte(std::uint8_t v) { bytes_.push_back(v); }
    void text(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        bytes_.push_back(0);
    }
    void raw(const unsigned char* data, std::size_t n) {
        bytes_.insert(bytes_.end(), data, data + n);
    }
    // Overwrites two bytes that must already be there: the offset is not checked and the vector
    // does not grow.
    void put_word(std::size_t offset, std::uint16_t v) {
        bytes_[offset] = static_cast<unsigned char>(v & 0xFF);
        bytes_[offset + 1] = static_cast<unsigned char>(v >> 8);
    }
    std::vector<unsigned char>& bytes() { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

// Keeps the low 16 bits, so a negative coordinate survives: -1 is stored as 0xFFFF, and read_group
// turns it back into -1 through int16_t. Values outside the 16-bit signed range wrap.
constexpr std::uint16_t word_of(int v) {
    return static_cast<std::uint16_t>(v);
}

constexpr std::size_t icon_size = 32;

void put(std::vector<unsigned char>& to, std::uint16_t v) {
    to.push_back(static_cast<unsigned char>(v & 0xFF));
    to.push_back(static_cast<unsigned char>(v >> 8));
}

// Bounds-checked access by offset. A failed read clears ok and gives an empty or zero value; ok is
// not set again, so a caller can make a run of reads and test it once at the end.
struct Reader {
    std::span<const unsigned char> bytes;
    bool ok = true;
    std::vector<unsigned char> block(std::size_t offset, std::size_t size) {
        // Comparing size with what remains after offset avoids adding two numbers taken from the
        // file before they are checked. An empty block exactly at the end is accepted.
        if (offset > bytes.size() || size > bytes.size() - offset) {
            ok = false;
            return {};
        }
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }
    std::uint16_t word(std::size_t offset) {
        if (offset + 2 > bytes.size()) {
            ok = false;
            return 0;
        }
        return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    }
    std::string text(std::size_t offset) {
        if (offset >= bytes.size()) {
            ok = false;
            return {};
        }
        const auto* start = bytes.data() + offset;
        // The terminating zero has to lie inside the bytes; text that runs to the end without one
        // counts as a failure, not as a shorter string.
        const auto* end = std::find(start, bytes.data() + bytes.size(), 0);
        if (end == bytes.data() + bytes.size()) {
            ok = false;
            return {};
        }
        return std::string(reinterpret_cast<const char*>(start),
                           static_cast<std::size_t>(end - start));
    }
};

} // namespace

GroupIcon program_icon() {
    // Its header is the 3.1 cursor-shape header; the planes are the AND mask (1 bit) and the
    // colour plane (4 bits).
    GroupIcon icon;
    put(icon.header, 0); // hot spot
    put(icon.header, 0);
    put(icon.header, icon_size); // width, height
    put(icon.header, icon_size);
    put(icon.header, icon_size / 8); // bytes per AND row
    icon.header.push_back(1);        // planes
    icon.header.push_back(4);        // bits per pixel
    // A set AND bit with colour 0 leaves the screen as it was, so this makes a transparent border
    // two pixels wide. In the rows between, 0xC0 covers columns 0 and 1 and 0x03 covers columns 30
    // and 31. The plane is 32 rows of 4 bytes, 128 in all.
    for (std::size_t row = 0; row < icon_size; ++row)
        for (std::size_t b = 0; b < icon_size / 8; ++b)
            icon.and_plane.push_back(row < 2 || row > 29 ? 0xFF
                                     : b == 0            ? 0xC0
                                     : b == 3            ? 0x03
                                                         : 0x00);
    // Two pixels share a byte, the left one in the high four bits, so a row takes 16 bytes and the
    // plane 512. The border must be 0 here to match the AND mask.
    for (std::size_t row = 0; row < icon_size; ++row)
        for (std::size_t col = 0; col < icon_size; col += 2) {
            auto colour = [&](std::size_t c) -> std::uint8_t {
                if (row < 2 || row > 29 || c < 2 || c > 29) return 0x0;
                if (row < 7) return 0x1; // blue title bar
                if (row == 7 || c == 2 || c == 29 || row == 29) return 0x0;
                return 0xF; // white client area
            };
            icon.xor_plane.push_back(
                static_cast<unsigned char>(colour(col) << 4 | colour(col + 1)));
        }
    return icon;
}

// Addition wraps at 16 bits. The bytes 01 02 03 give 0x0201 + 0x0003 = 0x0204.
std::uint16_t group_sum(std::span<const unsigned char> bytes) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::uint16_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        sum = static_cast<std::uint16_t>(sum + (bytes[i] | high << 8));
    }
    return sum;
}

std::vector<unsigned char> write_group(const Group& g) {
    Writer w;
    for (char c : std::string("PMCC"))
        w.byte(static_cast<std::uint8_t>(c));
    w.word(0); // checksum, set last
    w.word(0); // size of the group without the tags, set below
    w.word(g.show);
    w.word(word_of(g.left));
    w.word(word_of(g.top));
    w.word(word_of(g.right));
    w.word(word_of(g.bottom));
    w.word(word_of(g.min_x));
    w.word(word_of(g.min_y));
    w.word(0);  // name offset
    w.word(96); // logical pixels per inch, x and y
    w.word(96);
    w.byte(4); // bits per pixel of the icons
    w.byte(1); // planes
    w.word(0); // reserved
    w.word(static_cast<std::uint16_t>(g.items.size()));
    // This is offset 34, the value of grp::slots that read_group relies on; adding or dropping a
    // header field above would break that match.
    const std::size_t slots = w.at();
    for (std::size_t i = 0; i < g.items.size(); ++i)
        w.word(0);
    // With one item the slot table takes bytes 34 and 35, so the name starts at 36. "Tools" with
    // its zero fills 6 bytes, which puts the first item record at 42 and that item's caption at 42
    // + 24 = 66.
    w.put_word(grp::name, static_cast<std::uint16_t>(w.at()));
    w.text(g.name);
    for (std::size_t i = 0; i < g.items.size(); ++i) {
        const GroupItem& item = g.items[i];
        const std::size_t record = w.at();
        w.put_word(slots + 2 * i, static_cast<std::uint16_t>(record));
        // The whole record is reserved before any of its strings, because the fields are patched
        // by position while the strings and planes are appended behind it.
        for (std::size_t k = 0; k < grp::item_record; ++k)
            w.byte(0);
        w.put_word(record + 0, word_of(item.x));
        w.put_word(record + 2, word_of(item.y));
        w.put_word(record + 4, item.icon_index);
        w.put_word(record + 6, static_cast<std::uint16_t>(item.icon.header.size()));
        w.put_word(record + 8, static_cast<std::uint16_t>(item.icon.and_plane.size()));
        w.put_word(record + 10, static_cast<std::uint16_t>(item.icon.xor_plane.size()));
        w.put_word(record + grp::item_name, static_cast<std::uint16_t>(w.at()));
        w.text(item.name);
        w.put_word(record + grp::item_command, static_cast<std::uint16_t>(w.at()));
        w.text(item.command);
        w.put_word(record + grp::item_icon_path, static_cast<std::uint16_t>(w.at()));
        w.text(item.icon_path);
        // Pairs each record field holding an offset with the plane it points to; the three sizes
        // have already gone into fields 6, 8 and 10.
        const std::pair<std::size_t, const std::vector<unsigned char>*> planes[] = {
            {12, &item.icon.header}, {14, &item.icon.and_plane}, {16, &item.icon.xor_plane}};
        for (const auto& [field, plane] : planes) {
            w.put_word(record + field, static_cast<std::uint16_t>(w.at()));
            w.raw(plane->data(), plane->size());
        }
    }
    // Taken before the tags are appended, since both the size field and the checksum leave them
    // out.
    const std::size_t group_size = w.at();
    w.put_word(grp::size, static_cast<std::uint16_t>(group_size));
    // Tags: the first one names the format, then each item's extras, then the end.
    w.word(grp::tag_first);
    w.word(0xFFFF);
    // A tag's length counts its own 6 bytes of id, item and length: here 6 + 4 letters. The
    // directory tag adds its text and the closing zero, the hotkey tag one word, and the minimized
    // tag nothing, as its presence is the whole message.
    w.word(10);
    for (char c : std::string("PMCC"))
        w.byte(static_cast<std::uint8_t>(c));
    for (std::size_t i = 0; i < g.items.size(); ++i) {
        const GroupItem& item = g.items[i];
        if (!item.directory.empty()) {
            w.word(grp::tag_directory);
            w.word(static_cast<std::uint16_t>(i));
            w.word(static_cast<std::uint16_t>(6 + item.directory.size() + 1));
            w.text(item.directory);
        }
        if (item.hotkey) {
            w.word(grp::tag_hotkey);
            w.word(static_cast<std::uint16_t>(i));
            w.word(8);
            w.word(item.hotkey);
        }
        if (item.minimized) {
            w.word(grp::tag_minimized);
            w.word(static_cast<std::uint16_t>(i));
            w.word(6);
        }
    }
    w.word(grp::tag_last);
    w.word(0xFFFF);
    w.word(0);
    auto& bytes = w.bytes();
    // The checksum field is still zero here, so storing the negated sum brings the total to 0. A
    // sum of 0x1234 stores 0xEDCC; a sum of 0 stores 0 after the cast.
    const std::uint16_t sum = group_sum(std::span(bytes).first(group_size));
    w.put_word(grp::checksum, static_cast<std::uint16_t>(0x10000 - sum));
    return bytes;
}

bool group_fits(const Group& group) {
    // Builds the complete file to measure it, tags included, so the cost grows with the group.
    return write_group(group).size() <= 0xFFFF;
}

std::optional<Group> read_group(std::span<const unsigned char> bytes) {
    // The length test comes first, so that memcmp and the fixed header fields have bytes to read.
    if (bytes.size() < grp::slots || std::memcmp(bytes.data(), "PMCC", 4) != 0) return std::nullopt;
    Reader r{bytes};
    const std::size_t size = r.word(grp::size);
    if (size > bytes.size() || size < grp::slots) return std::nullopt;
    // Program Manager takes a group whose checksum is wrong for a damaged one.
    if (group_sum(bytes.first(size)) != 0) return std::nullopt;
    Group g;
    g.show = r.word(8);
    g.left = static_cast<std::int16_t>(r.word(10));
    g.top = static_cast<std::int16_t>(r.word(12));
    g.right = static_cast<std::int16_t>(r.word(14));
    g.bottom = static_cast<std::int16_t>(r.word(16));
    g.min_x = static_cast<std::int16_t>(r.word(18));
    g.min_y = static_cast<std::int16_t>(r.word(20));
    g.name = r.text(r.word(grp::name));
    const std::size_t count = r.word(grp::count);
    std::vector<std::size_t> records;
    // The count comes from the file; stopping at the first failed read keeps a large false count
    // from filling the list.
    for (std::size_t i = 0; i < count && r.ok; ++i)
        records.push_back(r.word(grp::slots + 2 * i));
    // Tags name slots, but empty slots give no item, so the two numberings can drift apart. Slots
    // holding 42, 0 and 90 give the indexes 0, -1 and 1, and a tag for slot 2 then reaches the
    // second item.
    std::vector<int> index_of_slot(records.size(), -1);
    for (std::size_t i = 0; i < records.size() && r.ok; ++i) {
        if (records[i] == 0) continue;
        GroupItem item;
        const std::size_t rec = records[i];
        item.x = static_cast<std::int16_t>(r.word(rec));
        item.y = static_cast<std::int16_t>(r.word(rec + 2));
        item.icon_index = r.word(rec + 4);
        item.name = r.text(r.word(rec + grp::item_name));
        item.command = r.text(r.word(rec + grp::item_command));
        item.icon_path = r.text(r.word(rec + grp::item_icon_path));
        item.icon.header = r.block(r.word(rec + 12), r.word(rec + 6));
        item.icon.and_plane = r.block(r.word(rec + 14), r.word(rec + 8));
        item.icon.xor_plane = r.block(r.word(rec + 16), r.word(rec + 10));
        index_of_slot[i] = static_cast<int>(g.items.size());
        g.items.push_back(std::move(item));
    }
    if (!r.ok) return std::nullopt;
    // Tags, when the file has them.
    std::size_t at = size;
    // Steps from tag to tag by length. A length below 6 ends the walk, as otherwise a zero length
    // would never advance. The opening tag's item 0xFFFF matches no slot, so it is passed over.
    while (at + 6 <= bytes.size()) {
        const std::uint16_t id = r.word(at), item = r.word(at + 2), cb = r.word(at + 4);
        if (id == grp::tag_last || cb < 6 || at + cb > bytes.size()) break;
        if (item < index_of_slot.size() && index_of_slot[item] >= 0) {
            GroupItem& target = g.items[static_cast<std::size_t>(index_of_slot[item])];
            if (id == grp::tag_directory) {
                // A separate Reader ending at this tag keeps the text from running on into the
                // next one. Its ok flag is its own, so a directory without a closing zero comes
                // out empty and the group is still accepted.
                Reader tag{bytes.first(at + cb)};
                target.directory = tag.text(at + 6);
            } else if (id == grp::tag_hotkey && cb >= 8) {
                target.hotkey = r.word(at + 6);
            } else if (id == grp::tag_minimized) {
                target.minimized = true;
            }
        }
        at += cb;
    }
    return g;
}

} // namespace win16
