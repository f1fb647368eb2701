// For the hardware tests: a PC with just the devices a test adds, and a way to run a piece
// of setup's code as a DOS program on it (the far heap and the keyboard belong to a running
// program).
#pragma once
#include "platform/bus/machine.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/stub.h"
#include "platform/dos/system.h"
#include "setup/control/state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace hardware_test {

class TestPc {
  public:
    TestPc() {
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kineta-hw-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(folder_ / "A");
        std::ofstream(folder_ / "A" / "TEST.EXE", std::ios::binary)
            << dos::program_stub(program_name);
        dos::register_program(program_name, &entry);
        dos_ = std::make_unique<dos::System>(machine, folder_);
        setup_load_statics();
    }
    ~TestPc() {
        dos_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TestPc(const TestPc&) = delete;
    TestPc& operator=(const TestPc&) = delete;

    dos::System& dos() { return *dos_; }

    // Runs `body` as the program A:\TEST.EXE with the keys of `keys` (a key script).
    dos::RunOutcome run(std::function<void()> body, std::string_view keys = "") {
        dos_->set_keyboard(std::make_shared<dos::ScriptKeyboard>(dos::parse_key_script(keys).keys));
        body_ = std::move(body);
        dos::RunOutcome outcome = dos_->run("A:\\TEST.EXE", {});
        body_ = nullptr;
        return outcome;
    }

    pc::Machine machine;

  private:
    static constexpr const char* program_name = "hardware-test";
    static int entry(int, char**) {
        body_();
        return 0;
    }
    static inline std::function<void()> body_;
    std::filesystem::path folder_;
    std::unique_ptr<dos::System> dos_;
};

} // namespace hardware_test
