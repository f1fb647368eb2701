// [driver]: what the resident graphics driver finds on the board set when CONFIG.SYS loads it
// (docs/driver.md): the board's feature bits and version, the size of the variable block, the
// display mode, another client already attached, and each board element's windows with the
// bytes they power up with. Elements not listed keep the standard layout inside the graphics
// card's window. Whether the driver is loaded at all is CONFIG.SYS's business.
#include "platform/devices/graphics_card.h"
#include "platform/vizzdrv/board.h"
#include "tools/kineta-pc/machine_file.h"

#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace launcher {

namespace {

// The end of the 640 KB of conventional memory, and the lowest address a window may have.
constexpr std::int64_t conventional_end = 0xA0000;
constexpr std::int64_t first_megabyte = 0x100000;

// Pads to five digits, the width of a real-mode address. A register window may go up to
// 0xFFFFFFFF, which prints as eight digits and still fits the buffer.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%05X", value);
    return text;
}

// [offset, byte] pairs inside a window of `size` bytes.
std::map<std::uint16_t, std::uint8_t> window_bytes(Table& element, std::string_view key,
                                                   std::uint32_t size) {
    // Keyed by offset, so when an offset is listed twice the later pair wins: [[12, 1], [12, 5]]
    // leaves 5 at offset 12.
    std::map<std::uint16_t, std::uint8_t> bytes;
    const toml::node* value = element.node(key);
    if (!value) return bytes;
    const auto* array = value->as_array();
    if (!array) element.fail(key, "must be an array of [offset, byte] pairs");
    for (const toml::node& pair : *array) {
        // One range serves both numbers of the pair, wide enough for the offset. The byte
        // therefore needs its own, tighter check below.
        const auto numbers = element.integers_of(pair, key, 0, 0xFFFF);
        if (numbers.size() != 2)
            element.fail_at(pair, std::string(key) + ": each entry is [offset, byte]");
        // Offsets count from 0, so the size itself is already outside: in a 24-byte window 23 is
        // the last one accepted and [24, 1] is refused.
        if (numbers[0] >= static_cast<std::int64_t>(size))
            element.fail_at(pair, std::string(key) + ": offset " + std::to_string(numbers[0]) +
                                      " is outside the " + std::to_string(size) + "-byte window");
        if (numbers[1] > 0xFF) element.fail_at(pair, std::string(key) + ": a byte is 0 to 255");
        bytes[static_cast<std::uint16_t>(numbers[0])] = static_cast<std::uint8_t>(numbers[1]);
    }
    return bytes;
}

// A window address: 0 (absent), or outside conventional memory.
std::uint32_t window_address(Table& element, std::string_view key, std::uint32_t fallback,
                             std::int64_t max) {
    const std::int64_t value = element.integer(key, fallback, 0, max);
    // 0 has to pass before the range check, because it is how the file removes a window. 0x9000 is
    // refused, 0xA0000 is the first real address accepted.
    if (value != 0 && value < conventional_end)
        element.fail(key, "must be 0 (absent) or at 0xA0000 and above, not " +
                              hex(static_cast<std::uint32_t>(value)) + " in conventional memory");
    return static_cast<std::uint32_t>(value);
}

// What one [[driver.element]] says, kept until the machine is built. An empty optional means the
// key was not given and the standard layout stays. That differs from a given 0, which makes the
// window absent, and from a given empty list of bytes.
struct ElementEntry {
    unsigned number;
    std::optional<std::uint32_t> register_window, memory_window;
    std::optional<std::map<std::uint16_t, std::uint8_t>> register_bytes, memory_bytes;
    // The position of the element's number in the file. Only the position is used: an overlap
    // shows up when the machine is built, and the error thrown then brings its own message.
    MachineFileError taken;
};

} // namespace

