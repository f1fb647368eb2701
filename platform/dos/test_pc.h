// A small virtual PC for the DOS tests: a fresh PC folder in a temporary directory with
// drives A: and C:, a machine and its DOS, both bound for the test's duration.
#pragma once
#include "platform/bus/machine.h"
#include "platform/dos/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

namespace dos::testing {

class TestPc : public ::testing::Test {
  protected:
    TestPc() {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kineta-dos-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder_ / "A");
        std::filesystem::create_directories(folder_ / "C");
        system_ = std::make_unique<System>(machine_, folder_);
        machine_binding_.emplace(machine_);
        binding_.emplace(*system_);
    }
    ~TestPc() override {
        binding_.reset();
        machine_binding_.reset();
        system_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    System& dos() { return *system_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path host(const std::string& relative) const { return folder_ / relative; }

    // Host files, relative to the PC folder ("C/CONFIG.SYS").
    void write(const std::string& relative, std::string_view bytes) const {
        const auto path = host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(host(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::symlink_status(host(relative)));
    }

    pc::Machine machine_;
    std::filesystem::path folder_;
    std::unique_ptr<System> system_;
    std::optional<pc::MachineBinding> machine_binding_;
    std::optional<SystemBinding> binding_;
};

} // namespace dos::testing
