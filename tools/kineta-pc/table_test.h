// What the machine-file table tests share: a PC folder of their own in the temporary folder, a
// machine to build a machine file into, and the refusal of a machine file as its message.
#pragma once
#include "platform/bus/machine.h"
#include "tools/kineta-pc/machine_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace launcher::testing {

class TableTest : public ::testing::Test {
  protected:
    TableTest()
        : folder(std::filesystem::temp_directory_path() /
                 ("kineta-tables-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(folder);
    }
    ~TableTest() override { std::filesystem::remove_all(folder); }

    // Builds `text` into `machine`; the context keeps the hooks the tables registered.
    MachineContext build(const std::string& text) {
        MachineContext context(machine, folder);
        build_machine(parse_machine_file(text, "pc/machine.toml"), context);
        return context;
    }

    // "line:column: message" of a refused machine file (another file is named first), or ""
    // when it was taken. Built into a machine of its own, so `machine` stays as it was.
    std::string refusal(const std::string& text) {
        try {
            pc::Machine fresh;
            MachineContext context(fresh, folder);
            build_machine(parse_machine_file(text, "pc/machine.toml"), context);
        } catch (const MachineFileError& e) {
            return (e.file() == "pc/machine.toml" ? "" : e.file() + ":") +
                   std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.message();
        }
        return "";
    }

    std::filesystem::path folder;
    pc::Machine machine;
};

} // namespace launcher::testing
