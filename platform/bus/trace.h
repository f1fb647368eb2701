// A trace of chosen devices' bus accesses and of the events they decode (an EEPROM command, an
// interrupt taken), for someone debugging what a program did to a card.
#pragma once
#include <array>
#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace pc {

// Every name the devices trace under, as a trace chooses them ("all" chooses every one).
inline constexpr std::array<std::string_view, 13> trace_device_names = {
    "board", "cpu", "eeprom", "eisa",   "graphics", "io", "memory",
    "pic",   "ram", "rom",    "serial", "switcher", "vga"};

class Trace {
  public:
    // Traces to `out` the devices named in `devices` ("all" or empty traces every device).
    void enable(std::ostream& out, std::set<std::string> devices);
    void disable() { out_ = nullptr; }

    bool enabled() const { return out_ != nullptr; }
    bool wants(std::string_view device) const {
        return out_ && (all_ || devices_.contains(std::string(device)));
    }
    // One line: virtual time in microseconds, the device, the text.
    void line(unsigned long long now_ns, std::string_view device, std::string_view text);

  private:
    std::ostream* out_ = nullptr;
    bool all_ = false;
    std::set<std::string> devices_;
};

} // namespace pc
