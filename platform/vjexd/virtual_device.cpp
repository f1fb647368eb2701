// VJEXD's services: open and close the resident driver, one driver call through an IOCTL
// write, and views of physical memory. Every call is noted in the machine's BoardAccess.
#include "platform/vjexd/virtual_device.h"

#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "platform/vjexd/vjexd.h"
#include "platform/win16/builtin.h"

namespace vjexd {

namespace {

// The block in conventional memory: the parameter block (three far pointers), then the
// input, output and segment register images it points at.
constexpr std::uint16_t parameter_block_size = 12;
constexpr std::uint16_t in_offset = parameter_block_size;
constexpr std::uint16_t out_offset = in_offset + sizeof(pc::REGS);
constexpr std::uint16_t segs_offset = out_offset + sizeof(pc::REGS);
constexpr std::uint16_t block_size = segs_offset + sizeof(pc::SREGS);

constexpr char device_name[] = "VIZZDRVX";
constexpr std::uint32_t first_megabyte = 0x100000;
constexpr std::uint32_t largest_view = 0x10000;

BoardAccess& access() {
    return board_access(pc::current_machine());
}

bool injected_failure(const Faults& faults, const pc::REGS& in) {
    if (in.h.ah == eeprom_read_word) return faults.fail_read_at == in.h.al;
    if (in.h.ah == eeprom_write_word) return faults.fail_write_at == in.h.al;
    return false;
}

WORD Open() {
    BoardAccess& a = access();
    ++a.opens;
    if (a.open_count++ == 0) {
        a.handle = dos::open(device_name, dos::O_RDWR);
        if (a.handle >= 0) {
            a.images = dos::farmalloc(block_size);
            if (a.images.is_null()) {
                dos::close(a.handle);
                a.handle = -1;
            }
        }
    }
    return a.handle >= 0 ? 1 : 0;
}

void Close() {
    BoardAccess& a = access();
    ++a.closes;
    if (a.open_count == 0 || --a.open_count > 0) return;
    if (a.handle >= 0) {
        dos::close(a.handle);
        dos::farfree(a.images);
    }
    a.handle = -1;
    a.images = {};
}

// The driver's answer, or the input image with the carry set when the call could not be made.
pc::REGS forward(BoardAccess& a, const pc::REGS& in, const pc::SREGS& segs) {
    pc::REGS failed = in;
    failed.x.cflag = 1;
    if (a.handle < 0) return failed;
    const pc::FarPtr block = a.images;
    pc::copy_to_far(block + in_offset, &in, sizeof in);
    pc::copy_to_far(block + segs_offset, &segs, sizeof segs);
    pc::store32(block, (block + in_offset).packed());
    pc::store32(block + 4, (block + out_offset).packed());
    pc::store32(block + 8, (block + segs_offset).packed());
    if (dos::ioctl_write(a.handle, block, parameter_block_size) != parameter_block_size)
        return failed;
    pc::REGS out{};
    pc::copy_from_far(&out, block + out_offset, sizeof out);
    return out;
}

WORD DriverCall(const pc::REGS* in, pc::REGS* out, const pc::SREGS* segs) {
    if (!in || !out) return 1;
    BoardAccess& a = access();
    CallRecord record;
    record.in = *in;
    record.injected = injected_failure(a.faults, *in);
    if (record.injected) {
        record.out = *in;
        record.out.x.cflag = 1;
    } else {
        record.out = forward(a, *in, segs ? *segs : pc::SREGS{});
    }
    *out = record.out;
    a.calls.push_back(record);
    return out->x.cflag != 0 ? 1 : 0;
}

// A view is a copy of the memory taken when it is made; the bytes the caller changed are
// stored back when it ends, so what the caller did not touch is never written.
LPVOID MapPhysical(DWORD address, DWORD length) {
    if (length == 0 || length > largest_view || address >= first_megabyte ||
        length > first_megabyte - address)
        return nullptr;
    pc::Machine& m = pc::current_machine();
    BoardAccess::View view;
    view.address = address;
    view.original.resize(length);
    for (DWORD i = 0; i < length; ++i)
        view.original[i] = m.read8(address + i);
    view.bytes = view.original;
    std::uint8_t* seen = view.bytes.data();
    board_access(m).views.emplace(seen, std::move(view));
    return seen;
}

void UnmapPhysical(LPVOID at) {
    pc::Machine& m = pc::current_machine();
    BoardAccess& a = board_access(m);
    const auto it = a.views.find(at);
    if (it == a.views.end()) return;
    const BoardAccess::View& view = it->second;
    for (std::size_t i = 0; i < view.bytes.size(); ++i)
        if (view.bytes[i] != view.original[i])
            m.write8(view.address + static_cast<std::uint32_t>(i), view.bytes[i]);
    a.views.erase(it);
}

template <class F> FARPROC proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

} // namespace

void BoardAccess::reset() {
    open_count = 0;
    handle = -1;
    images = {};
    views.clear();
}

BoardAccess& board_access(pc::Machine& machine) {
    if (BoardAccess* a = machine.find<BoardAccess>()) return *a;
    return machine.add<BoardAccess>();
}

void register_virtual_device() {
    win16::register_builtin_module(
        module_name, file_name,
        {
            {ordinal_open, "VJEXD_OPEN", proc(&Open)},
            {ordinal_close, "VJEXD_CLOSE", proc(&Close)},
            {ordinal_driver_call, "VJEXD_DRIVERCALL", proc(&DriverCall)},
            {ordinal_map_physical, "VJEXD_MAPPHYSICAL", proc(&MapPhysical)},
            {ordinal_unmap_physical, "VJEXD_UNMAPPHYSICAL", proc(&UnmapPhysical)},
        });
}

} // namespace vjexd
