// The resident graphics driver: the DOS character device "VIZZDRVX" that CONFIG.SYS loads
// (driver stub "vizzdrv" with the version it reports). A request is an IOCTL write of a
// 12-byte parameter block: far pointers to the caller's input registers, output registers and
// segment registers, in that order. The driver reads the input image, answers in the output
// image, and keeps two blocks in its resident memory that every client shares: the card
// information block and the driver variable block. They last until the next boot.
//
// Functions (AX, or AH with AL):
//   2000h  BL element        CX:DX linear address of its register window (0: absent)
//   2003h                    AX board feature bits, BL board version
//   2004h                    CX driver version
//   2007h  BL element        BX:SI real-mode address of its memory window
//   2009h                    BX variable block size, CX:SI its address
//   6000h                    CX:SI address of the card information block
//   00FFh                    AL bit 0 clear = interlaced, BX, CX resolution
//   10h    AL word address   BX the EEPROM word                      (carry on failure)
//   11h    AL word address, BX the word: writes it to the EEPROM     (carry on failure)
// (A board description may name one word whose read or write fails, for clients' tests.)
// Anything else sets the carry. The output image starts as a copy of the input image.
#pragma once
#include "platform/bus/far_ptr.h"
#include "platform/bus/regs.h"
#include "platform/dos/device.h"
#include "platform/vizzdrv/board.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vizzdrv {

inline constexpr std::string_view device_name = "VIZZDRVX";
inline constexpr std::string_view stub_name = "vizzdrv";

// Where the resident data lies: in the memory DOS keeps below segment 0x0800, which is where
// the drivers CONFIG.SYS loads stay resident.
inline constexpr std::uint16_t resident_segment = 0x0700;
inline constexpr std::uint16_t card_info_segment = resident_segment;
inline constexpr std::uint16_t variable_block_segment = resident_segment + 3;
inline constexpr std::uint32_t card_info_size = 41;
inline constexpr std::uint16_t card_info_index = 39;
inline constexpr std::uint16_t card_info_status = 18;
inline constexpr std::uint16_t card_info_stride = 19;

class Driver final : public dos::CharacterDevice {
  public:
    // Loads the driver: the resident blocks are laid out afresh in the machine's memory.
    Driver(pc::Machine& machine, Board& board, unsigned version);

    std::string_view name() const override { return device_name; }
    int ioctl_write(pc::FarPtr data, std::uint16_t size) override;

    unsigned version() const { return version_; }
    // One request with the images in hand (what ioctl_write does after reading them).
    pc::REGS call(const pc::REGS& in, const pc::SREGS& segs);

  private:
    void lay_out_blocks();
    void read_image(pc::FarPtr at, void* image, std::size_t size);
    void write_image(pc::FarPtr at, const void* image, std::size_t size);
    bool eeprom_read(unsigned address, std::uint16_t& word);
    bool eeprom_write(unsigned address, std::uint16_t word);

    pc::Machine& machine_;
    Board& board_;
    unsigned version_;
};

// Registers the driver under its stub name with DOS; call once before booting.
void register_driver();

} // namespace vizzdrv
