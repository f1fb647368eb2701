// Test support for the driver library: a virtual PC with the graphics card, its board as the
// driver describes it, DOS over a temporary PC folder, the driver loaded (or not) and every
// request recorded on its way to the driver.
#pragma once
#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/dos/dos.h"
#include "platform/dos/system.h"
#include "platform/vizzdrv/board.h"
#include "platform/vizzdrv/driver.h"
#include "setup/control/load.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/vg_globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace ljexlib_test {

// What a client sent: the parameter block's size and pointers, the images they pointed at.
struct Request {
    std::uint16_t size;
    pc::FarPtr block; // the parameter block itself
    pc::FarPtr in_at, out_at, segs_at;
    pc::REGS in;
    pc::SREGS segs;
};

// The device "VIZZDRVX" as DOS holds it: the real driver, with each request noted first.
class RecordingDevice final : public dos::CharacterDevice {
  public:
    RecordingDevice(std::unique_ptr<vizzdrv::Driver> driver, std::vector<Request>& log)
        : driver_(std::move(driver)), log_(log) {}
    std::string_view name() const override { return driver_->name(); }
    int ioctl_write(pc::FarPtr data, std::uint16_t size) override {
        Request r{};
        r.size = size;
        r.block = data;
        r.in_at = far_at(data);
        r.out_at = far_at(data + 4);
        r.segs_at = far_at(data + 8);
        copy(r.in_at, &r.in, sizeof r.in);
        copy(r.segs_at, &r.segs, sizeof r.segs);
        log_.push_back(r);
        return driver_->ioctl_write(data, size);
    }

  private:
    static pc::FarPtr far_at(pc::FarPtr p) {
        pc::Bus& bus = pc::current_machine().bus();
        return pc::FarPtr::unpack(bus.read16(p.linear()) |
                                  std::uint32_t{bus.read16((p + 2).linear())} << 16);
    }
    static void copy(pc::FarPtr from, void* to, std::size_t size) {
        auto* bytes = static_cast<std::uint8_t*>(to);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] =
                pc::current_machine().bus().read8((from + static_cast<std::uint16_t>(i)).linear());
    }
    std::unique_ptr<vizzdrv::Driver> driver_;
    std::vector<Request>& log_;
};

inline std::filesystem::path make_temp_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kineta-ljexlib-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    std::filesystem::create_directory(std::filesystem::path(pattern) / "C");
    return pattern;
}

class LibFixture : public ::testing::Test {
  protected:
    static constexpr std::uint32_t card_base = 0xC8000;
    static constexpr std::uint32_t info_at = std::uint32_t{vizzdrv::card_info_segment} << 4;
    static constexpr std::uint32_t var_at = std::uint32_t{vizzdrv::variable_block_segment} << 4;

    LibFixture() { setup_load_statics(); }
    ~LibFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The board the driver will describe; change it before load().
    vizzdrv::BoardDescription description = vizzdrv::BoardDescription::standard(card_base);

    // Builds the board and loads the driver as CONFIG.SYS would.
    void load(unsigned version = 0x0120) {
        if ((board = machine.find<vizzdrv::Board>()))
            board->describe(description);
        else
            board = &machine.add<vizzdrv::Board>(machine, description);
        system.install_device(std::make_unique<RecordingDevice>(
            std::make_unique<vizzdrv::Driver>(machine, *board, version), requests));
    }

    // The shared blocks as the driver holds them.
    std::uint8_t dv(std::uint16_t offset) { return machine.bus().read8(var_at + offset); }
    std::uint16_t dv16(std::uint16_t offset) { return machine.bus().read16(var_at + offset); }
    void set_dv(std::uint16_t offset, std::uint8_t v) { machine.bus().write8(var_at + offset, v); }
    std::uint8_t status() {
        return machine.bus().read8(info_at + 18 + 19u * machine.bus().read8(info_at + 39));
    }
    bool attached() { return (status() & 1) != 0; }
    bool initialised() { return (dv(0) & 1) != 0; }

    // Requests with a function code (and element, for the element functions).
    int count(std::uint16_t ax, int element = -1) const {
        int n = 0;
        for (const Request& r : requests)
            if (r.in.x.ax == ax && (element < 0 || r.in.h.bl == element)) ++n;
        return n;
    }

    // True when no pointer of the library is left.
    static bool all_released() {
        bool none = _VG_CardInfo.is_null() && _VG_DrvVar.is_null() && _VG_AcsBufAdd[0].is_null() &&
                    _VG_AcsBufAdd[1].is_null();
        for (int slot = 0; slot < VG_SLOTS; ++slot)
            none = none && _VG_RegStr[slot].is_null() && _VG_MemStr[slot].is_null();
        return none;
    }

    // Whether the library's device handle is still open.
    bool handle_open() {
        pc::REGS in{}, out{};
        pc::SREGS segs{};
        in.x.ax = VG_FN_VERSION;
        out.x.cx = 0xCCCC;
        _GEN_intVVDX(&in, &out, &segs);
        return out.x.cx != 0xCCCC;
    }

    std::filesystem::path folder = make_temp_folder();
    pc::Machine machine;
    pc::GraphicsCard& card = machine.add<pc::GraphicsCard>(machine, card_base >> 4);
    dos::System system{machine, folder};
    pc::MachineBinding machine_binding{machine};
    dos::SystemBinding system_binding{system};
    vizzdrv::Board* board = nullptr;
    std::vector<Request> requests;
};

} // namespace ljexlib_test
