// [memory], [switcher], [graphics], [audio]: what answers in upper memory and in the EISA
// slots. Every block in upper memory is a 16 KB step from C000 to EC00; a block that two
// devices claim is refused when the second device is built, at the place of its segment.
// The switcher card's EEPROM lives in nvram/switcher-eeprom.bin (64 words, little-endian);
// the machine file gives its first contents when that file does not exist yet.
#include "platform/devices/eisa.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/option_rom.h"
#include "platform/devices/switcher_card.h"
#include "tools/kineta-pc/folder_files.h"
#include "tools/kineta-pc/machine_file.h"

#include <array>
#include <fstream>
#include <iterator>
#include <system_error>

namespace launcher {

namespace {

// The last block, at EC00, covers EC000 to EFFFF and so ends just below upper_end.
constexpr std::int64_t lowest_segment = 0xC000, highest_segment = 0xEC00;
constexpr std::int64_t block_step = 0x400;   // 16 KB in paragraphs
constexpr std::uint32_t upper_end = 0xF0000; // the system BIOS begins here
// Taken from the device, so the image fits its cells; the error messages below spell out 64 words
// and 128 bytes and would have to follow a change.
constexpr std::size_t eeprom_words = pc::EepromCells::size;
constexpr const char* eeprom_file = "switcher-eeprom.bin";

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// A segment value, at its node: inside C000-EC00 and on a 16 KB step.
std::uint16_t segment_of(const Table& table, const toml::node& value, std::string_view what) {
    const auto segment = table.integer_of(value, what, lowest_segment, highest_segment);
    // 0xC800 is a multiple of 0x400 and passes; 0xC900 leaves 0x100 and is refused. The range was
    // given to integer_of above, so the cast to 16 bits loses nothing.
    if (segment % block_step != 0)
        table.fail_at(value, "[" + table.name() + "] " + std::string(what) +
                                 ": must be on a 16 KB step (0xC000, 0xC400, ... 0xEC00), not " +
                                 hex(static_cast<std::uint32_t>(segment)));
    return static_cast<std::uint16_t>(segment);
}

// What a builder needs to refuse a block another device took: the range and the place.
struct Placement {
    // Linear addresses, not segments; the range stops before begin + size.
    std::uint32_t begin = 0, size = 0;
    MachineFileError taken;
};

// The error is prepared while the table is being read, because the clash shows only later, when
// the builder runs and has no table or node to take a place from. For segment 0xC800 and 16 KB the
// range reads "C8000-CBFFF".
Placement placement(const Table& table, const toml::node& at, std::uint16_t segment,
                    std::uint32_t size, std::string_view what) {
    // A segment counts paragraphs of 16 bytes, so four bits up gives the linear address; the
    // result needs more than 16 bits.
    const std::uint32_t begin = std::uint32_t{segment} << 4;
    char range[32];
    std::snprintf(range, sizeof range, "%05X-%05X", begin, begin + size - 1);
    return {begin, size,
            table.error_at(at, "[" + table.name() + "] " + std::string(what) + ": " + range +
                                   " is already claimed by another device")};
}

// Looks at the range one paragraph at a time and throws at the first address that has a device,
// adding that device's name to the prepared message. The builders call it before they add their
// own device, so what it finds was put there earlier.
void require_free(pc::Machine& machine, const Placement& p) {
    for (std::uint32_t a = p.begin; a < p.begin + p.size; a += pc::paragraph)
        if (pc::MemoryDevice* other = machine.bus().memory_device(a))
            throw MachineFileError(p.taken.file(), p.taken.line(), p.taken.column(),
                                   p.taken.message() + " (" + std::string(other->trace_name()) +
                                       ")");
}

// ---- [memory] ------------------------------------------------------------------------------

struct RomEntry {
    std::uint16_t segment;
    // The ROM's length in units of pc::OptionRom::unit, not in bytes.
    std::uint8_t units;
    Placement where;
};
struct RamEntry {
    std::uint16_t segment;
    // The value handed to UpperRam: 0x00 for blocks under `ram`, 0xFF for those under `ram_ff`.
    std::uint8_t fill;
    Placement where;
};

// Reads one array of segments. A missing key means no blocks, but any other kind of value is
// refused.
std::vector<RamEntry> ram_blocks(Table& table, std::string_view key, std::uint8_t fill) {
    std::vector<RamEntry> blocks;
    const toml::node* value = table.node(key);
    if (!value) return blocks;
    const auto* array = value->as_array();
    if (!array) table.fail(key, "must be an array of segments");
    for (std::size_t i = 0; i < array->size(); ++i) {
        const toml::node& at = *array->get(i);
        // Names the element in messages, as in "ram[1]", counting from 0.
        const std::string what = std::string(key) + "[" + std::to_string(i) + "]";
        const std::uint16_t segment = segment_of(table, at, what);
        blocks.push_back(
            {segment, fill, placement(table, at, segment, pc::UpperRam::block_size, what)});
    }
    return blocks;
}

} // namespace

// Works in two steps, like the other tables here: the values are read and checked now, and the
// returned builder adds the devices later. The builder keeps copies, so it does not need the table
// any more.
Builder read_memory_table(Table& table) {
    std::vector<RomEntry> roms;
    for (Table& rom : table.tables("roms")) {
        const toml::node* at = rom.node("segment");
        if (!at) rom.fail("segment", "missing: the ROM's segment");
        const std::uint16_t segment = segment_of(rom, *at, "segment");
        // 0 can stand for a missing key because the accepted range starts at 1.
        const auto units = static_cast<std::uint8_t>(rom.integer("size", 1, 255).value_or(0));
        if (!units) rom.fail("size", "missing: the ROM's header byte 2 (512-byte units)");
        const std::uint32_t bytes = std::uint32_t{units} * pc::OptionRom::unit;
        // A ROM may end exactly at 0xF0000: at segment 0xEC00, 32 units of 512 bytes are 0x4000
        // bytes and just fit, while 33 are refused.
        if ((std::uint32_t{segment} << 4) + bytes > upper_end)
            rom.fail("size", "the ROM would reach past 0xF0000, where the system BIOS lies");
        roms.push_back({segment, units, placement(rom, *at, segment, bytes, "segment")});
    }
    std::vector<RamEntry> ram = ram_blocks(table, "ram", 0x00);
    std::vector<RamEntry> ram_ff = ram_blocks(table, "ram_ff", 0xFF);
    // One list from here on; each entry carries its own fill and place.
    ram.insert(ram.end(), ram_ff.begin(), ram_ff.end());
    // Each entry is checked just before it is added, so two entries of this same table that
    // overlap are refused too. As ROMs go first, a RAM block over a ROM is reported at the RAM
    // block's place.
    return [roms, ram](MachineContext& context) {
        pc::Machine& m = context.machine();
        for (const RomEntry& rom : roms) {
            require_free(m, rom.where);
            m.add<pc::OptionRom>(m, rom.segment, rom.units);
        }
        for (const RamEntry& block : ram) {
            require_free(m, block.where);
            m.add<pc::UpperRam>(m, block.segment, block.fill);
        }
    };
}

// ---- [switcher] ----------------------------------------------------------------------------

namespace {

using EepromImage = std::array<std::uint16_t, eeprom_words>;

std::uint16_t word_key(Table& table, std::string_view key, std::uint16_t fallback) {
    return static_cast<std::uint16_t>(table.integer(key, fallback, 0, 0xFFFF));
}

// The words the EEPROM starts with when there is no saved file: 0xFFFF throughout for "blank" or a
// missing key, else the array from the machine file.
EepromImage first_contents(Table& table) {
    EepromImage image;
    image.fill(0xFFFF);
    const toml::node* value = table.node("eeprom");
    if (!value) return image;
    if (const auto* text = value->as_string()) {
        if (text->get() != "blank")
            table.fail("eeprom",
                       "must be \"blank\" or an array of 64 words, not \"" + text->get() + "\"");
        return image;
    }
    if (!value->is_array()) table.fail("eeprom", "must be \"blank\" or an array of 64 words");
    const auto words = table.integers_of(*value, "eeprom", 0, 0xFFFF);
    // Must come before the copy, since a longer list would write past the end of the image.
    if (words.size() != eeprom_words)
        table.fail("eeprom", "must hold 64 words, not " + std::to_string(words.size()));
    std::copy(words.begin(), words.end(), image.begin());
    return image;
}

// nvram/switcher-eeprom.bin, when there is one; read beneath the PC folder, so a link out of
// it, a pipe, a device or a folder in its place is refused as a file of the wrong size is.
std::optional<EepromImage> load_nvram(const std::filesystem::path& pc_folder) {
    const std::string relative = std::string("nvram/") + eeprom_file;
    const std::string shown = (pc_folder / relative).string();
    // The size is looked at before a byte is read: no file can fill memory.
    const auto size = folder_file_size(pc_folder, relative);
    // No file is not an error: the builder then uses the contents from the machine file.
    if (!size) return std::nullopt;
    // A file of another size is not read at all and falls into the same error as one that cannot
    // be read.
    const std::optional<std::string> bytes =
        *size == 2 * eeprom_words ? read_folder_file(pc_folder, relative, *size) : std::nullopt;
    // The size is checked again on what was read, as the loop below takes exactly two bytes for
    // each word.
    if (!bytes || bytes->size() != 2 * eeprom_words)
        throw MachineFileError(shown, 1, 1,
                               "must be the 128 bytes of the switcher card's EEPROM (64 words, "
                               "little-endian); delete it to start from machine.toml");
    EepromImage image;
    // Low byte first: the bytes 34 12 give 0x1234. The casts to uint8_t matter where char is
    // signed: 0xFF would otherwise widen to -1 and set the upper byte as well.
    for (std::size_t i = 0; i < eeprom_words; ++i)
        image[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>((*bytes)[2 * i]) |
                                              static_cast<std::uint8_t>((*bytes)[2 * i + 1]) << 8);
    return image;
}

// Written beside and renamed over, so a failed save leaves the previous contents whole.
void save_nvram(const std::filesystem::path& pc_folder, const EepromImage& image) {
    std::string bytes;
    // Low byte first, the order in which load_nvram puts the words together.
    for (std::uint16_t w : image) {
        bytes.push_back(static_cast<char>(w & 0xFF));
        bytes.push_back(static_cast<char>(w >> 8));
    }
    write_folder_file(pc_folder, std::string("nvram/") + eeprom_file, bytes);
}

} // namespace

Builder read_switcher_table(Table& table) {
    const toml::node* at = table.node("segment");
    if (!at) table.fail("segment", "missing: the segment of the card's 16 KB window");
    const std::uint16_t segment = segment_of(table, *at, "segment");
    const std::uint16_t id = word_key(table, "id", pc::SwitcherCard::default_id);
    const std::uint16_t kind = word_key(table, "kind", pc::SwitcherCard::default_kind);
    const EepromImage first = first_contents(table);
    const bool stuck = table.boolean("eeprom_stuck", false);
    const Placement where =
        placement(table, *at, segment, pc::SwitcherCard::window_size, "segment");
    // Captures by value, since the builder runs after this function has returned and its locals
    // are gone.
    return [=](MachineContext& context) {
        pc::Machine& m = context.machine();
        require_free(m, where);
        // A copy of its own, because the save hook below keeps the folder for use after this call.
        const std::filesystem::path folder = context.folder();
        // A saved file wins over `eeprom` in the machine file, so changing that key has no effect
        // until the file is deleted.
        const EepromImage contents = load_nvram(folder).value_or(first);
        auto& card = m.add<pc::SwitcherCard>(m, segment, id, kind);
        card.eeprom().cells().load(contents);
        // Comes from the machine file on each build; the saved file holds only the words.
        card.eeprom().cells().set_stuck(stuck);
        // `card` is held by reference and belongs to the machine, so the hook must not run once
        // the machine is gone. The words are fetched when the hook runs, and so include what was
        // written during the run.
        context.on_save([&card, folder] { save_nvram(folder, card.eeprom().cells().words()); });
        // Also read when called, so the report shows the words as they are then and not the first
        // contents.
        context.add_report_field("eeprom", [&card] {
            const auto& words = card.eeprom().cells().words();
            return nlohmann::json(std::vector<std::uint16_t>(words.begin(), words.end()));
        });
    };
}

// ---- [graphics] ----------------------------------------------------------------------------

Builder read_graphics_table(Table& table) {
    // Follows the same path as the switcher's table, but keeps nothing between runs, so its
    // builder registers no save hook or report field.
    const toml::node* at = table.node("segment");
    if (!at) table.fail("segment", "missing: the segment of the card's 16 KB window");
    const std::uint16_t segment = segment_of(table, *at, "segment");
    const std::uint16_t id = word_key(table, "id", pc::GraphicsCard::default_id);
    const std::uint16_t kind = word_key(table, "kind", pc::GraphicsCard::default_kind);
    const Placement where =
        placement(table, *at, segment, pc::GraphicsCard::window_size, "segment");
    return [=](MachineContext& context) {
        pc::Machine& m = context.machine();
        // Before the card is added, so that a clash is reported at this table's segment.
        require_free(m, where);
        m.add<pc::GraphicsCard>(m, segment, id, kind);
    };
}

// ---- [audio] -------------------------------------------------------------------------------

Builder read_audio_table(Table& table) {
    pc::EisaCard card;
    // Slots count from 1, which leaves 0 free to mean that the key is missing.
    card.slot = static_cast<unsigned>(table.integer("slot", 1, pc::EisaSlots::slots).value_or(0));
    if (!card.slot) table.fail("slot", "missing: the EISA slot of the card (1-15)");
    // The identifier when the table gives no `id`.
    card.id = {0x58, 0x98, 0x30, 0x81};
    if (const toml::node* id = table.node("id")) {
        const auto bytes = table.integers_of(*id, "id", 0, 0xFF);
        // Checked before the copy, as card.id has room for exactly this many bytes.
        if (bytes.size() != card.id.size())
            table.fail("id", "must hold the 4 bytes of the slot's product identifier, not " +
                                 std::to_string(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), card.id.begin());
    }
    // The functions are kept in the order of the file.
    for (Table& f : table.tables("functions")) {
        pc::EisaFunction function;
        if (const auto error = f.integer("error", 1, 0xFF)) {
            // A function either fails with an error code or names its resources; giving both is
            // refused at the `error` key.
            if (f.has("irq") || f.has("dma0") || f.has("dma1"))
                f.fail("error", "a function that fails gives no irq or DMA channels");
            function.error = static_cast<std::uint8_t>(*error);
        }
        // Tests whether the key is there, not its value, so IRQ 0 and DMA channel 0 are kept as
        // given.
        if (const auto irq = f.integer("irq", 0, 15))
            function.irq = static_cast<std::uint8_t>(*irq);
        if (const auto dma = f.integer("dma0", 0, 7))
            function.dma0 = static_cast<std::uint8_t>(*dma);
        if (const auto dma = f.integer("dma1", 0, 7))
            function.dma1 = static_cast<std::uint8_t>(*dma);
        card.functions.push_back(function);
    }
    return [card](MachineContext& context) {
        pc::Machine& m = context.machine();
        // The slots are one device for the whole machine, so an existing one is used and a new one
        // is added only when there is none. The card claims no block in upper memory, hence no
        // require_free here.
        auto* slots = m.find<pc::EisaSlots>();
        if (!slots) slots = &m.add<pc::EisaSlots>(m);
        slots->insert(card);
    };
}

} // namespace launcher