// Works in two steps. Reading checks each value alone, while its place in the file is known. The
// returned builder then merges the values with the standard layout and checks the windows against
// the devices already in the machine.
Builder read_driver_table(Table& table) {
    // Default-constructed so that each field serves as the fallback for its own key. Its elements
    // are not used: the builder takes those from the standard layout.
    vizzdrv::BoardDescription settings;
    settings.board_type =
        static_cast<std::uint16_t>(table.integer("board_type", settings.board_type, 0, 0xFFFF));
    settings.board_version =
        static_cast<std::uint8_t>(table.integer("board_version", settings.board_version, 0, 0xFF));
    settings.variable_block = static_cast<std::uint16_t>(
        table.integer("variable_block", settings.variable_block, 0, vizzdrv::max_variable_block));
    settings.card_index =
        static_cast<std::uint8_t>(table.integer("card_index", settings.card_index, 0, 1));
    settings.attached = table.boolean("attached", settings.attached);
    // 0 to 63 spans the 64 word addresses, and -1 is the one value accepted outside them.
    settings.eeprom_read_fails =
        static_cast<int>(table.integer("eeprom_read_fails", settings.eeprom_read_fails, -1, 63));
    settings.eeprom_write_fails =
        static_cast<int>(table.integer("eeprom_write_fails", settings.eeprom_write_fails, -1, 63));
    if (auto display = table.table("display")) {
        settings.display_al =
            static_cast<std::uint8_t>(display->integer("al", settings.display_al, 0, 0xFF));
        settings.display_width = static_cast<std::uint16_t>(
            display->integer("width", settings.display_width, 0, 0xFFFF));
        settings.display_height = static_cast<std::uint16_t>(
            display->integer("height", settings.display_height, 0, 0xFFFF));
    }

    std::vector<ElementEntry> entries;
    for (Table& element : table.tables("element")) {
        // Fetched as a node because the errors below, and a later overlap, have to point at the
        // number itself.
        const toml::node* at = element.node("number");
        if (!at) element.fail_here("[[driver.element]] needs its number");
        // The range check lets the gap through: 13 passes here and is refused by is_element, whose
        // message names both valid ranges.
        const auto number = static_cast<unsigned>(element.integer_of(*at, "number", 0, 18));
        if (!vizzdrv::is_element(number))
            element.fail_at(*at, "number: the board's elements are 0 to 11 and 16 to 18");
        for (const ElementEntry& e : entries)
            if (e.number == number) element.fail_at(*at, "number: element listed twice");
        ElementEntry entry{number, {}, {}, {}, {}, element.error_at(*at, "")};
        // has() is asked first so that a missing key leaves the optional empty. Calling
        // window_address regardless would return 0 and turn "not given" into "absent".
        if (element.has("register"))
            entry.register_window = window_address(element, "register", 0, 0xFFFFFFFF);
        // A memory window must start below 1 MB, while a register window may start anywhere in 32
        // bits.
        if (element.has("memory"))
            entry.memory_window = window_address(element, "memory", 0, first_megabyte - 1);
        // The limit on offsets depends on the element, so the number has to be known and valid by
        // this point.
        if (element.has("register_bytes"))
            entry.register_bytes =
                window_bytes(element, "register_bytes", vizzdrv::register_window_size(number));
        if (element.has("memory_bytes"))
            entry.memory_bytes =
                window_bytes(element, "memory_bytes", vizzdrv::memory_window_size(number));
        entries.push_back(std::move(entry));
    }

    // Captures copies, since the builder runs after this function's locals are gone.
    return [settings, entries](MachineContext& context) {
        pc::Machine& m = context.machine();
        // Sees only a card that is already in the machine, so the [graphics] builder has to run
        // before this one. With no card the standard layout is computed from base 0.
        const pc::GraphicsCard* card = m.find<pc::GraphicsCard>();
        vizzdrv::BoardDescription d =
            vizzdrv::BoardDescription::standard(card ? std::uint32_t{card->segment()} << 4 : 0);
        // Copied field by field: assigning `settings` as a whole would overwrite the element
        // windows just laid out for the card.
        d.board_type = settings.board_type;
        d.board_version = settings.board_version;
        d.variable_block = settings.variable_block;
        d.card_index = settings.card_index;
        d.attached = settings.attached;
        d.eeprom_read_fails = settings.eeprom_read_fails;
        d.eeprom_write_fails = settings.eeprom_write_fails;
        d.display_al = settings.display_al;
        d.display_width = settings.display_width;
        d.display_height = settings.display_height;
        // Each of the four parts is replaced independently. An element given only register = 0
        // loses that window but keeps its standard memory window. A given byte list replaces the
        // element's whole list and is not merged with it.
        for (const ElementEntry& e : entries) {
            vizzdrv::Element& element = d.elements[e.number];
            if (e.register_window) element.register_window = *e.register_window;
            if (e.memory_window) element.memory_window = *e.memory_window;
            if (e.register_bytes) element.register_bytes = *e.register_bytes;
            if (e.memory_bytes) element.memory_bytes = *e.memory_bytes;
        }
        // The windows lie inside the graphics card's own window; nothing else may answer there.
        for (unsigned n = 0; n < vizzdrv::element_count; ++n) {
            // A description holding a single element makes window_ranges return that element's
            // ranges alone, so the message can name the element.
            vizzdrv::BoardDescription one;
            one.elements[n] = d.elements[n];
            for (const auto& range : vizzdrv::Board::window_ranges(one)) {
                for (std::uint32_t a = range.begin; a < range.end; a += pc::paragraph) {
                    pc::MemoryDevice* other = m.bus().memory_device(a);
                    // Unclaimed addresses and the graphics card's own window are both fine. Any
                    // other device there would compete with the board for the same addresses.
                    if (!other || dynamic_cast<pc::GraphicsCard*>(other)) continue;
                    const std::string message = "[driver] element " + std::to_string(n) +
                                                ": its window at " + hex(a) + " overlaps " +
                                                std::string(other->trace_name());
                    // A listed element is reported at its number in the file. An element that is
                    // only in the standard layout has no place there, so its overlap falls through
                    // to the plain runtime_error below.
                    for (const ElementEntry& e : entries)
                        if (e.number == n)
                            throw MachineFileError(e.taken.file(), e.taken.line(), e.taken.column(),
                                                   message);
                    throw std::runtime_error(message);
                }
            }
        }
        // Added only after all ranges are checked. Adding it earlier would let the search above
        // meet the board's own windows, and a refusal would leave the board in the machine.
        m.add<vizzdrv::Board>(m, std::move(d));
    };
}

} // namespace launcher
