// Test support for setup's screen and control tests: a virtual PC with a VGA, a DOS over a
// temporary PC folder, and a key script that records the screen each time a key is awaited.
#pragma once
#include "platform/bus/machine.h"
#include "platform/conio/screen_dump.h"
#include "platform/devices/vga.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/system.h"
#include "setup/control/load.h"
#include "setup/control/state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace setup_test {

// Keys from a script; the screen as it stood at every wait is kept.
class RecordingKeyboard final : public dos::KeyboardSource {
  public:
    RecordingKeyboard(std::vector<dos::Key> keys, const pc::Vga& vga)
        : script_(std::move(keys)), vga_(vga) {}
    std::optional<dos::Key> next() override {
        Snapshot shot;
        for (int r = 0; r < pc::Vga::rows; ++r)
            for (int c = 0; c < pc::Vga::columns; ++c)
                shot.cells[r][c] = vga_.cell(r, c);
        waits.push_back(shot);
        return script_.next();
    }
    std::size_t remaining() const { return script_.remaining(); }

    struct Snapshot {
        pc::Vga::Cell cells[pc::Vga::rows][pc::Vga::columns];
        // 1-based row and column, as the program counts them.
        pc::Vga::Cell at(int row, int column) const { return cells[row - 1][column - 1]; }
        std::string text(int row, int column, int length) const {
            std::string s;
            for (int i = 0; i < length; ++i)
                s += static_cast<char>(at(row, column + i).character);
            return s;
        }
    };
    std::vector<Snapshot> waits;

  private:
    dos::ScriptKeyboard script_;
    const pc::Vga& vga_;
};

inline std::filesystem::path make_pc_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kineta-setup-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directory(folder / "A");
    std::filesystem::create_directory(folder / "C");
    return folder;
}

class SetupFixture : public ::testing::Test {
  protected:
    SetupFixture() { setup_load_statics(); }
    ~SetupFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Installs the key script; the test fails at once on a script that does not parse.
    RecordingKeyboard& keys(std::string_view script) {
        auto parsed = dos::parse_key_script(script);
        EXPECT_TRUE(parsed.ok()) << script;
        keyboard = std::make_shared<RecordingKeyboard>(std::move(parsed.keys), vga);
        system.set_keyboard(keyboard);
        return *keyboard;
    }

    // 1-based row and column.
    pc::Vga::Cell at(int row, int column) const { return vga.cell(row - 1, column - 1); }
    std::string text(int row, int column, int length) const {
        std::string s;
        for (int i = 0; i < length; ++i)
            s += static_cast<char>(at(row, column + i).character);
        return s;
    }
    // Puts a recognisable cell everywhere, to see what a call leaves alone.
    void fill_screen(pc::Vga::Cell sentinel) {
        for (int r = 0; r < pc::Vga::rows; ++r)
            for (int c = 0; c < pc::Vga::columns; ++c)
                vga.set_cell(r, c, sentinel);
    }

    std::filesystem::path folder = make_pc_folder();
    pc::Machine machine;
    pc::Vga& vga = machine.add<pc::Vga>(machine);
    dos::System system{machine, folder};
    pc::MachineBinding machine_binding{machine};
    dos::SystemBinding system_binding{system};
    std::shared_ptr<RecordingKeyboard> keyboard;
};

} // namespace setup_test
