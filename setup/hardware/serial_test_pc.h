// For the serial port tests and the benchmark: a PC with an interrupt controller, DOS for its
// clock, the KN-RS ports a test adds, and spies that record the accesses to chosen ports.
#pragma once
#include "platform/bus/machine.h"
#include "platform/devices/irq_source.h"
#include "platform/devices/knrs_card.h"
#include "platform/devices/pic8259.h"
#include "platform/dos/system.h"
#include "setup/control/state.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace serial_test {

// Records every access to its ports and passes it on to what lies below (or gives open bus).
class PortSpy final : public pc::PortDevice {
  public:
    struct Access {
        std::uint16_t port;
        std::uint8_t value;
        bool write;
        bool operator==(const Access&) const = default;
    };
    explicit PortSpy(pc::PortDevice* below) : below_(below) {}

    std::uint8_t in8(std::uint16_t port) override {
        const std::uint8_t v = below_ ? below_->in8(port) : 0xFF;
        accesses.push_back({port, v, false});
        return v;
    }
    void out8(std::uint16_t port, std::uint8_t value) override {
        accesses.push_back({port, value, true});
        if (before_write) before_write(port, value);
        if (below_) below_->out8(port, value);
    }
    std::vector<std::uint8_t> writes_to(std::uint16_t port) const {
        std::vector<std::uint8_t> found;
        for (const Access& a : accesses)
            if (a.write && a.port == port) found.push_back(a.value);
        return found;
    }

    std::vector<Access> accesses;
    std::function<void(std::uint16_t, std::uint8_t)> before_write;

  private:
    pc::PortDevice* below_;
};

class SerialPc {
  public:
    explicit SerialPc(std::uint8_t boot_mask = 0xB8) {
        std::random_device seed;
        folder_ = std::filesystem::temp_directory_path() /
                  ("kineta-serial-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(folder_);
        pic = &machine.add<pc::Pic8259>(machine, boot_mask);
        dos_ = std::make_unique<dos::System>(machine, folder_);
        bind_machine_ = std::make_unique<pc::MachineBinding>(machine);
        bind_dos_ = std::make_unique<dos::SystemBinding>(*dos_);
        setup_load_statics();
    }
    ~SerialPc() {
        bind_dos_.reset();
        bind_machine_.reset();
        dos_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SerialPc(const SerialPc&) = delete;
    SerialPc& operator=(const SerialPc&) = delete;

    pc::KnrsSerialPort& port(std::uint16_t base, int irq) {
        return machine.add<pc::KnrsSerialPort>(machine, base, irq);
    }
    pc::IrqSource& source(int line, unsigned period_ms) {
        return machine.add<pc::IrqSource>(machine, line, pc::timing::milliseconds(period_ms));
    }
    // A spy over `count` ports from `first`, above whatever answers there now.
    PortSpy& spy(std::uint16_t first, std::uint16_t count) {
        spies_.push_back(std::make_unique<PortSpy>(machine.bus().port_device(first)));
        machine.bus().claim_ports(first, count, *spies_.back(), 1);
        return *spies_.back();
    }

    pc::Machine machine;
    pc::Pic8259* pic = nullptr;

  private:
    std::filesystem::path folder_;
    std::unique_ptr<dos::System> dos_;
    std::unique_ptr<pc::MachineBinding> bind_machine_;
    std::unique_ptr<dos::SystemBinding> bind_dos_;
    std::vector<std::unique_ptr<PortSpy>> spies_;
};

} // namespace serial_test
