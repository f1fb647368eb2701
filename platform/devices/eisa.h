// EISA slots as a program finds them: the 4-byte product identifier of slot z at ports
// z x 0x1000 + 0xC80..0xC83 (an empty slot's ports float high), and the system BIOS service
// INT 15h AH=D8h AL=01h that copies the 320-byte configuration block of one function of a
// slot, as the EISA configuration utility stored it, to DS:SI.
#pragma once
#include "platform/bus/bus.h"
#include "platform/bus/machine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

// One function of a card's configuration: what the BIOS gives for it.
struct EisaFunction {
    std::optional<std::uint8_t> irq, dma0, dma1;
    std::uint8_t error = 0; // not 0: the BIOS fails the call with this code in AH
};

struct EisaCard {
    unsigned slot = 0;                // 1-15
    std::array<std::uint8_t, 4> id{}; // compressed maker code (2 bytes), product, revision
    std::vector<EisaFunction> functions;
};

// The configuration block of one function (offsets of the EISA BIOS's layout).
namespace eisa_block {
inline constexpr std::size_t size = 320;
inline constexpr std::size_t id = 0x00;            // ManID0, ManID1, ProdID, ProdRev
inline constexpr std::size_t function_info = 0x22; // which entries follow
inline constexpr std::size_t type_string = 0x23;   // 80 bytes
inline constexpr std::size_t irq_entry = 0xB2;     // IntUse bits 0-3, IntTrig 5, MoreInt 7
inline constexpr std::size_t dma0_entry = 0xC0;    // Dma0Num bits 0-2, ..., Dma0More bit 7
inline constexpr std::size_t dma1_entry = 0xC2;
inline constexpr std::uint8_t type_string_follows = 0x01;
inline constexpr std::uint8_t irq_entry_follows = 0x04;
inline constexpr std::uint8_t dma_entry_follows = 0x08;
inline constexpr std::uint8_t more_entries = 0x80;
} // namespace eisa_block

// BIOS error codes of the EISA functions (AH with the carry set).
namespace eisa_error {
inline constexpr std::uint8_t invalid_slot = 0x80;
inline constexpr std::uint8_t invalid_function = 0x81;
inline constexpr std::uint8_t empty_slot = 0x83;
inline constexpr std::uint8_t invalid_call = 0x86;
} // namespace eisa_error

class EisaSlots final : public Device, public PortDevice {
  public:
    static constexpr unsigned slots = 15;
    static constexpr std::uint16_t id_port = 0x0C80; // + slot x 0x1000
    static constexpr std::uint8_t bios_interrupt = 0x15;
    static constexpr std::uint8_t bios_function = 0xD8;
    static constexpr std::uint8_t read_function_config = 0x01;

    // Installs the BIOS's INT 15h service on the machine.
    explicit EisaSlots(Machine& machine);

    // Puts a card into its slot (replacing what was there).
    void insert(EisaCard card);

    std::uint8_t in8(std::uint16_t port) override;
    void out8(std::uint16_t, std::uint8_t) override {} // the ID ports are read-only
    std::string_view trace_name() const override { return "eisa"; }

    // The block the BIOS gives for one function.
    static std::array<std::uint8_t, eisa_block::size> configuration_block(const EisaCard& card,
                                                                          const EisaFunction& f);

  private:
    void bios(REGS& regs, SREGS& sregs);
    const EisaCard* card_in(unsigned slot) const;

    Machine& machine_;
    std::vector<EisaCard> cards_;
};

} // namespace pc
