// The KN-SEGUE-FADE switcher card: a 16 KB register window in upper memory with its
// identification and kind words, and the EEPROM port register through which the PC drives the
// card's 93C46. The port register sits at B000:F060, inside the VGA's memory range: the card
// decodes it only while the byte at window offset 0x3E58 holds 0x85, and the PC reaches it
// only while the VGA's RAM is switched off (the VGA's claim outranks the port's).
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"
#include "platform/devices/eeprom93c46.h"

#include <cstdint>
#include <optional>

namespace pc {

class SwitcherCard final : public Device, public MemoryDevice {
  public:
    static constexpr std::uint32_t window_size = 0x4000;
    static constexpr std::uint16_t port_window_offset = 0x3E58; // the byte that opens the port
    static constexpr std::uint16_t id_offset = 0x3E60;
    static constexpr std::uint16_t kind_offset = 0x3E66;
    static constexpr std::uint8_t port_open = 0x85;
    static constexpr std::uint8_t port_closed = 0x0A;
    static constexpr std::uint16_t default_id = 0x80EE;
    static constexpr std::uint16_t default_kind = 0x0007;

    static constexpr std::uint32_t eeprom_port = 0xBF060; // B000:F060
    static constexpr int eeprom_port_priority = -1;       // below the VGA's RAM claim

    // EEPROM port register: lines driven by a store, DO seen by a load.
    static constexpr std::uint16_t CS = 0x0400;
    static constexpr std::uint16_t SK = 0x0080;
    static constexpr std::uint16_t DI = 0x0040;
    static constexpr std::uint16_t DO = 0x0020;

    SwitcherCard(Machine& machine, std::uint16_t segment, std::uint16_t id = default_id,
                 std::uint16_t kind = default_kind);

    void reset() override;

    std::uint8_t read8(std::uint32_t address) override;
    void write8(std::uint32_t address, std::uint8_t value) override;
    std::uint16_t read16(std::uint32_t address) override;
    void write16(std::uint32_t address, std::uint16_t value) override;
    std::string_view trace_name() const override { return "switcher"; }

    std::uint16_t segment() const { return segment_; }
    Eeprom93C46& eeprom() { return eeprom_; }
    const Eeprom93C46& eeprom() const { return eeprom_; }
    // The value last stored to the EEPROM port register (what the card latched).
    std::uint16_t port_register() const { return control_; }
    std::uint8_t port_window() const { return port_window_; }
    bool port_decoded() const { return port_claim_.has_value(); }

  private:
    bool in_window(std::uint32_t address) const { return address - base_ < window_size; }
    void set_port_window(std::uint8_t value);
    void store_control(std::uint16_t value);
    std::uint16_t load_control();

    Machine& machine_;
    std::uint16_t segment_;
    std::uint32_t base_;
    std::uint16_t id_, kind_;
    Eeprom93C46 eeprom_;
    std::uint8_t port_window_ = port_closed;
    std::uint16_t control_ = 0;
    std::optional<Bus::ClaimId> port_claim_;
};

} // namespace pc
