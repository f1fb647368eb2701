/*
 * Registers a factory for the character device XMSXXXX0, which answers every control write with
 * -1, a negated DOS error code.
 */
#include "platform/dos/himem.h"

#include "platform/dos/device.h"

namespace dos {

namespace {

class ExtendedMemoryManager final : public CharacterDevice {
  public:
    std::string_view name() const override { return "XMSXXXX0"; }
    int ioctl_write(pc::FarPtr, std::uint16_t) override { return -1; } // invalid function
};

} // namespace

void register_himem() {
    register_driver("himem",
                    [](System&, unsigned) { return std::make_unique<ExtendedMemoryManager>(); });
}

} // namespace dos
