// For the tests of JEXMAIN and of the DLLs that use it: a PC with a VGA, the switcher card and
// its EEPROM, the resident driver loaded from CONFIG.SYS and Windows with the virtual device
// built in. Calls to the DLLs run inside a DOS program, as Windows runs inside WIN.COM.
#pragma once
#include "platform/bus/machine.h"
#include "platform/devices/switcher_card.h"
#include "platform/devices/vga.h"
#include "platform/dos/stub.h"
#include "platform/vizzdrv/driver.h"
#include "platform/vjexd/virtual_device.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vjexd::testing {

using Words = std::array<std::uint16_t, 64>;

// 0xC58A, 0x0101, sixty-one words 0 and 0x3975: a valid record of a CCIR board set.
inline Words valid_record() {
    Words w{};
    w[0] = 0xC58A;
    w[1] = 0x0101;
    w[63] = 0x3975;
    return w;
}

inline std::uint16_t sum(const Words& words) {
    std::uint16_t s = 0;
    for (auto w : words)
        s = static_cast<std::uint16_t>(s + w);
    return s;
}

class TestBoard : public win16::testing::TestWindows {
  protected:
    TestBoard() {
        machine_.add<pc::Vga>(machine_);
        switcher_ = &machine_.add<pc::SwitcherCard>(machine_, std::uint16_t{0xD000});
        vizzdrv::register_driver();
        register_virtual_device();
        dos::register_program(program_name, &entry);
        write("A/KINDRV.SYS", dos::driver_stub("vizzdrv", 0x0120));
        write("C/CONFIG.SYS", "DEVICE=A:\\KINDRV.SYS NTSC CCIR HARD\r\n");
        write("C/WINDOWS/RUN.EXE", dos::program_stub(program_name));
    }
    ~TestBoard() override { body_ = nullptr; }

    void set_eeprom(const Words& words) { switcher_->eeprom().cells().load(words); }
    Words eeprom() const { return switcher_->eeprom().cells().words(); }
    BoardAccess& access() { return board_access(machine_); }

    // Boots the PC, starts Windows and runs `body` inside a DOS program. False (with a test
    // failure) when the program did not end normally.
    bool run(std::function<void()> body) {
        dos().boot();
        if (!windows_) start();
        body_ = std::move(body);
        const dos::RunOutcome outcome = dos().run("C:\\WINDOWS\\RUN.EXE", {});
        body_ = nullptr;
        EXPECT_EQ(outcome.end, dos::RunOutcome::End::Exit) << outcome.error;
        return outcome.end == dos::RunOutcome::End::Exit;
    }

    pc::SwitcherCard* switcher_ = nullptr;

  private:
    static constexpr const char* program_name = "jexmain-test";
    static int entry(int, char**) {
        if (body_) body_();
        return 0;
    }
    static inline std::function<void()> body_;
};

} // namespace vjexd::testing
