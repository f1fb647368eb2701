#include "platform/devices/pic8259.h"

#include <cstdio>

namespace pc {

Pic8259::Pic8259(Machine& machine, std::uint8_t boot_mask)
    : machine_(machine), boot_mask_(boot_mask) {
    claim_ = machine_.bus().claim_ports(command_port, 2, *this);
    machine_.set_interrupt_controller(this);
    reset();
}

Pic8259::~Pic8259() {
    machine_.set_interrupt_controller(nullptr);
    machine_.bus().release(claim_);
}

void Pic8259::reset() {
    // What ICW1 does, then the BIOS's ICW2 = 08h and ICW4 = 8086 mode, then its mask.
    irr_ = isr_ = 0;
    vector_base_ = bios_vector_base;
    level_triggered_ = false;
    single_ = true;
    expect_icw4_ = false;
    auto_eoi_ = false;
    rotate_in_aeoi_ = false;
    special_mask_ = false;
    read_isr_ = false;
    poll_next_ = false;
    lowest_priority_ = 7;
    init_ = Init::ready;
    imr_ = boot_mask_;
    requests_changed();
}

void Pic8259::note(const char* format, unsigned a, unsigned b) {
    if (!machine_.trace().wants(trace_name())) return;
    char text[80];
    std::snprintf(text, sizeof text, format, a, b);
    machine_.trace().line(machine_.clock().now(), trace_name(), text);
}

// ---- Inputs and priority -------------------------------------------------------------------

void Pic8259::set_line(int line, bool high) {
    if (line < 0 || line >= lines) return;
    const auto bit = static_cast<std::uint8_t>(1u << line);
    const bool was_high = (levels_ & bit) != 0;
    if (high) {
        levels_ |= bit;
        if (level_triggered_ || !was_high) irr_ |= bit;
    } else {
        levels_ &= static_cast<std::uint8_t>(~bit);
        irr_ &= static_cast<std::uint8_t>(~bit); // a request withdrawn before INTA is gone
    }
    requests_changed();
}

std::optional<int> Pic8259::highest(std::uint8_t bits) const {
    for (int step = 1; step <= lines; ++step) {
        const int level = (lowest_priority_ + step) % lines;
        if (bits >> level & 1) return level;
    }
    return std::nullopt;
}

std::optional<int> Pic8259::winner() const {
    const auto request = highest(static_cast<std::uint8_t>(irr_ & ~imr_));
    if (!request) return std::nullopt;
    // In special mask mode a level in service holds nothing back once it is masked.
    const std::uint8_t serving = special_mask_ ? static_cast<std::uint8_t>(isr_ & ~imr_) : isr_;
    const auto in_service = highest(serving);
    if (!in_service) return request;
    auto rank = [this](int level) { return (level - lowest_priority_ - 1 + lines) % lines; };
    if (rank(*request) < rank(*in_service)) return request;
    return std::nullopt;
}

// Asked at every bus access: nothing requested and unmasked is the common answer, found first.
bool Pic8259::pending() const {
    return (irr_ & ~imr_ & 0xFF) != 0 && winner().has_value();
}

std::optional<std::uint8_t> Pic8259::acknowledge() {
    const auto level = winner();
    if (!level) {
        // The request went away between INT and INTA: the 8259A answers with IR7's vector
        // and sets no in-service bit (the "default IR7").
        note("spurious interrupt: vector %02Xh", static_cast<unsigned>(vector_base_ + 7));
        return static_cast<std::uint8_t>(vector_base_ + 7);
    }
    const auto bit = static_cast<std::uint8_t>(1u << *level);
    if (!level_triggered_) irr_ &= static_cast<std::uint8_t>(~bit);
    requests_changed();
    if (auto_eoi_) {
        if (rotate_in_aeoi_) lowest_priority_ = *level;
    } else {
        isr_ |= bit;
    }
    note("IR%u acknowledged, vector %02Xh", static_cast<unsigned>(*level),
         static_cast<unsigned>(vector_base_ + *level));
    return static_cast<std::uint8_t>(vector_base_ + *level);
}

// ---- Ports ---------------------------------------------------------------------------------

std::uint8_t Pic8259::in8(std::uint16_t port) {
    if (port == data_port) return imr_;
    if (poll_next_) {
        // A poll is the acknowledge without the CPU's interrupt cycle.
        poll_next_ = false;
        if (!winner()) return 0;
        const std::uint8_t vector = *acknowledge();
        return static_cast<std::uint8_t>(poll_interrupt | ((vector - vector_base_) & 7));
    }
    return read_isr_ ? isr_ : irr_;
}

void Pic8259::out8(std::uint16_t port, std::uint8_t value) {
    if (port == command_port)
        write_command(value);
    else
        write_data(value);
    requests_changed();
}

void Pic8259::write_command(std::uint8_t value) {
    if (value & icw1_select) {
        // ICW1: the edge sense is reset (a request needs a new rising edge), IMR and ISR are
        // cleared, IR7 gets the lowest priority, special mask mode ends, reads give IRR.
        level_triggered_ = (value & icw1_ltim) != 0;
        single_ = (value & icw1_sngl) != 0;
        expect_icw4_ = (value & icw1_ic4) != 0;
        irr_ = level_triggered_ ? levels_ : 0;
        isr_ = imr_ = 0;
        lowest_priority_ = 7;
        special_mask_ = false;
        read_isr_ = false;
        poll_next_ = false;
        auto_eoi_ = false;
        rotate_in_aeoi_ = false;
        init_ = Init::icw2;
        note("ICW1 %02Xh", value);
        return;
    }
    if ((value & ocw_select_mask) == ocw2_select)
        write_ocw2(value);
    else if ((value & ocw_select_mask) == ocw3_select)
        write_ocw3(value);
}

void Pic8259::write_data(std::uint8_t value) {
    switch (init_) {
    case Init::icw2:
        vector_base_ = value & icw2_base_mask;
        init_ = !single_ ? Init::icw3 : expect_icw4_ ? Init::icw4 : Init::ready;
        return;
    case Init::icw3:
        // Cascade wiring: nothing is cascaded on this machine.
        init_ = expect_icw4_ ? Init::icw4 : Init::ready;
        return;
    case Init::icw4:
        auto_eoi_ = (value & icw4_aeoi) != 0;
        init_ = Init::ready;
        return;
    case Init::ready:
        imr_ = value;
        note("mask %02Xh", value);
        return;
    }
}

void Pic8259::write_ocw2(std::uint8_t value) {
    const int level = value & ocw2_level_mask;
    switch (value & ocw2_command_mask) {
    case non_specific_eoi:
        if (const auto serving = highest(isr_)) end_of_interrupt(*serving, false);
        break;
    case rotate_non_specific_eoi:
        if (const auto serving = highest(isr_)) end_of_interrupt(*serving, true);
        break;
    case specific_eoi: end_of_interrupt(level, false); break;
    case rotate_specific_eoi: end_of_interrupt(level, true); break;
    case set_priority: lowest_priority_ = level; break;
    case rotate_aeoi_set: rotate_in_aeoi_ = true; break;
    case rotate_aeoi_clear: rotate_in_aeoi_ = false; break;
    case no_operation: break;
    }
}

void Pic8259::end_of_interrupt(int level, bool rotate) {
    isr_ &= static_cast<std::uint8_t>(~(1u << level));
    if (rotate) lowest_priority_ = level;
    note("EOI IR%u", static_cast<unsigned>(level));
}

void Pic8259::write_ocw3(std::uint8_t value) {
    if (value & ocw3_esmm) special_mask_ = (value & ocw3_smm) != 0;
    if (value & ocw3_rr) read_isr_ = (value & ocw3_ris) != 0;
    poll_next_ = (value & ocw3_poll) != 0;
}

} // namespace pc
