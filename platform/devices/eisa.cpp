/*
 * Serves EISA cards from one list, which both the identifier ports and the INT 15h service search
 * by slot. A port read takes the slot from the top four address bits, a BIOS call from CL. A
 * successful call builds a new block and copies it through the bus to DS:SI; a failed one sets the
 * carry and a code in AH and writes no memory.
 */
#include "platform/devices/eisa.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pc {

EisaSlots::EisaSlots(Machine& machine) : machine_(machine) {
    machine_.set_service(bios_interrupt, [this](REGS& regs, SREGS& sregs) { bios(regs, sregs); });
}

// A slot outside 1-15 is dropped silently. The ports are claimed only when the slot was empty: a
// replacement keeps the earlier claim, since in8 looks the card up on each read.
void EisaSlots::insert(EisaCard card) {
    if (card.slot < 1 || card.slot > slots) return;
    const bool had = card_in(card.slot) != nullptr;
    std::erase_if(cards_, [&](const EisaCard& c) { return c.slot == card.slot; });
    if (!had)
        machine_.bus().claim_ports(static_cast<std::uint16_t>(card.slot * 0x1000 + id_port), 4,
                                   *this);
    cards_.push_back(std::move(card));
}

// The pointer leads into cards_, so it holds only until the next insert.
const EisaCard* EisaSlots::card_in(unsigned slot) const {
    const auto it = std::find_if(cards_.begin(), cards_.end(),
                                 [slot](const EisaCard& c) { return c.slot == slot; });
    return it == cards_.end() ? nullptr : &*it;
}

std::uint8_t EisaSlots::in8(std::uint16_t port) {
    const EisaCard* card = card_in(port >> 12);
    if (!card) return 0xFF;
    // Port 0x3C82 belongs to slot 3; less 0x0C80 it is 0x3002, whose low two bits give identifier
    // byte 2.
    return card->id[(port - id_port) & 3];
}

std::array<std::uint8_t, eisa_block::size> EisaSlots::configuration_block(const EisaCard& card,
                                                                          const EisaFunction& f) {
    using namespace eisa_block;
    std::array<std::uint8_t, size> block{};
    std::copy(card.id.begin(), card.id.end(), block.begin() + id);
    std::uint8_t info = type_string_follows;
    static constexpr char type[] = "AUD,KN-TONALITY";
    // The terminating zero isn't copied; the rest of the field is zero from the initialiser.
    std::memcpy(block.data() + type_string, type, sizeof type - 1);
    if (f.irq) {
        info |= irq_entry_follows;
        block[irq_entry] = *f.irq & 0x0F; // edge-triggered, no further entry
    }
    if (f.dma0 || f.dma1) {
        info |= dma_entry_follows;
        // Channels 1 and 3 give 0x81 here and 0x03 in the second entry.
        block[dma0_entry] =
            static_cast<std::uint8_t>((f.dma0.value_or(0) & 7) | (f.dma1 ? more_entries : 0));
        if (f.dma1) block[dma1_entry] = *f.dma1 & 7;
    }
    block[function_info] = info;
    return block;
}

void EisaSlots::bios(REGS& regs, SREGS& sregs) {
    auto fail = [&](std::uint8_t code) {
        regs.h.ah = code;
        regs.x.cflag = 1;
    };
    if (regs.h.ah != bios_function || regs.h.al != read_function_config)
        return fail(eisa_error::invalid_call);
    const unsigned slot = regs.h.cl, function = regs.h.ch;
    std::uint8_t error = 0;
    const EisaCard* card = card_in(slot);
    // The range is tested before the null card, or slot 16 would be reported as empty. The last
    // branch may use card because the earlier ones have ruled out null.
    if (slot > slots)
        error = eisa_error::invalid_slot;
    else if (!card)
        error = eisa_error::empty_slot;
    else if (function >= card->functions.size())
        error = eisa_error::invalid_function;
    else
        error = card->functions[function].error;
    if (machine_.trace().wants("eisa")) {
        char text[80];
        if (error)
            std::snprintf(text, sizeof text, "INT 15h D801 slot %u function %u -> error 0x%02X",
                          slot, function, error);
        else
            std::snprintf(text, sizeof text,
                          "INT 15h D801 slot %u function %u -> block at %04X:%04X", slot, function,
                          sregs.ds, regs.x.si);
        machine_.trace().line(machine_.clock().now(), "eisa", text);
    }
    if (error) return fail(error);
    const auto block = configuration_block(*card, card->functions[function]);
    const std::uint32_t at = make_far(sregs.ds, regs.x.si).linear();
    // The mask wraps the copy at the end of memory, which needs memory_size to be a power of two.
    for (std::size_t i = 0; i < block.size(); ++i)
        machine_.bus().write8((at + static_cast<std::uint32_t>(i)) & (memory_size - 1), block[i]);
    regs.h.ah = 0;
    regs.x.cflag = 0;
}

} // namespace pc
