// Fuzz target for stub files: any contents are a stub or not one, and a stub made again from
// what was read reads back the same.
#include "platform/dos/stub.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto stub = dos::parse_stub(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!stub) return 0;
    const std::string again = stub->kind == dos::Stub::Kind::Driver
                                  ? dos::driver_stub(stub->name, stub->version)
                                  : dos::program_stub(stub->name);
    if (dos::parse_stub(again) != stub) std::abort();
    return 0;
}
